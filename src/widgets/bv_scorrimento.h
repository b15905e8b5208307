#pragma once

class QScrollArea;
class QWidget;

// A vertically scrolling, frameless, see-through area around `dentro`, so the
// page's background shows behind the content.
QScrollArea* bvScorrimento(QWidget* dentro);

// Scrolls every area around `campo` until it (and `anche`, a message under
// it, when given) is in view, and gives it the focus: where a save that was
// refused sends the user.
void bvPortaInVista(QWidget* campo, QWidget* anche = nullptr);
