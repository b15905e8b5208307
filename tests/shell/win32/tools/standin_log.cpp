#include "standin_log.h"

#include <windows.h>

#include <cstdio>

namespace {

// Unset, empty and too long (2048 units or more) all give an empty string.
std::wstring environment(const wchar_t* name)
{
    wchar_t buffer[2048];
    const DWORD n = ::GetEnvironmentVariableW(name, buffer, DWORD(std::size(buffer)));
    return n > 0 && n < std::size(buffer) ? std::wstring(buffer, n) : std::wstring();
}

} // namespace

void standinLog(const std::string& line)
{
    const std::wstring path = environment(L"BRIVANA_STANDIN_LOG");
    if (path.empty())
        return;
    // Opened per line: the host and the spies write to the same file.
    if (FILE* f = ::_wfopen(path.c_str(), L"ab")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

bool standinFlag(const char* flag)
{
    // Commas around both sides make only whole names match: "fail-view" is not found in
    // ",fail-view2,".
    const std::wstring flags = L"," + environment(L"BRIVANA_STANDIN") + L",";
    std::wstring wanted = L",";
    for (const char* p = flag; *p; ++p)
        wanted += wchar_t(*p);
    return flags.find(wanted + L",") != std::wstring::npos;
}

std::string standinHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string standinUtf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size reported includes the final null, which is left out of the string.
    std::string out(size_t(size > 0 ? size - 1 : 0), '\0');
    if (size > 1)
        ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}
