#pragma once

#include <cstddef>

// Where a JSON value ends, found without parsing it: a list of documents is cut
// into its elements, each then parsed on its own. The text must have a
// parser's padding after its end, since whole blocks are read past it.
namespace JsonSplit {

// The text ends before the value does.
inline constexpr size_t kOpen = size_t(-1);

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Past the value that starts at `i`, or kOpen. A bare value (a number, true…)
// that runs to the end of the text ends there only when the text is `whole`.
// The value itself is checked by the parser afterwards.
size_t valueEnd(const char* p, size_t n, size_t i, bool whole);

} // namespace JsonSplit
