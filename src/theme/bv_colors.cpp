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
