#pragma once

#include <cstdint>
#include <optional>

// Whether the title bar should be dark for the user's "AppsUseLightTheme"
// value; nothing when the value could not be read (the system's own look stays).
std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

#if defined(_WIN32)
#include <windows.h>

// Sets the window's dark-title-bar attribute from the user's app theme.
void ApplySystemTheme(HWND window);
#endif
