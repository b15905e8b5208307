/*
 * Creates and destroys a native top-level window and routes its messages to a C++ object.
 * CreateTopLevel passes the object to CreateWindowExW, WindowProcedure stores it in the window at
 * WM_NCCREATE, and later messages reach the virtual HandleMessage through that pointer. Subclasses
 * add and remove their content in OnWindowCreated and OnWindowDestroying. The instances share one
 * window class, registered on first use and unregistered when the instance count is zero.
 */
#include "shell/win32/win32_window.h"

#include "shell/engine_api.h"
#include "shell/host_geometry.h"
#include "shell/win32/resource.h"
#include "shell/win32/system_theme.h"

namespace {

constexpr wchar_t kWindowClassName[] = L"BRIVANA_HOST_WINDOW";

// Windows 10 1607 and later scale the title bar and borders of a
// per-monitor-aware window only when asked to.
void enableNonClientDpiScaling(HWND window)
{
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    // Looked up at run time because older systems do not export it, and a direct import would keep
    // the program from starting there.
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

} // namespace

// Counts Win32Window objects, not open windows, so closing a window alone does not bring it down.
int Win32Window::s_activeWindowCount = 0;
bool Win32Window::s_windowClassRegistered = false;

Win32Window::Win32Window()
{
    ++s_activeWindowCount;
}

Win32Window::~Win32Window()
{
    // The count drops first so that DestroyTopLevel can see zero and unregister the class. Virtual
    // calls no longer reach a subclass here, so the base version of OnWindowDestroying runs.
    --s_activeWindowCount;
    DestroyTopLevel();
}

void Win32Window::RegisterWindowClass()
{
    if (s_windowClassRegistered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32Window::WindowProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    ::RegisterClassW(&windowClass);
    s_windowClassRegistered = true;
}

bool Win32Window::CreateTopLevel(const std::wstring& title, const Point& origin, const Size& size)
{
    DestroyTopLevel();
    RegisterWindowClass();

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // At 144 dpi the factor is 1.5, so 10, 10, 1280, 720 becomes 15, 15, 1920, 1080. The monitor
    // itself is looked up with the unscaled origin.
    const HostRect physical = scaleForDpi({origin.x, origin.y, size.width, size.height}, BvGetDpiForMonitor(monitor));

    // Without WS_VISIBLE the window starts hidden. The last argument comes back as lpCreateParams
    // in WM_NCCREATE.
    HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, physical.x, physical.y,
                                    physical.width, physical.height, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                    this);
    if (!window)
        return false;
    ApplySystemTheme(window);
    return OnWindowCreated();
}

void Win32Window::DestroyTopLevel()
{
    // DestroyWindow delivers WM_DESTROY before it returns, and that handler calls this method
    // again, so an override of OnWindowDestroying must tolerate repeated calls.
    OnWindowDestroying();
    if (m_window) {
        ::DestroyWindow(m_window);
        m_window = nullptr;
    }
    if (s_activeWindowCount == 0) {
        ::UnregisterClassW(kWindowClassName, nullptr);
        s_windowClassRegistered = false;
    }
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // A message that arrives before WM_NCCREATE finds no stored pointer and gets the default
    // handling below.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        enableNonClientDpiScaling(window);
        // CreateWindowExW has not returned yet, and this is the one place that sets m_window;
        // OnWindowCreated needs it to measure the client area.
        self->m_window = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // Cleared first, so DestroyTopLevel does not call DestroyWindow on a window that is
        // already being destroyed.
        m_window = nullptr;
        DestroyTopLevel();
        if (m_quitOnClose)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // Windows suggests the rectangle that keeps the window's physical size in step with the new scale.
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE: {
        // Sizes that arrive during creation find no content yet; AttachContent fits it to the
        // client area when it is added.
        if (m_childContent) {
            const RECT frame = ClientArea();
            ::MoveWindow(m_childContent, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                         TRUE);
        }
        return 0;
    }

    case WM_ACTIVATE:
        // Keyboard input belongs to the content, so the focus is passed on from the frame.
        if (m_childContent)
            ::SetFocus(m_childContent);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    }
    return ::DefWindowProcW(m_window, message, wparam, lparam);
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroying() {}

void Win32Window::AttachContent(HWND content)
{
    // Remembered so that WM_SIZE can keep fitting the content and WM_ACTIVATE can return the focus
    // to it.
    m_childContent = content;
    ::SetParent(content, m_window);
    const RECT frame = ClientArea();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(content);
}

RECT Win32Window::ClientArea() const
{
    RECT frame{};
    ::GetClientRect(m_window, &frame);
    return frame;
}

void Win32Window::SetQuitWhenClosed(bool quitWhenClosed)
{
    m_quitOnClose = quitWhenClosed;
}

void Win32Window::ShowNormal()
{
    ::ShowWindow(m_window, SW_SHOWNORMAL);
}
