#pragma once

#include <QProxyStyle>

// Fusion, with the input fields of the theme drawn exactly: a 1-px hairline
// that turns into a 1.6-px pink outline on focus, over a faint white fill.
class BvStyle : public QProxyStyle
{
    Q_OBJECT
public:
    BvStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

// Paints the field frame of the theme into `rect` (used by the style and by
// composite fields that draw their own frame).
void bvPaintFieldFrame(QPainter& painter, const QRectF& rect, bool focused, bool enabled);
