#pragma once

#include <windows.h>

#include <string>

// A top-level window created at a size given in logical pixels (96 dpi) and
// scaled to its monitor. Subclasses see its messages and its creation.
class Win32Window
{
public:
    struct Point
    {
        int x = 0;
        int y = 0;
    };
    struct Size
    {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Hidden until ShowNormal; false when the window or its content cannot be created.
    bool CreateTopLevel(const std::wstring& title, const Point& origin, const Size& size);
    void DestroyTopLevel();

    // Makes content a child filling the client area, with the keyboard focus.
    void AttachContent(HWND content);
    RECT ClientArea() const;
    void SetQuitWhenClosed(bool quitWhenClosed);
    void ShowNormal();

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    // Runs once the window exists; false makes CreateTopLevel fail.
    virtual bool OnWindowCreated();
    // Runs before the window goes away, on WM_DESTROY or when destroyed from code.
    virtual void OnWindowDestroying();

private:
    static void RegisterWindowClass();

    bool m_quitOnClose = false;
    HWND m_window = nullptr;
    HWND m_childContent = nullptr;

    static int s_activeWindowCount;
    static bool s_windowClassRegistered;
};
