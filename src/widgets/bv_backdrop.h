#pragma once

#include <QPixmap>

class QWidget;

// Real backdrop blur for the few floating glass pieces: what the window shows
// under `widget`, blurred with `sigma`. It is rendered at a quarter of the
// size and blurred there, so it stays cheap enough to redo after every paint.
// Rendering draws the widgets under the piece, the piece included: it is never
// called from a paint event, where that would paint the piece inside its own paint.
namespace BvBackdrop {

QPixmap under(QWidget* widget, qreal sigma);
// True while a backdrop is being rendered: floating glass paints nothing then,
// so it never blurs itself.
bool rendering();

} // namespace BvBackdrop
