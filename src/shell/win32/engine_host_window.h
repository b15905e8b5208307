#pragma once

#include "shell/win32/engine_project.h"
#include "shell/win32/engine_view_controller.h"
#include "shell/win32/win32_window.h"

#include <memory>

// The program's one window: it hosts the engine's view and passes the
// engine the top-level messages first.
class EngineHostWindow : public Win32Window
{
public:
    explicit EngineHostWindow(const EngineProject& project);
    ~EngineHostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnWindowCreated() override;
    void OnWindowDestroying() override;

private:
    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_viewController;
};

// The engine's next-frame callback: the window appears only once there is
// something to show in it.
void ShowOnFirstFrame(void* window);
