/*
 * Places the engine's view inside the top-level window and ties their lifetimes together.
 * CreateTopLevel leads to OnWindowCreated, which builds the controller, registers the plugins and
 * attaches the view; the window stays hidden until ShowOnFirstFrame runs. Once the controller
 * exists, messages go to the engine first and reach the base class only when it declines them.
 */
#include "shell/win32/engine_host_window.h"

#include "shell/host_plugins.h"

EngineHostWindow::EngineHostWindow(const EngineProject& project) : m_project(project) {}

EngineHostWindow::~EngineHostWindow() = default;

LRESULT EngineHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    if (m_viewController) {
        LRESULT result = 0;
        if (m_viewController->HandleTopLevelWindowProc(window, message, wparam, lparam, &result))
            return result;
        if (message == WM_FONTCHANGE)
            BvEngineReloadSystemFonts(m_viewController->Engine());
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

bool EngineHostWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated())
        return false;

    const RECT frame = ClientArea();
    // The old controller goes first: an engine may run one application at a time.
    m_viewController = nullptr;
    m_viewController = std::make_unique<EngineViewController>(frame.right - frame.left, frame.bottom - frame.top,
                                                              m_project);
    BvEngineRef engine = m_viewController->Engine();
    if (!engine || !m_viewController->View())
        return false;

    // Plugins must be in place before the view, and so the application, is shown.
    RegisterHostPlugins(engine, {&BvEngineGetRegistrarForPlugin, &BvPluginRegistrarRegister});
    AttachContent(m_viewController->ViewWindow());

    // Set before the redraw is requested, so that its frame finds the callback in place. The cast
    // to Win32Window* must match the one in ShowOnFirstFrame, since a void pointer has to return
    // to the type it came from.
    BvEngineSetNextFrameCallback(engine, &ShowOnFirstFrame, static_cast<Win32Window*>(this));
    m_viewController->ForceRedraw();
    return true;
}

void EngineHostWindow::OnWindowDestroying()
{
    // This hook can run before a controller exists, and twice for one window: from DestroyTopLevel
    // and again through WM_DESTROY.
    if (m_viewController)
        m_viewController = nullptr;
    Win32Window::OnWindowDestroying();
}

void ShowOnFirstFrame(void* window)
{
    static_cast<Win32Window*>(window)->ShowNormal();
}
