#include "core/readers/xml_tree.h"

#include "core/readers/xml_tag_bounds.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
}

bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

constexpr auto kNameAscii = [] {
    std::array<bool, 128> name{};
    for (int c = 0; c < 128; ++c)
        name[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '-' || c == '.';
    return name;
}();

bool isNameChar(char16_t c)
{
    return c < 128 && kNameAscii[c];
}

// Spans are 32-bit, their top bit telling the decoded pieces: a longer text is not read at all.
constexpr qsizetype kMaxChars = qsizetype(std::numeric_limits<std::int32_t>::max());

// Storage a thread keeps from the last tree it dropped, up to these sizes.
constexpr size_t kKeepElements = 64 * 1024;
constexpr size_t kKeepTexts = 128 * 1024;

// Characters a text or attribute value may hold as they stand: no markup, no
// line end to normalise, nothing outside the plain BMP range.
bool isPlainChar(char16_t c)
{
    return (c >= 0x20 && c < 0xD800 && c != u'<' && c != u'&') || c == u'\n' || c == u'\t';
}

// What XML allows as a character, below the surrogates (the direct reading declines those).
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Printable ASCII a text keeps as it stands, and tab and line feed; '<', '&',
// ']' (for "]]>"), carriage returns and other controls need a closer look.
constexpr auto kPlainAscii = [] {
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[size_t(c)] = c != '<' && c != '&' && c != ']';
    plain[size_t('\t')] = plain[size_t('\n')] = true;
    return plain;
}();

// Names are compared for every element a lookup passes: sizes first, then the characters.
bool sameName(QStringView a, QStringView b)
{
    // memcmp rather than char_traits<char16_t>, which compares one unit at a time.
    return a.size() == b.size() && std::memcmp(a.utf16(), b.utf16(), size_t(a.size()) * sizeof(char16_t)) == 0;
}

} // namespace

// Reads the form invoice files have (ASCII names, at most one prefix, the five
// predefined entities, character references, comments, CDATA, any line ends)
// into views of the text; a piece that needs decoding is decoded once into the
// tree's own buffer. Whatever else it meets (a processing instruction inside
// the root, another entity, characters past the BMP), it gives up and the
// stream reader reads the text instead, so both always agree.
class XmlTree::PlainReader
{
public:
    PlainReader(const QString& text, XmlTree& tree)
        : m_p(reinterpret_cast<const char16_t*>(text.constData())), m_n(text.size()), m_tree(tree)
    {}

    bool read()
    {
        skipBlanks();
        if (!element())
            return false;
        skipBlanks();
        return m_i == m_n;
    }

private:
    struct Open
    {
        Span qualified;
        int element = 0;
    };

    void skipBlanks()
    {
        while (m_i < m_n && isBlank(m_p[m_i]))
            ++m_i;
    }

    // A name with at most one prefix, neither part empty.
    bool name(Span& qualified, Span& local)
    {
        const qsizetype start = m_i;
        if (m_i >= m_n || !isNameStart(m_p[m_i]))
            return false;
        qsizetype localStart = start;
        m_i = pastNameChars(m_i + 1);
        if (m_i + 1 < m_n && m_p[m_i] == u':' && isNameStart(m_p[m_i + 1])) {
            localStart = m_i + 1;
            m_i = pastNameChars(m_i + 2);
        }
        qualified = {std::uint32_t(start), std::uint32_t(m_i - start)};
        local = {std::uint32_t(localStart), std::uint32_t(m_i - localStart)};
        return true;
    }

    // The first place from `i` on that holds no name character (a colon included).
    qsizetype pastNameChars(qsizetype i) const
    {
#if defined(__SSE2__)
        const __m128i lowerBit = _mm_set1_epi16(0x20);
        const __m128i a = _mm_set1_epi16(short(u'a'));
        const __m128i zero = _mm_set1_epi16(short(u'0'));
        const __m128i letters = _mm_set1_epi16(25);
        const __m128i digits = _mm_set1_epi16(9);
        const __m128i underscore = _mm_set1_epi16(short(u'_'));
        const __m128i minus = _mm_set1_epi16(short(u'-'));
        const __m128i point = _mm_set1_epi16(short(u'.'));
        const __m128i none = _mm_setzero_si128();
        while (m_n - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + i));
            // A unit is in [lo, lo + span] when (unit - lo), unsigned, saturates to zero past span.
            const __m128i letter = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(_mm_or_si128(v, lowerBit), a), letters),
                                                   none);
            const __m128i digit = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, zero), digits), none);
            const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, underscore), _mm_cmpeq_epi16(v, minus)),
                                               _mm_cmpeq_epi16(v, point));
            const int named = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other));
            if (named != 0xFFFF)
                return i + std::countr_one(unsigned(named)) / 2;
            i += 8;
        }
#endif
        while (i < m_n && isNameChar(m_p[i]))
            ++i;
        return i;
    }

    bool same(Span a, Span b) const
    {
        return sameName(QStringView(m_p + a.begin, a.size), QStringView(m_p + b.begin, b.size));
    }

    // Attributes up to the tag's end; only their form is checked.
    bool attributes(bool& empty)
    {
        int count = 0;
        for (;;) {
            const qsizetype before = m_i;
            skipBlanks();
            if (m_i >= m_n)
                return false;
            if (m_p[m_i] == u'>') {
                ++m_i;
                empty = false;
                return true;
            }
            if (m_p[m_i] == u'/') {
                if (m_i + 1 >= m_n || m_p[m_i + 1] != u'>')
                    return false;
                m_i += 2;
                empty = true;
                return true;
            }
            if (m_i == before || count == 16)
                return false;
            Span qualified;
            Span local;
            if (!name(qualified, local))
                return false;
            for (int k = 0; k < count; ++k) {
                if (same(m_seen[k], qualified))
                    return false;
            }
            m_seen[count++] = qualified;
            skipBlanks();
            if (m_i >= m_n || m_p[m_i] != u'=')
                return false;
            ++m_i;
            skipBlanks();
            if (m_i >= m_n || (m_p[m_i] != u'"' && m_p[m_i] != u'\''))
                return false;
            const char16_t quote = m_p[m_i++];
            while (m_i < m_n && m_p[m_i] != quote) {
                const char16_t c = m_p[m_i];
                if (c == u'&') {
                    // Values are not kept: the reference need only be sound.
                    if (!entity(nullptr))
                        return false;
                    continue;
                }
                if (!isPlainChar(c) && c != u'\r')
                    return false;
                ++m_i;
            }
            if (m_i >= m_n)
                return false;
            ++m_i;
        }
    }

    // Text up to the next tag, kept as a view; decoded into the tree's buffer
    // when it holds a reference or a carriage return.
    bool text()
    {
        const qsizetype start = m_i;
        for (;;) {
            skipPlain();
            if (m_i >= m_n)
                break;
            const char16_t c = m_p[m_i];
            if (c == u'<')
                break;
            if (c == u'&' || c == u'\r')
                return decodedText(start);
            // A "]" is plain unless it opens "]]>"; everything else here needs the stream reader.
            if (c != u']' || endsCdata())
                return false;
            ++m_i;
        }
        if (m_i > start)
            m_tree.m_texts.push_back({std::uint32_t(start), std::uint32_t(m_i - start)});
        return true;
    }

    bool endsCdata() const
    {
        return m_i + 2 < m_n && m_p[m_i + 1] == u']' && m_p[m_i + 2] == u'>';
    }

    // The rest of a text from `start`, decoded: references resolved, line ends made line feeds.
    bool decodedText(qsizetype start)
    {
        QString& out = m_tree.m_decoded;
        const qsizetype begin = out.size();
        out.append(QStringView(m_p + start, m_i - start));
        for (;;) {
            const qsizetype run = m_i;
            skipPlain();
            out.append(QStringView(m_p + run, m_i - run));
            if (m_i >= m_n)
                break;
            const char16_t c = m_p[m_i];
            if (c == u'<')
                break;
            if (c == u'&') {
                if (!entity(&out))
                    return false;
            } else if (c == u'\r') {
                out.append(u'\n');
                m_i += (m_i + 1 < m_n && m_p[m_i + 1] == u'\n') ? 2 : 1;
            } else if (c == u']' && !endsCdata()) {
                out.append(c);
                ++m_i;
            } else {
                return false;
            }
        }
        pushDecoded(begin);
        return true;
    }

    void pushDecoded(qsizetype begin)
    {
        const qsizetype size = m_tree.m_decoded.size() - begin;
        if (size > 0)
            m_tree.m_texts.push_back({std::uint32_t(begin) | kDecoded, std::uint32_t(size)});
    }

    // A predefined entity or a character reference at "&", appended to `out`
    // when given; false for any other, which the stream reader then judges.
    bool entity(QString* out)
    {
        const qsizetype semicolon = [&] {
            for (qsizetype k = m_i + 1; k < m_n && k < m_i + 12; ++k) {
                if (m_p[k] == u';')
                    return k;
            }
            return qsizetype(-1);
        }();
        if (semicolon < 0)
            return false;
        const QStringView name(m_p + m_i + 1, semicolon - m_i - 1);
        char32_t c = 0;
        if (name == u"amp")
            c = u'&';
        else if (name == u"lt")
            c = u'<';
        else if (name == u"gt")
            c = u'>';
        else if (name == u"quot")
            c = u'"';
        else if (name == u"apos")
            c = u'\'';
        else if (name.size() >= 2 && name[0] == u'#') {
            const bool hex = name[1] == u'x';
            const QStringView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty())
                return false;
            for (const QChar d : digits) {
                const char16_t u = d.unicode();
                int v = -1;
                if (u >= u'0' && u <= u'9')
                    v = u - u'0';
                else if (hex && u >= u'a' && u <= u'f')
                    v = u - u'a' + 10;
                else if (hex && u >= u'A' && u <= u'F')
                    v = u - u'A' + 10;
                if (v < 0)
                    return false;
                c = c * (hex ? 16 : 10) + char32_t(v);
                if (c > 0x10FFFF)
                    return false;
            }
            if (!isXmlChar(c))
                return false;
        } else {
            return false;
        }
        if (out) {
            const char32_t code[] = {c};
            out->append(QString::fromUcs4(code, 1));
        }
        m_i = semicolon + 1;
        return true;
    }

    // "<!--" at m_i: past the comment; false for "--" inside or a character XML refuses.
    bool comment()
    {
        for (qsizetype k = m_i + 4; k + 1 < m_n; ++k) {
            const char16_t c = m_p[k];
            if (c == u'-' && m_p[k + 1] == u'-') {
                if (k + 2 < m_n && m_p[k + 2] == u'>') {
                    m_i = k + 3;
                    return true;
                }
                return false;
            }
            if (!isXmlChar(c))
                return false;
        }
        return false;
    }

    // "<![CDATA[" at m_i: its content as one piece, line ends made line feeds.
    bool cdata()
    {
        const qsizetype start = m_i + 9;
        bool carriage = false;
        for (qsizetype k = start; k + 2 < m_n; ++k) {
            const char16_t c = m_p[k];
            if (c == u']' && m_p[k + 1] == u']' && m_p[k + 2] == u'>') {
                if (!carriage) {
                    if (k > start)
                        m_tree.m_texts.push_back({std::uint32_t(start), std::uint32_t(k - start)});
                } else {
                    QString& out = m_tree.m_decoded;
                    const qsizetype begin = out.size();
                    for (qsizetype j = start; j < k; ++j) {
                        if (m_p[j] != u'\r')
                            out.append(QChar(m_p[j]));
                        else if (j + 1 >= k || m_p[j + 1] != u'\n')
                            out.append(u'\n');
                    }
                    pushDecoded(begin);
                }
                m_i = k + 3;
                return true;
            }
            if (!isXmlChar(c))
                return false;
            carriage = carriage || c == u'\r';
        }
        return false;
    }

    bool startsWith(QStringView what) const
    {
        return m_n - m_i >= what.size() && QStringView(m_p + m_i, what.size()) == what;
    }

    // Past the characters a text keeps as they stand, eight at a time where the CPU allows.
    void skipPlain()
    {
#if defined(__SSE2__)
        const __m128i lt = _mm_set1_epi16(short(u'<'));
        const __m128i amp = _mm_set1_epi16(short(u'&'));
        const __m128i bracket = _mm_set1_epi16(short(u']'));
        const __m128i tab = _mm_set1_epi16(short(u'\t'));
        const __m128i lf = _mm_set1_epi16(short(u'\n'));
        const __m128i control = _mm_set1_epi16(0x1F);
        const __m128i surrogate = _mm_set1_epi16(short(0xD7FF));
        const __m128i zero = _mm_setzero_si128();
        while (m_n - m_i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p + m_i));
            // Below 0x20 but not tab or line feed, from 0xD800 up, or one of "<&]".
            const __m128i low = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, lf)),
                                                 _mm_cmpeq_epi16(_mm_subs_epu16(v, control), zero));
            const __m128i high = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, surrogate), zero),
                                                  _mm_set1_epi16(-1));
            const __m128i marks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lt), _mm_cmpeq_epi16(v, amp)),
                                               _mm_cmpeq_epi16(v, bracket));
            const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, high), marks));
            if (mask != 0) {
                m_i += std::countr_zero(unsigned(mask)) / 2;
                return;
            }
            m_i += 8;
        }
#endif
        for (; m_i < m_n; ++m_i) {
            const char16_t c = m_p[m_i];
            if (c >= 0x80 ? c >= 0xD800 : !kPlainAscii[c])
                return;
        }
    }

    // The end tag of the innermost open element, its name compared as written.
    bool endTag(Span qualified)
    {
        if (m_n - m_i < qualified.size ||
            std::memcmp(m_p + m_i, m_p + qualified.begin, size_t(qualified.size) * sizeof(char16_t)) != 0)
            return false;
        m_i += qualified.size;
        if (m_i < m_n && (isNameChar(m_p[m_i]) || m_p[m_i] == u':'))
            return false;
        skipBlanks();
        if (m_i >= m_n || m_p[m_i] != u'>')
            return false;
        ++m_i;
        return true;
    }

    // The root element and everything in it, without recursion.
    bool element()
    {
        std::vector<Open> open;
        open.reserve(32);
        do {
            if (m_i >= m_n || m_p[m_i] != u'<')
                return false;
            if (!open.empty() && m_i + 1 < m_n && m_p[m_i + 1] == u'!') {
                // A comment or CDATA section inside the root, then the text goes on.
                if (startsWith(u"<!--") ? !comment() : (!startsWith(u"<![CDATA[") || !cdata()))
                    return false;
                if (!text())
                    return false;
                continue;
            }
            ++m_i;
            if (m_i < m_n && m_p[m_i] == u'/') {
                ++m_i;
                if (open.empty() || !endTag(open.back().qualified))
                    return false;
                close(open.back().element);
                open.pop_back();
            } else {
                Span qualified;
                Span local;
                if (!name(qualified, local))
                    return false;
                bool empty = false;
                // Nearly every tag ends right after its name.
                if (m_i < m_n && m_p[m_i] == u'>')
                    ++m_i;
                else if (!attributes(empty))
                    return false;
                const int index = int(m_tree.m_elements.size());
                Element e;
                e.name = local;
                e.textBegin = int(m_tree.m_texts.size());
                m_tree.m_elements.push_back(e);
                if (empty)
                    close(index);
                else
                    open.push_back({qualified, index});
            }
            if (!open.empty() && !text())
                return false;
        } while (!open.empty());
        return true;
    }

    void close(int index)
    {
        Element& e = m_tree.m_elements[size_t(index)];
        e.end = int(m_tree.m_elements.size());
        e.textEnd = int(m_tree.m_texts.size());
    }

    Span m_seen[16]; // the attribute names of the tag being read
    const char16_t* m_p;
    qsizetype m_n;
    qsizetype m_i = 0;
    XmlTree& m_tree;
};

struct XmlTree::Spare
{
    std::vector<Element> elements;
    std::vector<Span> texts;
};

XmlTree::Spare& XmlTree::spare()
{
    static thread_local Spare s;
    return s;
}

// Trees come and go one per file: handing their storage on spares a
// reader going through many files the allocations and fresh pages.
XmlTree::~XmlTree()
{
    Spare& s = spare();
    if (m_elements.capacity() > s.elements.capacity() && m_elements.capacity() <= kKeepElements) {
        m_elements.clear();
        s.elements.swap(m_elements);
    }
    if (m_texts.capacity() > s.texts.capacity() && m_texts.capacity() <= kKeepTexts) {
        m_texts.clear();
        s.texts.swap(m_texts);
    }
}

void XmlTree::takeSpareStorage(qsizetype chars)
{
    Spare& s = spare();
    m_elements.swap(s.elements);
    m_texts.swap(s.texts);
    m_elements.clear();
    m_texts.clear();
    // An invoice has an element every 15 characters or so, and about two pieces of text per element.
    m_elements.reserve(size_t(chars / 12) + 8);
    m_texts.reserve(size_t(chars / 6) + 8);
}

std::optional<XmlTree> XmlTree::parse(const QString& text)
{
    if (auto tree = parseDirect(text))
        return tree;
    return parseWithStreamReader(text);
}

std::optional<XmlTree> XmlTree::parseDirect(const QString& text)
{
    if (text.size() > kMaxChars)
        return std::nullopt;
    std::optional<XmlTree> tree(std::in_place);
    tree->m_chars = text;
    tree->takeSpareStorage(text.size());
    if (!PlainReader(text, *tree).read())
        return std::nullopt;
    return tree;
}

std::optional<XmlTree> XmlTree::parseWithStreamReader(const QString& text)
{
    if (text.size() > kMaxChars || !XmlTagBounds::within(text))
        return std::nullopt;
    XmlTree tree;
    // What is kept never outgrows the text: room for all of it at once, so nothing regrows.
    tree.takeSpareStorage(text.size());
    tree.m_chars.reserve(text.size());
    // Prefixes are ignored by design: elements are matched by local name, so
    // a file need not declare its namespaces for us.
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    // Its spans fit 31 bits too.
    const auto keep = [&tree](QStringView piece) {
        const Span s{std::uint32_t(tree.m_chars.size()), std::uint32_t(piece.size())};
        tree.m_chars.append(piece);
        return s;
    };
    std::vector<int> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            Element e;
            e.name = keep(localName(xml.qualifiedName()));
            e.textBegin = int(tree.m_texts.size());
            open.push_back(int(tree.m_elements.size()));
            tree.m_elements.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement: {
            Element& e = tree.m_elements[size_t(open.back())];
            open.pop_back();
            e.end = int(tree.m_elements.size());
            e.textEnd = int(tree.m_texts.size());
            break;
        }
        case QXmlStreamReader::Characters:
            // Text outside the root cannot occur in well-formed XML; inside, every piece counts.
            if (!open.empty())
                tree.m_texts.push_back(keep(xml.text()));
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || tree.m_elements.empty())
        return std::nullopt;
    return tree;
}

int XmlTree::first(int element, QStringView name) const
{
    if (element == kNone)
        return kNone;
    const int end = m_elements.at(size_t(element)).end;
    for (int i = element + 1; i < end; i = m_elements[size_t(i)].end) {
        if (sameName(span(m_elements[size_t(i)].name), name))
            return i;
    }
    return kNone;
}

int XmlTree::firstAnywhere(int element, QStringView name) const
{
    if (element == kNone)
        return kNone;
    const int end = m_elements.at(size_t(element)).end;
    for (int i = element + 1; i < end; ++i) {
        if (sameName(span(m_elements[size_t(i)].name), name))
            return i;
    }
    return kNone;
}

QList<int> XmlTree::all(int element, QStringView name) const
{
    QList<int> out;
    if (element == kNone)
        return out;
    const int end = m_elements.at(size_t(element)).end;
    for (int i = element + 1; i < end; ++i) {
        if (sameName(span(m_elements[size_t(i)].name), name))
            out.append(i);
    }
    return out;
}

void XmlTree::firstOfEach(int element, std::span<const QStringView> names, std::span<int> found) const
{
    std::fill(found.begin(), found.end(), kNone);
    if (element == kNone)
        return;
    size_t missing = names.size();
    const int end = m_elements.at(size_t(element)).end;
    for (int i = element + 1; i < end && missing > 0; ++i) {
        const QStringView n = span(m_elements[size_t(i)].name);
        for (size_t k = 0; k < names.size(); ++k) {
            if (found[k] == kNone && sameName(n, names[k])) {
                found[k] = i;
                --missing;
                break;
            }
        }
    }
}

QString XmlTree::innerText(int element) const
{
    const Element& e = m_elements.at(size_t(element));
    if (e.textEnd - e.textBegin == 1)
        return span(m_texts[size_t(e.textBegin)]).toString();
    QString out;
    for (int i = e.textBegin; i < e.textEnd; ++i)
        out.append(span(m_texts[size_t(i)]));
    return out;
}

std::optional<QString> XmlTree::text(int element, QStringView name) const
{
    const int target = name.isNull() ? element : firstAnywhere(element, name);
    if (target == kNone)
        return std::nullopt;
    const Element& e = m_elements[size_t(target)];
    // One piece is trimmed as a view, so only what is kept is copied.
    if (e.textEnd - e.textBegin == 1) {
        const QStringView t = span(m_texts[size_t(e.textBegin)]).trimmed();
        if (t.isEmpty())
            return std::nullopt;
        return t.toString();
    }
    const QString t = innerText(target).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<QStringView> XmlTree::textView(int element, QStringView name, QString& joined) const
{
    const int target = name.isNull() ? element : firstAnywhere(element, name);
    if (target == kNone)
        return std::nullopt;
    const Element& e = m_elements[size_t(target)];
    QStringView t;
    if (e.textEnd - e.textBegin == 1) {
        t = span(m_texts[size_t(e.textBegin)]).trimmed();
    } else {
        joined = innerText(target);
        t = QStringView(joined).trimmed();
    }
    if (t.isEmpty())
        return std::nullopt;
    return t;
}
