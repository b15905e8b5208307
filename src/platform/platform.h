#pragma once

#include <memory>

class AppVersionSource;
class Clipboard;
class Clock;
class DeviceAuth;
class FileDialogs;
class PreferencesStore;
class SecureStore;
class Share;
class UrlLauncher;

// The platform services the application uses, one of each. The real ones are
// made on first use; tests install their own before anything asks.
class Platform
{
public:
    static SecureStore& secureStore();
    static PreferencesStore& preferences();
    static DeviceAuth& deviceAuth();
    static FileDialogs& fileDialogs();
    static UrlLauncher& urlLauncher();
    static Share& share();
    static Clipboard& clipboard();
    static AppVersionSource& appVersion();
    static Clock& clock();

    static void install(std::unique_ptr<SecureStore> s);
    static void install(std::unique_ptr<PreferencesStore> s);
    static void install(std::unique_ptr<DeviceAuth> s);
    static void install(std::unique_ptr<FileDialogs> s);
    static void install(std::unique_ptr<UrlLauncher> s);
    static void install(std::unique_ptr<Share> s);
    static void install(std::unique_ptr<Clipboard> s);
    static void install(std::unique_ptr<AppVersionSource> s);
    static void install(std::unique_ptr<Clock> s);
    // Test doubles everywhere: memory stores, scripted dialogs, a manual clock is left to the test.
    static void installTestDoubles();
};
