/*
 * Derives a chip's whole look from one colour, so each setColor() replaces every setting of the
 * look, sizes and paddings included, not just the colours.
 */
#include "widgets/bv_pillola.h"

BvPillola::BvPillola(const QString& text, const QColor& color, BvIcon icon, QWidget* parent)
    : BvChip(std::move(icon), text, parent)
{
    setColor(color);
}

void BvPillola::setColor(const QColor& color)
{
    m_color = color;
    Look l;
    l.fill = bvAlpha(color, 0.13);
    l.border = bvAlpha(color, 0.45);
    l.content = color;
    l.textSize = 12.5;
    l.weight = 700;
    l.iconSize = 13;
    l.gap = 6;
    l.padH = 12;
    l.padV = 6;
    setLook(l);
}
