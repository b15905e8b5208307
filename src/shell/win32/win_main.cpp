// The Windows host: prepares the process, opens the window that hosts the
// engine's view and runs the message loop until the window is closed.
#include "shell/host_geometry.h"
#include "shell/win32/debug_console.h"
#include "shell/win32/engine_host_window.h"
#include "shell/win32/engine_project.h"
#include "shell/win32/entry_arguments.h"

#include <windows.h>
#include <objbase.h>

#include <cstdlib>
#include <cstring>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // Started from a console: write there. Under a debugger without one: open one.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        AttachDebugConsole();

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project("data");
    project.SetEntryPointArguments(CollectEntryArguments());

    EngineHostWindow window(project);
    const std::wstring title(kHostWindowTitle, kHostWindowTitle + std::strlen(kHostWindowTitle));
    if (!window.CreateTopLevel(title, {kHostWindowLogical.x, kHostWindowLogical.y},
                               {kHostWindowLogical.width, kHostWindowLogical.height}))
        return EXIT_FAILURE;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return EXIT_SUCCESS;
}
