/*
 * Sets up a chip as a button through a single Look, in which the optional colour drives fill,
 * border and content, and hands it the tap action.
 */
#include "widgets/bv_bottone_tenue.h"

BvBottoneTenue::BvBottoneTenue(BvIcon icon, const QString& label, BvAction onTap, std::optional<QColor> color,
                               QWidget* parent)
    : BvChip(std::move(icon), label, parent)
{
    Look l;
    l.fill = bvAlpha(color.value_or(BvColors::white), 0.06);
    l.border = color ? bvAlpha(*color, 0.45) : BvColors::glassBorder();
    l.content = color.value_or(BvColors::white);
    l.textSize = 13.5;
    l.weight = 600;
    l.iconSize = 16;
    l.gap = 8;
    l.padH = 16;
    l.padV = 10;
    setLook(l);
    setOnTap(std::move(onTap));
}
