/*
 * Walks the fixed plugin list in order and registers each plugin the engine returns a registrar
 * for.
 */
#include "shell/host_plugins.h"

void RegisterHostPlugins(BvEngineRef engine, const PluginRegistrationApi& api)
{
    for (const char* name : kHostPluginNames) {
        BvPluginRegistrarRef registrar = api.registrarFor(engine, name);
        if (registrar)
            api.registerWith(registrar);
    }
}
