/*
 * Ties the engine's controller handle to the lifetime of a C++ object. The constructor creates an
 * engine from the project and hands it straight to the new controller. If no controller results,
 * the object still exists but is inert: the getters return null, ForceRedraw does nothing and
 * messages are declined. The owner therefore checks Engine() and View() after construction.
 */
#include "shell/win32/engine_view_controller.h"

#include "shell/win32/engine_project.h"

EngineViewController::EngineViewController(int width, int height, const EngineProject& project)
    : m_controller(BvViewControllerCreate(width, height, project.CreateEngine()))
{}

EngineViewController::~EngineViewController()
{
    if (m_controller)
        BvViewControllerDestroy(m_controller);
}

BvEngineRef EngineViewController::Engine() const
{
    return m_controller ? BvViewControllerGetEngine(m_controller) : nullptr;
}

BvViewRef EngineViewController::View() const
{
    return m_controller ? BvViewControllerGetView(m_controller) : nullptr;
}

HWND EngineViewController::ViewWindow() const
{
    BvViewRef view = View();
    return view ? static_cast<HWND>(BvViewGetNativeWindow(view)) : nullptr;
}

void EngineViewController::ForceRedraw()
{
    if (m_controller)
        BvViewControllerForceRedraw(m_controller);
}

bool EngineViewController::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                    LRESULT* result)
{
    if (!m_controller)
        return false;
    // Received in a local, so the caller's *result stays untouched unless the engine handled the
    // message.
    intptr_t engineResult = 0;
    if (!BvViewControllerHandleTopLevelWindowProc(m_controller, window, message, wparam, lparam, &engineResult))
        return false;
    *result = engineResult;
    return true;
}
