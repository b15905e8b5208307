/*
 * Converts UTF-16 to UTF-8 with the system converter on Windows and with a hand-written decoder
 * elsewhere. In both builds one unpaired surrogate discards the whole string instead of leaving a
 * replacement character.
 */
#include "shell/win32/wide_to_utf8.h"

#if defined(_WIN32)
#include <windows.h>

std::string WideToUtf8(const WideChar* wide)
{
    if (!wide)
        return {};
    // This pass only measures. A length of -1 includes the terminator in the count, so "é" gives
    // size 3 and length 2.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    // 0: not valid UTF-16; 1: only the terminator.
    if (size <= 1)
        return {};
    const int length = size - 1;
    std::string utf8(size_t(length), '\0');
    // Converting the characters without their terminator fills the buffer exactly.
    if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, int(::wcslen(wide)), utf8.data(), length, nullptr,
                              nullptr) == 0)
        return {};
    return utf8;
}

#else

namespace {

bool isHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The lead byte's high bits tell the sequence length, and each following byte carries six bits:
// U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string WideToUtf8(const WideChar* wide)
{
    if (!wide)
        return {};
    std::string utf8;
    for (const WideChar* p = wide; *p; ++p) {
        char32_t cp = *p;
        if (isHighSurrogate(*p)) {
            // For a high surrogate at the very end, p[1] is the terminator, which fails this test,
            // so nothing past the string is read.
            if (!isLowSurrogate(p[1]))
                return {};
            // Each half supplies ten bits on top of 0x10000: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = U+1F600. The extra step of p then skips the low half.
            cp = 0x10000 + ((char32_t(*p) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
        } else if (isLowSurrogate(*p)) {
            return {};
        }
        appendUtf8(utf8, cp);
    }
    return utf8;
}

#endif
