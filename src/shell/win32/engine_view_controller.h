#pragma once

#include "shell/engine_api.h"

#include <windows.h>

class EngineProject;

// Owns an engine's view controller (and with it the engine) for as long as
// the host shows its view.
class EngineViewController
{
public:
    EngineViewController(int width, int height, const EngineProject& project);
    ~EngineViewController();
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    // Null when the engine could not be created or started.
    BvEngineRef Engine() const;
    // Null when the engine could not make a view.
    BvViewRef View() const;
    HWND ViewWindow() const;

    void ForceRedraw();
    // True, with *result set, when the engine handled the message itself.
    bool HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);

private:
    BvViewControllerRef m_controller = nullptr;
};
