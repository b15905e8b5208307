#pragma once

#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

// The shape shared by pills, chips, soft buttons and segments: a rounded box
// with an optional icon, a gap and a one-line text cut with an ellipsis,
// centred in whatever width it gets.
class BvChip : public BvTappable
{
    Q_OBJECT
public:
    struct Look
    {
        QColor fill;
        QColor border;
        qreal borderWidth = 1;
        QColor content = BvColors::white; // icon and text
        qreal textSize = 13.5;
        int weight = 600;
        qreal iconSize = 16;
        qreal gap = 8;
        qreal padH = 16;
        qreal padV = 10;
        qreal radius = -1; // < 0: fully rounded ends
    };

    BvChip(BvIcon icon, QString text, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    const BvIcon& icon() const { return m_icon; }
    const Look& look() const { return m_look; }
    void setText(const QString& text);
    void setLook(const Look& look);
    // The text as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Fill and outline; the liquid button paints its own.
    virtual void paintBackground(QPainter& painter, const QRectF& box);
    QPainterPath inkShape() const override;
    qreal radiusFor(const QRectF& box) const;
    QRectF contentBox() const;

private:
    qreal textWidth() const;
    qreal contentHeight() const;

    BvIcon m_icon;
    QString m_text;
    Look m_look;
    bool m_suggerimentoNostro = false;
};
