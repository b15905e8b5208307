/*
 * Turns one element of a query reply into a row in a single forward pass, moving one cursor (m_p)
 * towards m_end and building values as it goes. Control runs from read to document to fields, and
 * then fields, knownOrRead, value and list call one another as the nesting goes down. A false from
 * any step climbs straight back to read, which answers GiveUp. m_ranOut then tells a text cut
 * short from one this reader does not take. Between elements the reader keeps memos per field name
 * and a table of blocks already read, so that repeated bytes yield their value without being
 * parsed again.
 */
#include "backend/firestore_codec_rows.h"

#include "backend/firestore_codec_scalars.h"
#include "backend/json_split.h"

#include "core/typed_value.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace FirestoreCodec::Rows {
namespace {

using TypedValue::Tipo;

// Deeper than this the general reader decides.
constexpr int kDeepest = 48;

inline int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at p, or -1.
inline int hex4(const char* p)
{
    // The caller has made sure that four bytes are there; nothing here looks at the end of the
    // text.
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = hexDigit(p[k]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Writes cp as one to four bytes: 0x20AC becomes E2 82 AC. Surrogates are not checked for here;
// escaped turns lone ones away and joins pairs before it calls.
void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The character a one-letter escape stands for, or 0.
char simpleEscape(char e)
{
    static constexpr std::string_view kLetters = "\"\\/bfnrt";
    static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    const size_t at = kLetters.find(e);
    return at == std::string_view::npos ? '\0' : kMeant[at];
}

inline bool continuation(const char* p)
{
    return (static_cast<unsigned char>(*p) & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p (a byte of 0x80 or more)
// that ends before `end`, or 0.
size_t utf8Length(const char* p, const char* end)
{
    const unsigned c = static_cast<unsigned char>(p[0]);
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF; // the second byte's range
    // C0 and C1 are left out because they could only begin an overlong form of an ASCII character.
    // The narrowed second byte does the same for E0 and F0, and after F4 it keeps the result at or
    // below U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Checked before p[1] is read, so a sequence cut by the end counts as malformed.
    if (size_t(end - p) < n)
        return 0;
    const unsigned second = static_cast<unsigned char>(p[1]);
    if (second < lo || second > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (!continuation(p + k))
            return 0;
    return n;
}

} // namespace

// The tables are held by reference and not owned, so they must outlive the reader.
QuickReader::QuickReader(Tables::DecodeTables& tables) : m_tables(tables)
{
    // One level past the deepest for a document's own fields, made up front so
    // that a level held by reference never moves.
    m_entries.resize(kDeepest + 2);
    m_items.resize(kDeepest + 2);
}

// The text opening at m_p; the view holds until the next text is read.
bool QuickReader::text(std::string_view& out)
{
    // m_p must stand on the opening quote. On success it ends just past the closing one; on
    // failure its place means nothing, as the whole element is given up.
    const char* const from = m_p + 1;
    const char* q = from;
#ifdef __SSE2__
    // A quote, a backslash, a control character or a byte past ASCII stops the scan.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i slash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x20);
    for (;;) {
        if (q >= m_end)
            return shortOfText();
        // The load may reach 15 bytes past m_end, which is why read asks for readable bytes after
        // the text. A hit found out there is caught by the check against m_end below the loop.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        // The comparison is signed, so bytes of 0x80 and more count as negative and fall below
        // 0x20 together with the control characters: one test finds both.
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, slash)),
                                          _mm_cmplt_epi8(block, control));
        const unsigned mask = unsigned(_mm_movemask_epi8(hits));
        if (mask) {
            // The lowest set bit is the first byte that hit, so q lands exactly on it.
            q += __builtin_ctz(mask);
            break;
        }
        q += 16;
    }
#else
    while (q < m_end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 &&
           static_cast<unsigned char>(*q) < 0x80)
        ++q;
#endif
    if (q >= m_end)
        return shortOfText();
    if (*q == '"') {
        // A plain text is a view into the reply itself; nothing is copied.
        out = std::string_view(from, size_t(q - from));
        m_p = q + 1;
        return true;
    }
    // Past ASCII or an escape: checked and resolved byte by byte.
    m_p = q;
    return escaped(from, out);
}

// Goes on from m_p, where the scan stopped; the bytes from `from` up to there are known to be
// plain. Text past ASCII but without escapes still comes out as a view of the reply. Only the
// first backslash starts a copy in m_unescaped, which the next text with an escape overwrites, so
// a caller must be done with one view before it reads another text.
bool QuickReader::escaped(const char* from, std::string_view& out)
{
    bool copying = false;
    const char* q = m_p;
    while (q < m_end) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '"') {
            out = copying ? std::string_view(m_unescaped) : std::string_view(from, size_t(q - from));
            m_p = q + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c >= 0x80) {
            const size_t n = utf8Length(q, m_end);
            if (n == 0)
                return false;
            if (copying)
                m_unescaped.append(q, n);
            q += n;
            continue;
        }
        if (c != '\\') {
            if (copying)
                m_unescaped.push_back(char(c));
            ++q;
            continue;
        }
        if (!copying) {
            // Everything before the first escape is taken over in one go; from here on each branch
            // must add its own bytes.
            m_unescaped.assign(from, size_t(q - from));
            copying = true;
        }
        if (m_end - q < 2)
            return shortOfText();
        const char e = q[1];
        q += 2;
        if (const char plain = simpleEscape(e)) {
            m_unescaped.push_back(plain);
            continue;
        }
        if (e != 'u')
            return false;
        if (m_end - q < 4)
            return shortOfText();
        // A failed hex4 gives -1, which survives the trip through unsigned and shows as negative
        // in the next test.
        unsigned cp = unsigned(hex4(q));
        if (int(cp) < 0)
            return false;
        q += 4;
        // A low half may only come second, after its high half.
        if (cp >= 0xDC00 && cp <= 0xDFFF)
            return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Only a pair makes a character.
            if (m_end - q < 6)
                return shortOfText();
            if (q[0] != '\\' || q[1] != 'u')
                return false;
            const int low = hex4(q + 2);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unsigned(low) - 0xDC00);
            q += 6;
        }
        appendUtf8(m_unescaped, cp);
    }
    return shortOfText();
}

// Checks the JSON grammar by hand and works out the integer on the way, so only a number with a
// fraction or an exponent is converted as a double. An integer's value is left in `integer`, the
// other kind's in `real`.
bool QuickReader::number(Number& out)
{
    const char* const from = m_p;
    const char* q = m_p;
    const bool negative = q < m_end && *q == '-';
    if (negative)
        ++q;
    if (q >= m_end)
        return shortOfText();
    qint64 magnitude = 0;
    // A leading zero stands alone: of "012" only the 0 is taken, and the caller then fails on the
    // 1 where it wants a comma or a bracket.
    if (*q == '0') {
        ++q;
    } else if (*q >= '1' && *q <= '9') {
        const char* const digits = q;
        // Past 18 digits an integer may not fit: the general reader decides, and the
        // magnitude stops growing before it could overflow.
        while (q < m_end && *q >= '0' && *q <= '9') {
            // Eighteen nines are still below 2^63, so neither the magnitude nor its negation can
            // overflow.
            if (q - digits < 18)
                magnitude = magnitude * 10 + (*q - '0');
            ++q;
        }
        // This comes before the fraction is looked at, so a real with more than 18 digits ahead of
        // its point is given up too.
        if (q - digits > 18)
            return false;
    } else {
        return false;
    }
    out.integral = true;
    if (q < m_end && *q == '.') {
        out.integral = false;
        const char* const digits = ++q;
        while (q < m_end && *q >= '0' && *q <= '9')
            ++q;
        if (q == digits)
            return false;
    }
    if (q < m_end && (*q == 'e' || *q == 'E')) {
        out.integral = false;
        ++q;
        if (q < m_end && (*q == '+' || *q == '-'))
            ++q;
        const char* const digits = q;
        while (q < m_end && *q >= '0' && *q <= '9')
            ++q;
        if (q == digits)
            return false;
    }
    m_p = q;
    if (out.integral) {
        out.integer = negative ? -magnitude : magnitude;
        return true;
    }
    double d = 0;
    // from_chars takes no notice of the locale, so the point is read as a decimal point
    // everywhere. It must stop at q, where the grammar check ended.
    const auto res = std::from_chars(from, q, d);
    out.real = d;
    // Out of range either way: the general reader decides.
    return res.ec == std::errc() && res.ptr == q && std::isfinite(d);
}

bool QuickReader::literal(std::string_view word)
{
    // The length is compared first, so memcmp stays within the text. What follows the word is not
    // looked at: "truex" fails at the caller's next expect.
    if (size_t(m_end - m_p) < word.size() || std::memcmp(m_p, word.data(), word.size()) != 0)
        return false;
    m_p += word.size();
    return true;
}

// Passes over one JSON value of any kind without keeping it, but still checks its syntax, so that
// a fault in an ignored part also ends in GiveUp. The depth limit bounds the recursion.
bool QuickReader::skip(int depth)
{
    if (depth > kDeepest)
        return false;
    space();
    if (m_p >= m_end)
        return shortOfText();
    std::string_view unused;
    switch (*m_p) {
    case '"':
        return text(unused);
    case 't':
        return literal("true");
    case 'f':
        return literal("false");
    case 'n':
        return literal("null");
    case '{':
        ++m_p;
        if (expect('}'))
            return true;
        do {
            // A key is required after each comma, so {"a":1,} is refused.
            if (!at('"') || !text(unused) || !expect(':') || !skip(depth + 1))
                return false;
        } while (expect(','));
        return expect('}');
    case '[':
        ++m_p;
        if (expect(']'))
            return true;
        do {
            if (!skip(depth + 1))
                return false;
        } while (expect(','));
        return expect(']');
    default: {
        Number unusedNumber;
        return number(unusedNumber);
    }
    }
}

// Fresh objects are assigned so that the memory goes back, and with m_keys go the memos and the
// values they hold. m_entries and m_items keep their levels, since fields and list index them
// without checking, so the reader can be used again.
void QuickReader::letGo()
{
    m_keys = Tables::TextCache<Memo>(kKeyRoom);
    m_spans = Tables::SeenBlocks();
    m_unescaped = std::string();
}

// `used` is set only when the element was read whole. `row` counts only with Outcome::Row: a fault
// after the document's fields gives GiveUp with the row already filled.
QuickReader::Outcome QuickReader::read(const char* p, size_t n, ValueMap& row, size_t& used)
{
    m_p = p;
    m_end = p + n;
    m_ranOut = false;
    if (!expect('{'))
        return Outcome::GiveUp;
    bool found = false;
    if (!expect('}')) {
        do {
            std::string_view key;
            if (!at('"') || !text(key) || !expect(':'))
                return Outcome::GiveUp;
            if (key == "document") {
                // The first of two decides there: the general reader's business.
                if (found || !at('{') || !document(row))
                    return Outcome::GiveUp;
                found = true;
            } else if (!skip(1)) {
                return Outcome::GiveUp;
            }
        } while (expect(','));
        if (!expect('}'))
            return Outcome::GiveUp;
    }
    // Counts from p, so white space before the element is included and white space after it is
    // not.
    used = size_t(m_p - p);
    return found ? Outcome::Row : Outcome::NoRow;
}

// Called with m_p on the opening brace. The name and the fields may come in either order: the id
// waits in a local until the end, because fields replaces the whole row.
bool QuickReader::document(ValueMap& row)
{
    static const QString kId = QStringLiteral("id");
    ++m_p;
    QString id;
    bool named = false;
    bool withFields = false;
    if (!expect('}')) {
        do {
            std::string_view key;
            if (!at('"') || !text(key) || !expect(':'))
                return false;
            if (key == "name") {
                std::string_view name;
                if (named || !at('"') || !text(name))
                    return false;
                // "a/b/c" gives "c"; a name without a slash is taken whole.
                const size_t slash = name.rfind('/');
                id = Tables::text(slash == std::string_view::npos ? name : name.substr(slash + 1));
                named = true;
            } else if (key == "fields") {
                // Room for the id, so adding it does not move the row.
                if (withFields || !at('{') || !fields(row, 0, 1))
                    return false;
                withFields = true;
            } else if (!skip(1)) {
                return false;
            }
        } while (expect(','));
        if (!expect('}'))
            return false;
    }
    if (!withFields) {
        // The caller's map may still hold an earlier row, so it is emptied even when there are no
        // fields.
        row = ValueMap();
        row.reserve(1);
    }
    // insert, unlike the append used in fields, copes with a document that has a field called "id"
    // of its own.
    row.insert(kId, Value(std::move(id)));
    return true;
}

// The fields object opening at m_p.
bool QuickReader::fields(ValueMap& out, int depth, qsizetype extra)
{
    if (depth > kDeepest)
        return false;
    ++m_p;
    // Each nested map works at a deeper level, so while a value is being read nothing is added to
    // this vector and the reference v into it stays good.
    std::vector<ValueMap::Entry>& entries = m_entries[size_t(depth)];
    // An element given up midway leaves its entries behind.
    entries.clear();
    if (!expect('}')) {
        do {
            std::string_view key;
            if (!at('"') || !text(key) || !expect(':'))
                return false;
            auto* const name = m_keys.slot(key, ValueKeys::intern);
            entries.emplace_back(name ? name->text : ValueKeys::intern(key), Value());
            Value& v = entries.back().second;
            // The white space must go first: recall compares from the value's first byte, and
            // remember stores from there.
            space();
            Memo* const memo = name ? &name->extra : nullptr;
            // In a do-while, continue jumps to the condition, so the comma after a recalled value
            // is still consumed.
            if (memo && !memo->off && recall(*memo, v))
                continue;
            const char* const from = m_p;
            if (!knownOrRead(v, depth + 1, memo))
                return false;
            if (memo)
                remember(*memo, from, m_p, v);
        } while (expect(','));
        if (!expect('}'))
            return false;
    }
    out = ValueMap();
    out.reserve(qsizetype(entries.size()) + extra);
    for (ValueMap::Entry& e : entries)
        out.append(std::move(e.first), std::move(e.second));
    // Clearing keeps the capacity for the next map at this depth.
    entries.clear();
    return true;
}

// Compares the bytes at m_p with the values last held under this field name, and on a match takes
// the value and steps over them. A false leaves m_p where it was, ready for a normal read.
bool QuickReader::recall(Memo& memo, Value& out)
{
    ++memo.tries;
    const size_t left = size_t(m_end - m_p);
    for (const Memo::Seen& seen : memo.seen) {
        const size_t n = seen.bytes.size();
        // What was read whole once is whole again: the bytes end where the value does.
        if (n != 0 && n <= left && std::memcmp(seen.bytes.data(), m_p, n) == 0) {
            out = seen.value;
            m_p += n;
            ++memo.hits;
            return true;
        }
    }
    constexpr quint32 kTrial = 64;
    // Judged on a miss, from the 64th try on: with 7 hits in 64 (56 < 64) the name is dropped,
    // with 8 it stays. Dropping lasts until letGo, and the held values are released at once.
    if (memo.tries >= kTrial && memo.hits * 8 < memo.tries) {
        memo.off = true;
        for (Memo::Seen& seen : memo.seen)
            seen = {};
    }
    return false;
}

void QuickReader::remember(Memo& memo, const char* from, const char* to, const Value& v)
{
    // Past this a block is seldom the same twice, and holding it costs.
    constexpr size_t kLongest = 4096;
    const size_t n = size_t(to - from);
    // recall may have switched the memo off just before, and then nothing must be stored in it
    // again.
    if (memo.off || n > kLongest)
        return;
    Memo::Seen& seen = memo.seen[memo.next];
    // The slots are used in a ring, so a fifth value replaces the oldest.
    memo.next = (memo.next + 1) % Memo::kHeld;
    seen.bytes.assign(from, n);
    seen.value = v;
}

// A map or a list met before in this reply is taken by its bytes; anything
// else, and what is new, is read.
bool QuickReader::knownOrRead(Value& out, int depth, Memo* gate)
{
    constexpr std::string_view kMap = "{\"mapValue\":";
    constexpr std::string_view kList = "{\"arrayValue\":";
    const size_t left = size_t(m_end - m_p);
    // kList is the longer prefix, so this one length test covers both comparisons. The match is
    // exact: a block with white space inside its opening is simply read.
    if (!gate || gate->spansOff || left < kList.size() ||
        (std::memcmp(m_p, kMap.data(), kMap.size()) != 0 && std::memcmp(m_p, kList.data(), kList.size()) != 0))
        return value(out, depth, gate);
    ++gate->spanTries;
    // The table fills as the reply goes: a name is given a long trial before it is let go.
    constexpr quint32 kTrial = 1024;
    // At 1024 tries, 63 hits switch the search off (1008 < 1024) and 64 keep it. The present block
    // is still looked up.
    if (gate->spanTries >= kTrial && gate->spanHits * 16 < gate->spanTries)
        gate->spansOff = true;
    // Only blocks up to a size are looked for: past that they seldom repeat.
    const size_t end = JsonSplit::valueEnd(m_p, std::min(left, kLongestSpan), 0, false);
    // No end was found within the limit, because the block is too long or the text stops first;
    // value finds out which.
    if (end == JsonSplit::kOpen)
        return value(out, depth, gate);
    // The hash serves both the lookup and, after a miss, the add.
    const quint64 h = Tables::hashBytes(m_p, end);
    if (const Value* held = m_spans.find(m_p, end, h)) {
        out = *held;
        m_p += end;
        ++gate->spanHits;
        return true;
    }
    const char* const from = m_p;
    if (!value(out, depth, gate))
        return false;
    // What was read is exactly those bytes: they stand for it from now on.
    if (size_t(m_p - from) == end)
        m_spans.add(from, end, h, out);
    return true;
}

// The `values` of a list value, at m_p.
bool QuickReader::list(Value& out, int depth, Memo* gate)
{
    // Works as fields does, with its own level of m_items. The items pass on the gate of the field
    // that holds the list, so their lookups count towards that field's tries.
    if (depth > kDeepest)
        return false;
    ++m_p;
    std::vector<Value>& items = m_items[size_t(depth)];
    items.clear();
    if (!expect(']')) {
        do {
            items.emplace_back();
            space();
            if (!knownOrRead(items.back(), depth + 1, gate))
                return false;
        } while (expect(','));
        if (!expect(']'))
            return false;
    }
    ValueList l;
    l.reserve(qsizetype(items.size()));
    for (Value& v : items)
        l.append(std::move(v));
    items.clear();
    out = Value(std::move(l));
    return true;
}

// `{}`, or `{"<name>":` up to the `open` bracket of what it holds.
bool QuickReader::wrapped(std::string_view name, char open, bool& empty)
{
    // In the empty case the wrapper's closing brace is already consumed. Otherwise m_p is left on
    // the open bracket, and the caller must expect the closing brace itself once the content is
    // read.
    if (!expect('{'))
        return false;
    empty = expect('}');
    if (empty)
        return true;
    std::string_view inner;
    return at('"') && text(inner) && inner == name && expect(':') && at(open);
}

// One typed value of a single kind, at m_p.
bool QuickReader::value(Value& out, int depth, Memo* gate)
{
    // Reads {"<kind>":...} and picks the reading by the key. An empty object gives a null value,
    // and a second key makes the last expect fail, so the element is given up.
    if (depth > kDeepest || !expect('{'))
        return false;
    if (expect('}')) {
        out = Value();
        return true;
    }
    std::string_view key;
    if (!at('"') || !text(key) || !expect(':'))
        return false;
    space();
    if (m_p >= m_end)
        return shortOfText();
    const char c = *m_p;
    switch (TypedValue::tipoDi(key)) {
    case Tipo::Null:
    case Tipo::Byte:
    case Tipo::PuntoGeografico:
    case Tipo::Ignoto:
        // Nothing is kept of these kinds, yet skip must still move m_p past them and check their
        // syntax.
        if (!skip(depth + 1))
            return false;
        out = Value();
        break;
    case Tipo::Booleano:
        if (c == 't' && literal("true"))
            out = Value(true);
        else if (c == 'f' && literal("false"))
            out = Value(false);
        else
            return false;
        break;
    case Tipo::Intero: {
        // An integer may come quoted, as "42", or bare; a bare one with a fraction or an exponent,
        // even 1.0, is given up.
        if (c == '"') {
            std::string_view s;
            if (!text(s))
                return false;
            out = Value(Scalars::readInteger(s));
            break;
        }
        Number n;
        if (!number(n) || !n.integral)
            return false;
        out = Value(n.integer);
        break;
    }
    case Tipo::Reale: {
        Number n;
        // A quoted real is left to the general reader.
        if (c == '"' || !number(n))
            return false;
        // An integer's text reads as that integer, so "-0" is 0.
        out = Value(n.integral ? double(n.integer) : n.real);
        break;
    }
    case Tipo::Testo: {
        std::string_view s;
        if (c != '"' || !text(s))
            return false;
        out = m_tables.shortText(s);
        break;
    }
    case Tipo::Istante: {
        std::string_view s;
        if (c != '"' || !text(s))
            return false;
        out = Scalars::readTimestamp(s);
        break;
    }
    case Tipo::Riferimento: {
        std::string_view s;
        if (c != '"' || !text(s))
            return false;
        const size_t slash = s.rfind('/');
        out = Value(Tables::text(slash == std::string_view::npos ? s : s.substr(slash + 1)));
        break;
    }
    case Tipo::Elenco: {
        bool empty = false;
        if (!wrapped("values", '[', empty))
            return false;
        if (empty)
            out = Value(ValueList());
        else if (!list(out, depth, gate) || !expect('}'))
            return false;
        break;
    }
    case Tipo::Mappa: {
        bool empty = false;
        if (!wrapped("fields", '{', empty))
            return false;
        if (empty) {
            out = Value(ValueMap());
            break;
        }
        ValueMap m;
        // The same depth is passed on, not one more: fields adds one itself for the values inside.
        if (!fields(m, depth, 0) || !expect('}'))
            return false;
        out = Value(m_tables.shared(std::move(m)));
        break;
    }
    }
    return expect('}');
}

} // namespace FirestoreCodec::Rows
