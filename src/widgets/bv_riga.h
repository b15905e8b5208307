#pragma once

#include "widgets/bv_tappable.h"

#include <QList>

// One cell of a table row or header: a widget, or a text the row sets in its
// own style; `flex` > 0 shares the free width, `width` > 0 fixes it.
struct BvCella
{
    QWidget* widget = nullptr;
    QString text;
    int flex = 0;
    int width = -1;
    Qt::Alignment alignment = Qt::AlignLeft;

    BvCella(QWidget* w, int flexOrZero = 0, int fixedWidth = -1) : widget(w), flex(flexOrZero), width(fixedWidth) {}
    static BvCella testo(const QString& text, int flex = 1, int width = -1, Qt::Alignment alignment = Qt::AlignLeft);
    // Empty room, such as the 17 px a header leaves over the rows' marker.
    static BvCella spazio(int width);

private:
    BvCella() = default;
};

// A table row: a faint box with an accent marker on the left, then the cells.
class BvRiga : public BvTappable
{
    Q_OBJECT
public:
    BvRiga(const QList<BvCella>& cells, const QColor& accent, BvAction onTap = {}, QWidget* parent = nullptr);
    QColor accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QPainterPath inkShape() const override;

private:
    QRectF box() const;
    QColor m_accent;
};

// The header row of a BvRiga table; texts default to small muted capitals.
class BvTestata : public QWidget
{
    Q_OBJECT
public:
    explicit BvTestata(const QList<BvCella>& cells, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
