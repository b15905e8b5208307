#include "backend/json_split.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>

namespace JsonSplit {
namespace {

// Past the closing quote of the string opening at `i`. The text has the
// parser's padding after its end, so whole blocks may be read past it.
size_t stringEnd(const char* p, size_t n, size_t i)
{
    size_t at = i + 1;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    while (at < n) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const unsigned hits = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, slash))));
        if (!hits) {
            at += 16;
            continue;
        }
        at += size_t(__builtin_ctz(hits));
        if (at >= n)
            break;
        if (p[at] == '"')
            return at + 1;
        at += 2; // an escape and the character it escapes
    }
#else
    while (at < n) {
        const char c = p[at];
        if (c == '"')
            return at + 1;
        at += c == '\\' ? 2 : 1;
    }
#endif
    return kOpen;
}

// Brackets and strings of one scan, carried from block to block.
struct ScanState
{
    size_t depth = 0;
    bool inString = false;
    bool escaped = false;
};

// Byte by byte over [from, to): the end past the bracket that closes the
// value, or 0 when it does not close there.
size_t scanBytes(const char* p, size_t from, size_t to, ScanState& st)
{
    for (size_t i = from; i < to; ++i) {
        const char c = p[i];
        if (st.inString) {
            if (st.escaped)
                st.escaped = false;
            else if (c == '\\')
                st.escaped = true;
            else if (c == '"')
                st.inString = false;
            continue;
        }
        if (c == '"')
            st.inString = true;
        else if (c == '{' || c == '[')
            ++st.depth;
        else if ((c == '}' || c == ']') && --st.depth == 0)
            return i + 1;
    }
    return 0;
}

#ifdef __SSE2__
inline std::uint64_t maskOf(const __m128i (&b)[4], char c)
{
    const __m128i v = _mm_set1_epi8(c);
    std::uint64_t m = 0;
    for (int k = 0; k < 4; ++k)
        m |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b[k], v)))) << (16 * k);
    return m;
}

inline std::uint64_t prefixXor(std::uint64_t m)
{
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    return m;
}

// Set bits, with the processor's own instruction where it has one.
__attribute__((target("popcnt"))) inline int bitsFast(std::uint64_t m)
{
    return __builtin_popcountll(m);
}
inline int bitsPortable(std::uint64_t m)
{
    return __builtin_popcountll(m);
}
#endif

// Past the object or array opening at `i`: 64 bytes at a time, brackets inside
// strings left out, byte by byte only where the close may be or a backslash is.
// The text has the parser's padding after its end, so whole blocks may be read past it.
template <int (*bits)(std::uint64_t)> size_t bracketEndBlocks(const char* p, size_t n, size_t i)
{
    ScanState st;
    st.depth = 1;
    size_t at = i + 1;
#ifdef __SSE2__
    // '[' and ']' differ from '{' and '}' by one bit.
    const __m128i caseBit = _mm_set1_epi8(0x20);
    while (at < n) {
        __m128i b[4];
        __m128i folded[4];
        for (int k = 0; k < 4; ++k) {
            b[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 16 * k));
            folded[k] = _mm_or_si128(b[k], caseBit);
        }
        const size_t len = std::min<size_t>(64, n - at);
        const std::uint64_t valid = len == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << len) - 1;
        if ((maskOf(b, '\\') & valid) || st.escaped) {
            if (const size_t end = scanBytes(p, at, at + len, st))
                return end;
            at += len;
            continue;
        }
        // Bits inside strings, the opening quotes included and the closing ones not.
        std::uint64_t inside = prefixXor(maskOf(b, '"') & valid);
        if (st.inString)
            inside = ~inside;
        const std::uint64_t outside = ~inside & valid;
        const std::uint64_t open = maskOf(folded, '{') & outside;
        const std::uint64_t close = maskOf(folded, '}') & outside;
        const size_t closes = size_t(bits(close));
        if (closes < st.depth) {
            st.depth += size_t(bits(open)) - closes;
            st.inString = (inside >> (len - 1)) & 1;
            at += len;
            continue;
        }
        if (const size_t end = scanBytes(p, at, at + len, st))
            return end;
        at += len;
    }
#endif
    if (const size_t end = scanBytes(p, at, n, st))
        return end;
    return kOpen;
}

size_t bracketEnd(const char* p, size_t n, size_t i)
{
#ifdef __SSE2__
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    return popcnt ? bracketEndBlocks<bitsFast>(p, n, i) : bracketEndBlocks<bitsPortable>(p, n, i);
#else
    return bracketEndBlocks<nullptr>(p, n, i);
#endif
}

} // namespace

size_t valueEnd(const char* p, size_t n, size_t i, bool whole)
{
    const char c = p[i];
    if (c == '"')
        return stringEnd(p, n, i);
    if (c != '{' && c != '[') {
        while (i < n && p[i] != ',' && p[i] != ']' && !isSpace(p[i]))
            ++i;
        return i == n && !whole ? kOpen : i;
    }
    return bracketEnd(p, n, i);
}

} // namespace JsonSplit
