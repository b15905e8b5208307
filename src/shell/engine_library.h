#pragma once

#include "shell/engine_api.h"

#include <QLibrary>
#include <QString>

// The engine interface resolved from a library loaded at run time.
struct EngineLibrary
{
    decltype(&BvEngineCreate) engineCreate = nullptr;
    decltype(&BvEngineDestroy) engineDestroy = nullptr;
    decltype(&BvViewControllerCreate) controllerCreate = nullptr;
    decltype(&BvViewControllerDestroy) controllerDestroy = nullptr;
    decltype(&BvViewControllerGetEngine) controllerEngine = nullptr;
    decltype(&BvViewControllerGetView) controllerView = nullptr;
    decltype(&BvViewControllerForceRedraw) forceRedraw = nullptr;
    decltype(&BvViewGetNativeWindow) nativeWindow = nullptr;
    decltype(&BvEngineGetRegistrarForPlugin) registrarFor = nullptr;
    decltype(&BvPluginRegistrarRegister) registerWith = nullptr;
    decltype(&BvEngineSetNextFrameCallback) setNextFrameCallback = nullptr;
    decltype(&BvGetDpiForMonitor) dpiForMonitor = nullptr;

    // False, with the reason in *error, when the file is missing or lacks a symbol.
    bool load(QLibrary& library, QString* error);
};
