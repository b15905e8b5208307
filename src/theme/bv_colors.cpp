#include "theme/bv_colors.h"

#include <algorithm>
#include <cmath>

QColor bvAlpha(const QColor& color, qreal opacity)
{
    QColor c = color;
    c.setAlpha(int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0)));
    return c;
}

QColor BvColors::textMut()
{
    return bvAlpha(white, 0.55);
}

QColor BvColors::textDim()
{
    return bvAlpha(white, 0.78);
}

QColor BvColors::glassBorder()
{
    return bvAlpha(white, 0.16);
}

QColor BvColors::glassFill()
{
    return bvAlpha(white, 0.09);
}

QColor BvPalette::neutro()
{
    return bvAlpha(BvColors::white, 0.22);
}

const QList<QColor>& BvPalette::segmenti()
{
    static const QList<QColor> colori{BvColors::pink,           BvColors::violet,        BvColors::indigo,
                                      QColor(0x2f, 0xd4, 0xc8), BvColors::green,         BvColors::amber,
                                      QColor(0xff, 0x8a, 0x5b), QColor(0x7c, 0x9c, 0xff)};
    return colori;
}
