#pragma once

class QWidget;

// The keyboard habits of a desktop window: Ctrl+Q closes the application and
// Alt+Left or Escape go back one page on the window's page stack (unless a
// dialog or sheet is open: that one takes Escape). Closing the window or going
// back with unsaved changes on screen asks first.
namespace ScorciatoieFinestra {

// Once per window; later calls do nothing.
void installa(QWidget* finestra);

} // namespace ScorciatoieFinestra
