#pragma once

#include "shell/win32/wide_to_utf8.h"

#include <string>
#include <vector>

// The application's arguments from a split command line: every entry after
// index 0 (the program path), as UTF-8, in order. An entry that is not valid
// UTF-16 keeps its place as "".
std::vector<std::string> EntryArgumentsFromSplit(int argc, const WideChar* const* argv);

#if defined(_WIN32)
// The process's own command line, split as Windows splits it.
std::vector<std::string> CollectEntryArguments();
#endif
