#include "core/readers/xml_tree.h"

#include <QXmlStreamReader>

#include <array>
#include <string>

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

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

// Characters a text or attribute value may hold as they stand: no markup, no
// line end to normalise, nothing outside the plain BMP range.
bool isPlainChar(char16_t c)
{
    return (c >= 0x20 && c < 0xD800 && c != u'<' && c != u'&') || c == u'\n' || c == u'\t';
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
    return a.size() == b.size() && std::char_traits<char16_t>::compare(a.utf16(), b.utf16(), size_t(a.size())) == 0;
}

} // namespace

// Reads the plain form nearly every invoice file has (ASCII names, at most one
// prefix, no entity, comment, processing instruction, CDATA or carriage return
// inside the root) straight into views of the text. Whatever else it meets, it
// gives up and the stream reader reads the text instead, so both always agree.
class XmlTree::PlainReader
{
public:
    PlainReader(const QString& text, XmlTree& tree)
        : m_p(reinterpret_cast<const char16_t*>(text.constData())), m_n(text.size()), m_tree(tree)
    {
    }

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
        for (++m_i; m_i < m_n; ++m_i) {
            const char16_t c = m_p[m_i];
            if (isNameChar(c))
                continue;
            if (c != u':' || localStart != start || m_i + 1 >= m_n || !isNameStart(m_p[m_i + 1]))
                break;
            localStart = m_i + 1;
        }
        qualified = {start, m_i - start};
        local = {localStart, m_i - localStart};
        return true;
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
                if (!isPlainChar(m_p[m_i]))
                    return false;
                ++m_i;
            }
            if (m_i >= m_n)
                return false;
            ++m_i;
        }
    }

    // Text up to the next tag, kept as a view; false for anything that needs decoding.
    bool text()
    {
        const qsizetype start = m_i;
        for (; m_i < m_n; ++m_i) {
            const char16_t c = m_p[m_i];
            if (c >= 0x80) {
                if (c >= 0xD800)
                    return false;
                continue;
            }
            if (kPlainAscii[c])
                continue;
            if (c == u'<')
                break;
            if (c != u']' || (m_i + 2 < m_n && m_p[m_i + 1] == u']' && m_p[m_i + 2] == u'>'))
                return false;
        }
        if (m_i > start)
            m_tree.m_texts.push_back({start, m_i - start});
        return true;
    }

    // The end tag of the innermost open element, its name compared as written.
    bool endTag(Span qualified)
    {
        if (m_n - m_i < qualified.size
            || std::char_traits<char16_t>::compare(m_p + m_i, m_p + qualified.begin, size_t(qualified.size)) != 0)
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
                if (!attributes(empty))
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

std::optional<XmlTree> XmlTree::parse(const QString& text)
{
    XmlTree tree;
    tree.m_chars = text;
    // An invoice has an element every 14 characters or so; start near that.
    tree.m_elements.reserve(size_t(text.size() / 16) + 8);
    tree.m_texts.reserve(size_t(text.size() / 8) + 8);
    if (PlainReader(text, tree).read())
        return tree;
    return parseWithStreamReader(text);
}

std::optional<XmlTree> XmlTree::parseWithStreamReader(const QString& text)
{
    XmlTree tree;
    // Prefixes are ignored by design: elements are matched by local name, so
    // a file need not declare its namespaces for us.
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    const auto keep = [&tree](QStringView piece) {
        const Span s{tree.m_chars.size(), piece.size()};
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
