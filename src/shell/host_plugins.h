#pragma once

#include "shell/engine_api.h"

#include <array>

// The nine native plugins, in the order the host registers them. The three
// backend ones belong to the vendor SDK and stay idle on the desktop.
inline constexpr std::array<const char*, 9> kHostPluginNames = {
    "backend_firestore", // document store SDK (idle)
    "file_selector",     //
    "backend_auth",      // authentication SDK (idle)
    "backend_core",      // core SDK (idle)
    "secure_storage",    //
    "local_auth",        // device authentication
    "printing",          //
    "share",             //
    "url_launcher",      //
};

// The two engine operations registration needs, so tests can record them.
struct PluginRegistrationApi
{
    BvPluginRegistrarRef (*registrarFor)(BvEngineRef engine, const char* pluginName) = nullptr;
    void (*registerWith)(BvPluginRegistrarRef registrar) = nullptr;
};

// Asks the engine for each plugin's registrar and hands it to the plugin's
// registration function, in kHostPluginNames order.
void RegisterHostPlugins(BvEngineRef engine, const PluginRegistrationApi& api);
