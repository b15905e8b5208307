#pragma once

// What every widget and screen test needs: the application's look, a window to
// show a screen in, screenshots, and hands to click and type with. Kit
// animations are off once the theme is installed, so what a test sees after a
// click is the end state.
#include "widgets/bv_overlay.h"

#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class ManualClock;

namespace TestUi {

inline constexpr QSize kFinestra{1280, 800};

// Poppins and the icon font from the build's data folder, the dark theme, animations off.
void installTheme();
// Lets the work queued on the event loop run (coroutine resumptions, deferred deletes).
void settle(int turns = 4);
// Runs the layouts a resize or a change of content asked for, and those they ask for in turn
// (a scroll bar that comes or goes lays its area out again).
void settleLayouts();

// A top-level window holding `screen` (when given) in a margin-less column, shown and exposed.
std::unique_ptr<QWidget> finestra(QWidget* screen, QSize size = kFinestra);
// Saves `inWindow`'s window, overlays included, as <build>/screenshots/<name>.png, with no caret or focus frame.
bool screenshot(const QWidget* inWindow, const QString& name);

// The text of the snack now shown over `inWindow`'s window, or empty.
QString snack(const QWidget* inWindow);
// Waits for a snack with exactly `text`.
bool aspettaSnack(const QWidget* inWindow, const QString& text, int timeoutMs = 15000);

// The open overlays over `inWindow`'s window, bottom first.
QList<BvOverlay*> overlays(const QWidget* inWindow);
// The topmost open overlay that is a T, or null.
template <typename T = BvOverlay> T* overlay(const QWidget* inWindow)
{
    const QList<BvOverlay*> open = overlays(inWindow);
    for (qsizetype i = open.size() - 1; i >= 0; --i)
        if (auto* t = qobject_cast<T*>(open[i]))
            return t;
    return nullptr;
}

// The visible push button under `root` whose text is exactly `text`.
QPushButton* pulsante(const QWidget* root, const QString& text);
// The refusal shown under the kit field holding `edit`, or empty.
QString erroreCampo(const QLineEdit* edit);
// Whether a visible label under `root` reads exactly `text`.
bool testo(const QWidget* root, const QString& text);

// A left click at `at` (the centre when not given).
void clic(QWidget* w, QPoint at = QPoint(-1, -1));
// Replaces the field's text as a user would: select everything, type over it.
// Characters QtTest cannot type (beyond Latin-1, such as "€") go in as input-method text.
void scrivi(QLineEdit* field, const QString& text);

// A shown window over a manual clock, fresh for every test function.
struct ClockedWindow
{
    ManualClock* clock = nullptr;
    std::unique_ptr<QWidget> window;

    bool start(QSize size);
    void stop();
};

} // namespace TestUi
