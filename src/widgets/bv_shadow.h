#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;
class QWidget;

// One outer shadow of a rounded box: colour, offset, blur and spread in
// logical pixels, as a box shadow is usually given.
struct BvShadowSpec
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
};

namespace BvShadow {

// Paints the shadows of the rounded box `rect` (corner `radius`, clamped to
// half its shorter side). Blurred corners are cached, so this costs a few
// pixmap draws.
void paint(QPainter& painter, const QRectF& rect, qreal radius, const QList<BvShadowSpec>& shadows);

// Lets `widget` cast `shadows` around itself: its parent draws them after its
// own paint and before its children, so the shadow lies beside the widget
// without growing its geometry. `radius` < 0 means fully rounded ends.
void cast(QWidget* widget, qreal radius, const QList<BvShadowSpec>& shadows);

// How far the shadows reach beyond the box on each side.
QMarginsF extent(const QList<BvShadowSpec>& shadows);

} // namespace BvShadow
