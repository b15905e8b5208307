/*
 * The engine embedding interface: the only thing the host program and the
 * application library share. Plain C so that a Win32 host built with any
 * compiler can load an engine library built with another.
 *
 * On Linux the engine is the application library itself (data/libapp.so);
 * the native window of a view is a QWidget*. On Windows it is an HWND.
 */
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(BV_ENGINE_BUILD)
#define BV_ENGINE_EXPORT __declspec(dllexport)
#else
#define BV_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define BV_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

typedef struct BvEngine_* BvEngineRef;
typedef struct BvViewController_* BvViewControllerRef;
typedef struct BvView_* BvViewRef;
typedef struct BvPluginRegistrar_* BvPluginRegistrarRef;

/* What the host tells the engine about the installation. Paths are UTF-8,
 * relative to the working directory or absolute. */
typedef struct
{
    size_t struct_size;
    const char* assets_path;
    const char* icu_data_path;
    const char* aot_library_path;
    const char* entrypoint; /* NULL or "" for the default entry point */
    int entrypoint_argc;
    const char** entrypoint_argv; /* UTF-8, without the program path */
} BvEngineProperties;

typedef void (*BvNextFrameCallback)(void* user_data);

/* Creates an engine for a project; NULL when the application cannot start. */
BV_ENGINE_EXPORT BvEngineRef BvEngineCreate(const BvEngineProperties* properties);
/* Destroys an engine that was never handed to a view controller. */
BV_ENGINE_EXPORT bool BvEngineDestroy(BvEngineRef engine);

/* Takes ownership of the engine. The result may lack its engine or its view. */
BV_ENGINE_EXPORT BvViewControllerRef BvViewControllerCreate(int width, int height, BvEngineRef engine);
BV_ENGINE_EXPORT void BvViewControllerDestroy(BvViewControllerRef controller);
BV_ENGINE_EXPORT BvEngineRef BvViewControllerGetEngine(BvViewControllerRef controller);
BV_ENGINE_EXPORT BvViewRef BvViewControllerGetView(BvViewControllerRef controller);
BV_ENGINE_EXPORT void BvViewControllerForceRedraw(BvViewControllerRef controller);
/* Offers a top-level window message; true when the engine handled it. */
BV_ENGINE_EXPORT bool BvViewControllerHandleTopLevelWindowProc(BvViewControllerRef controller, void* window,
                                                               unsigned int message, uintptr_t wparam, intptr_t lparam,
                                                               intptr_t* result);

BV_ENGINE_EXPORT void* BvViewGetNativeWindow(BvViewRef view);

BV_ENGINE_EXPORT BvPluginRegistrarRef BvEngineGetRegistrarForPlugin(BvEngineRef engine, const char* plugin_name);
/* Called by a plugin's registration function with the registrar it was given. */
BV_ENGINE_EXPORT void BvPluginRegistrarRegister(BvPluginRegistrarRef registrar);

BV_ENGINE_EXPORT void BvEngineSetNextFrameCallback(BvEngineRef engine, BvNextFrameCallback callback, void* user_data);
BV_ENGINE_EXPORT void BvEngineReloadSystemFonts(BvEngineRef engine);

/* Dots per inch of a monitor (NULL: the primary one); 96 means 100 %. */
BV_ENGINE_EXPORT unsigned int BvGetDpiForMonitor(void* monitor);
BV_ENGINE_EXPORT void BvEngineResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
