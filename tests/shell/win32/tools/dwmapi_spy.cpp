// Stands in for dwmapi.dll (loaded with WINEDLLOVERRIDES=dwmapi=n) so the
// tests see which window attribute the host asks for.
#include "standin_log.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // Tells the tests that this file, not the system's, serves the host.
    if (reason == DLL_PROCESS_ATTACH)
        standinLog("dwm-spy loaded");
    return TRUE;
}

extern "C" __declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    std::string line = "dwm attribute=" + std::to_string(attribute) + " size=" + std::to_string(size);
    if (value && size == sizeof(BOOL))
        line += " value=" + std::to_string(*static_cast<const BOOL*>(value));
    standinLog(line);
    return standinFlag("dwm-fails") ? E_INVALIDARG : S_OK;
}
