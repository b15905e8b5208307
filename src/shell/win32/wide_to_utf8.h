#pragma once

#include <string>

// The wide strings of the Windows API are UTF-16. Elsewhere the same code is
// built on char16_t so that its rules can be checked on any machine.
#if defined(_WIN32)
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif

// UTF-8 form of a NUL-terminated UTF-16 string; "" for null, empty or
// invalid input (an unpaired surrogate).
std::string WideToUtf8(const WideChar* wide);
