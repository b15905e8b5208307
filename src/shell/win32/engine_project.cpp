/*
 * Turns a data folder and an argument list into an engine. The object owns the strings, and
 * CreateEngine fills a properties struct with pointers into them, so each call makes a new engine
 * from the same settings.
 */
#include "shell/win32/engine_project.h"

EngineProject::EngineProject(const std::string& dataFolder)
    : m_assetsPath(dataFolder + "\\assets")
    , m_icuDataPath(dataFolder + "\\icudtl.dat")
    , m_applicationLibraryPath(dataFolder + "\\app.so")
{}

// EngineHostWindow keeps its own copy of the project, so arguments must be set before that window
// is constructed.
void EngineProject::SetEntryPointArguments(std::vector<std::string> arguments)
{
    m_entryPointArguments = std::move(arguments);
}

BvEngineRef EngineProject::CreateEngine() const
{
    // The engine copies what it keeps, so these pointers need to live only for the call.
    std::vector<const char*> argv;
    argv.reserve(m_entryPointArguments.size());
    // Iterating by reference matters: c_str() of a per-iteration copy would dangle in argv.
    for (const std::string& argument : m_entryPointArguments)
        argv.push_back(argument.c_str());

    BvEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = m_assetsPath.c_str();
    properties.icu_data_path = m_icuDataPath.c_str();
    properties.aot_library_path = m_applicationLibraryPath.c_str();
    properties.entrypoint = m_entryPoint.c_str();
    properties.entrypoint_argc = int(argv.size());
    properties.entrypoint_argv = argv.data();
    return BvEngineCreate(&properties);
}
