/*
 * A square, tappable icon that paints its ink beneath the glyph and uses the tooltip as its
 * accessible name too.
 */
#include "widgets/bv_icon_button.h"

#include <QPainter>
#include <cmath>

BvIconButton::BvIconButton(BvIcon icon, qreal size, QColor color, const QString& tooltip, BvAction onTap,
                           QWidget* parent)
    : BvTappable(parent), m_icon(std::move(icon)), m_size(size), m_color(color)
{
    // Leaves 8 px around the icon on each side: size 20 gives a 36 px square.
    const int side = int(std::ceil(size)) + 16;
    setFixedSize(side, side);
    setInkRadius(-1);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setOnTap(std::move(onTap));
}

void BvIconButton::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BvIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintInk(p);
    m_icon.paint(p, rect(), m_size, m_color);
}
