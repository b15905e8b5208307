#pragma once

#include "shell/engine_api.h"

#include <string>
#include <vector>

// Where the engine finds its assets, its ICU data and the compiled
// application, plus the arguments for the application's entry point.
class EngineProject
{
public:
    // dataFolder is relative: the installation keeps it beside the program.
    explicit EngineProject(const std::string& dataFolder);

    void SetEntryPointArguments(std::vector<std::string> arguments);

    // Creates an engine from the project; null when the engine refuses it.
    BvEngineRef CreateEngine() const;

private:
    std::string m_assetsPath;
    std::string m_icuDataPath;
    std::string m_applicationLibraryPath;
    std::string m_entryPoint;
    std::vector<std::string> m_entryPointArguments;
};
