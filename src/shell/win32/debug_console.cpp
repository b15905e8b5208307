#include "shell/win32/debug_console.h"

#include "shell/engine_api.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

void AttachDebugConsole()
{
    if (!::AllocConsole())
        return;
    FILE* stream = nullptr;
    if (::freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
        ::_dup2(::_fileno(stdout), 1);
    if (::freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
        ::_dup2(::_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    BvEngineResyncOutputStreams();
}
