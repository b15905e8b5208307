#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The standard buttons of the theme. They are ordinary QPushButtons styled by
// the application's style sheet; the raised one also casts its pink glow.
namespace BvButtons {

QPushButton* raised(const QString& text, QWidget* parent = nullptr);      // pink, heavy, glowing
QPushButton* filled(const QString& text, QWidget* parent = nullptr);      // pink
QPushButton* outlined(const QString& text, QWidget* parent = nullptr);    // pink outline
QPushButton* text(const QString& text, QWidget* parent = nullptr);        // pink text only, for dialogs
QPushButton* destructive(const QString& text, QWidget* parent = nullptr); // red text only, for what cannot be undone

} // namespace BvButtons
