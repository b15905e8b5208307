/*
 * Keeps the single instance of each platform service and hands out references to it. A getter goes
 * through lazy(), which makes the desktop implementation the first time its slot is found empty;
 * an install() overload puts another implementation in the same slot. Both work on the one
 * Services object behind services(). Installing destroys the service that was there, so references
 * taken earlier must not be used afterwards.
 */
#include "platform/platform.h"

#include "platform/app_version.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/device_auth.h"
#include "platform/file_dialogs.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "platform/share.h"
#include "platform/url_launcher.h"

namespace {

struct Services
{
    std::unique_ptr<SecureStore> secureStore;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<DeviceAuth> deviceAuth;
    std::unique_ptr<FileDialogs> fileDialogs;
    std::unique_ptr<UrlLauncher> urlLauncher;
    std::unique_ptr<Share> share;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<AppVersionSource> appVersion;
    std::unique_ptr<Clock> clock;
};

Services& services()
{
    // Built at the first call rather than at program start, so a getter or an install() works
    // whatever the order in which other static objects are initialised.
    static Services s;
    return s;
}

// Calls `make` just when the slot is empty: an installed service wins, and its default is then not
// built at all. Installing a null pointer empties the slot, so the next getter makes the default
// again.
template <typename T, typename Make> T& lazy(std::unique_ptr<T>& slot, Make make)
{
    if (!slot)
        slot = make();
    return *slot;
}

} // namespace

SecureStore& Platform::secureStore()
{
    return lazy(services().secureStore, [] { return std::make_unique<KeychainSecureStore>(); });
}

PreferencesStore& Platform::preferences()
{
    return lazy(services().preferences, [] { return std::make_unique<IniPreferencesStore>(); });
}

DeviceAuth& Platform::deviceAuth()
{
    return lazy(services().deviceAuth, [] { return std::make_unique<UnsupportedDeviceAuth>(); });
}

FileDialogs& Platform::fileDialogs()
{
    return lazy(services().fileDialogs, [] { return std::make_unique<NativeFileDialogs>(); });
}

UrlLauncher& Platform::urlLauncher()
{
    return lazy(services().urlLauncher, [] { return std::make_unique<DesktopUrlLauncher>(); });
}

Share& Platform::share()
{
    // Asking for the share also makes the dialogs and the clipboard if they are missing.
    // SaveAsShare keeps references to the two objects of that moment, so replacements for them
    // have to be installed before the first share().
    return lazy(services().share, [] { return std::make_unique<SaveAsShare>(fileDialogs(), clipboard()); });
}

Clipboard& Platform::clipboard()
{
    return lazy(services().clipboard, [] { return std::make_unique<SystemClipboard>(); });
}

AppVersionSource& Platform::appVersion()
{
    return lazy(services().appVersion, [] { return std::make_unique<BuiltInAppVersion>(); });
}

Clock& Platform::clock()
{
    return lazy(services().clock, [] { return std::make_unique<SystemClock>(); });
}

void Platform::install(std::unique_ptr<SecureStore> s)
{
    services().secureStore = std::move(s);
}
void Platform::install(std::unique_ptr<PreferencesStore> s)
{
    services().preferences = std::move(s);
}
void Platform::install(std::unique_ptr<DeviceAuth> s)
{
    services().deviceAuth = std::move(s);
}
void Platform::install(std::unique_ptr<FileDialogs> s)
{
    services().fileDialogs = std::move(s);
}
void Platform::install(std::unique_ptr<UrlLauncher> s)
{
    services().urlLauncher = std::move(s);
}
void Platform::install(std::unique_ptr<Share> s)
{
    services().share = std::move(s);
}
void Platform::install(std::unique_ptr<Clipboard> s)
{
    services().clipboard = std::move(s);
}
void Platform::install(std::unique_ptr<AppVersionSource> s)
{
    services().appVersion = std::move(s);
}
void Platform::install(std::unique_ptr<Clock> s)
{
    services().clock = std::move(s);
}

// The clock's slot is not touched: unless the test installs its own, clock() gives SystemClock and
// code that sleeps on it waits for real.
void Platform::installTestDoubles()
{
    install(std::unique_ptr<SecureStore>(std::make_unique<MemorySecureStore>()));
    install(std::unique_ptr<PreferencesStore>(std::make_unique<MemoryPreferencesStore>()));
    install(std::unique_ptr<DeviceAuth>(std::make_unique<UnsupportedDeviceAuth>()));
    install(std::unique_ptr<FileDialogs>(std::make_unique<ScriptedFileDialogs>()));
    install(std::unique_ptr<UrlLauncher>(std::make_unique<RecordingUrlLauncher>()));
    install(std::unique_ptr<Clipboard>(std::make_unique<MemoryClipboard>()));
    // RecordingShare refers to no other service, so its place after the dialogs and the clipboard
    // does not bind it to them.
    install(std::unique_ptr<Share>(std::make_unique<RecordingShare>()));
    install(std::unique_ptr<AppVersionSource>(
        std::make_unique<FixedAppVersion>(AppVersionInfo{QStringLiteral("1.0.25"), QStringLiteral("71")})));
}
