#pragma once

#include <Qt>

class QScrollArea;
class QWidget;

// A frameless, see-through area around `dentro` (or what is set in it later),
// so the page's background shows behind the content; it scrolls one way only.
QScrollArea* bvScorrimento(QWidget* dentro, Qt::Orientation verso = Qt::Vertical);

// Scrolls every area around `campo` until it (and `anche`, a message under
// it, when given) is in view, and gives it the focus: where a save that was
// refused sends the user.
void bvPortaInVista(QWidget* campo, QWidget* anche = nullptr);
