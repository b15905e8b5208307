/*
 * Matches a window's title bar to the user's light or dark app setting: the registry value is
 * read, mapped to an optional flag and handed to DWM.
 */
#include "shell/win32/system_theme.h"

#if defined(_WIN32)
#include <dwmapi.h>
#endif

std::optional<bool> DarkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // 0 gives true (dark); 1, like every other non-zero value, gives false (light).
    return *appsUseLightTheme == 0;
}

#if defined(_WIN32)

namespace {

constexpr wchar_t kPersonalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kAppsUseLightTheme[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kUseImmersiveDarkMode = 20;

std::optional<std::uint32_t> readAppsUseLightTheme()
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type filter makes a value that is not a DWORD fail just as a missing one does, so both
    // end as nullopt.
    if (::RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kAppsUseLightTheme, RRF_RT_REG_DWORD, nullptr, &value,
                       &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

void ApplySystemTheme(HWND window)
{
    const std::optional<bool> dark = DarkTitleBarFor(readAppsUseLightTheme());
    if (!dark)
        return;
    // FALSE is written too, so a dark title bar turns light again after the setting changes.
    const BOOL enable = *dark ? TRUE : FALSE;
    // Systems without the attribute refuse it; the title bar then keeps the system's look.
    ::DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &enable, sizeof(enable));
}

#endif
