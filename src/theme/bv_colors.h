#pragma once

#include <QColor>
#include <QList>

// The palette of the only theme. The constant colours are usable wherever a
// constant is needed; the translucent whites are computed.
struct BvColors
{
    static constexpr QColor pink{0xff, 0x5e, 0x9c};
    static constexpr QColor violet{0xb2, 0x59, 0xf0};
    static constexpr QColor indigo{0x63, 0x5b, 0xff};
    static constexpr QColor green{0x45, 0xd4, 0x83};
    static constexpr QColor red{0xff, 0x6e, 0x6e};
    static constexpr QColor amber{0xff, 0xb4, 0x50};
    static constexpr QColor bg{0x1f, 0x15, 0x42};
    static constexpr QColor bgDeep{0x10, 0x08, 0x29};
    static constexpr QColor surface{0x2a, 0x1a, 0x55};
    static constexpr QColor surfaceHigh{0x3d, 0x28, 0x70};
    static constexpr QColor lavender{0xb9, 0xae, 0xe0};
    static constexpr QColor orchid{0xb5, 0x4d, 0xe0};    // the lower tint of the glass button
    static constexpr QColor bgMap{0x17, 0x10, 0x36};     // under the map's tiles
    static constexpr QColor bgPreview{0x1a, 0x12, 0x30}; // the dark head of the logo's preview
    static constexpr QColor white{0xff, 0xff, 0xff};
    static constexpr QColor black{0x00, 0x00, 0x00};

    static QColor textMut();     // white at 0.55
    static QColor textDim();     // white at 0.78
    static QColor glassBorder(); // white at 0.16
    static QColor glassFill();   // white at 0.09
};

struct BvPalette
{
    // The neutral segment of a composition bar: all remaining items.
    static QColor neutro(); // white at 0.22
    // The other segments, by rank; past the last the list starts over.
    static const QList<QColor>& segmenti();
};

// `color` at `opacity` (0..1): "pink at 0.13" is bvAlpha(BvColors::pink, 0.13).
QColor bvAlpha(const QColor& color, qreal opacity);
