#pragma once

// The look the application runs with, for widget tests: Poppins and the icon
// font from the build's data folder, the dark theme installed.
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/brivana_theme.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace KitFixture {

inline void installTheme()
{
    BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts"));
    BvTheme::install(*qApp, BvTheme::dark());
}

// Lets the resumptions queued on the event loop run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A shown window over a manual clock, fresh for every test function.
struct ClockedWindow
{
    ManualClock* clock = nullptr;
    std::unique_ptr<QWidget> window;

    bool start(QSize size)
    {
        auto c = std::make_unique<ManualClock>();
        clock = c.get();
        Platform::install(std::move(c));
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }
    void stop()
    {
        window.reset();
        settle();
    }
};

} // namespace KitFixture
