#pragma once

#include "theme/bv_colors.h"

#include <QMargins>
#include <QWidget>

class QVBoxLayout;

// The basic surface: a translucent card with a soft diagonal sheen, a hairline
// and two shadows (dark below, a faint pink glow).
class GlassCard : public QWidget
{
    Q_OBJECT
public:
    explicit GlassCard(QWidget* child = nullptr, QMargins padding = QMargins(16, 16, 16, 16),
                       QColor color = BvColors::glassFill(), QWidget* parent = nullptr);

    void setChild(QWidget* child);
    QWidget* child() const { return m_child; }
    // Where callers may stack more than one child.
    QVBoxLayout* contentLayout() const;
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    static constexpr qreal kRadius = 18;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child = nullptr;
    QColor m_color;
};

// Paints the card's body (fill, sheen, hairline) into `box`; shared with the
// surfaces that look like a card without being one.
void bvPaintGlassCard(QPainter& painter, const QRectF& box, const QColor& color, qreal radius);
