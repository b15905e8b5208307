/*
 * Turns the process's command line into UTF-8 arguments, with the conversion loop kept free of
 * Windows calls.
 */
#include "shell/win32/entry_arguments.h"

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#endif

std::vector<std::string> EntryArgumentsFromSplit(int argc, const WideChar* const* argv)
{
    std::vector<std::string> arguments;
    if (!argv)
        return arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    return arguments;
}

#if defined(_WIN32)

std::vector<std::string> CollectEntryArguments()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (!argv)
        return {};
    // The results are copies, so the block from CommandLineToArgvW can be freed next; one
    // LocalFree releases both its pointers and its text.
    std::vector<std::string> arguments = EntryArgumentsFromSplit(argc, argv);
    ::LocalFree(argv);
    return arguments;
}

#endif
