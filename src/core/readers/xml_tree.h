#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A read-only element tree built in one streaming pass: elements in document
// order (a parent before its children), each knowing where its subtree ends
// and which text pieces lie below it. Names are local names; attributes are
// not kept. A DOCTYPE or an entity other than the five predefined ones refuses
// the whole text, and so does a tag with more attributes than XmlTagBounds
// allows. Texts past 2 G characters are not read.
class XmlTree
{
public:
    static constexpr int kNone = -1;

    XmlTree() = default;
    XmlTree(const XmlTree&) = default;
    XmlTree(XmlTree&&) noexcept = default;
    XmlTree& operator=(const XmlTree&) = default;
    XmlTree& operator=(XmlTree&&) noexcept = default;
    ~XmlTree();

    // Nothing for malformed XML, a DTD, an unresolved entity or no element at all.
    static std::optional<XmlTree> parse(const QString& text);
    // The direct reading alone: nothing whenever it declines, even for XML the stream reader takes.
    static std::optional<XmlTree> parseDirect(const QString& text);
    // The same tree, always read by QXmlStreamReader: the reference `parse` must agree with.
    static std::optional<XmlTree> parseWithStreamReader(const QString& text);

    int root() const { return m_elements.empty() ? kNone : 0; }
    int size() const { return int(m_elements.size()); }
    QStringView name(int element) const { return span(m_elements.at(size_t(element)).name); }

    // The first direct child element of that name.
    int first(int element, QStringView name) const;
    // The first descendant of that name, depth first.
    int firstAnywhere(int element, QStringView name) const;
    // Every descendant of that name, in document order.
    QList<int> all(int element, QStringView name) const;
    // firstAnywhere for several names in one pass: found[k] for names[k] (kNone when missing).
    void firstOfEach(int element, std::span<const QStringView> names, std::span<int> found) const;
    // Every text and CDATA piece below the element, joined in document order.
    QString innerText(int element) const;
    // innerText of the element (or of its first descendant `name`), trimmed; nothing when missing or empty.
    std::optional<QString> text(int element, QStringView name = {}) const;
    // As `text`, as a view: into the tree when the text is one piece, else into `joined`.
    std::optional<QStringView> textView(int element, QStringView name, QString& joined) const;

private:
    // A run of m_chars: names and text pieces are views, never copies of their own.
    // Small on purpose: a long invoice has thousands of elements and pieces.
    struct Span
    {
        std::uint32_t begin = 0;
        std::uint32_t size = 0;
    };
    struct Element
    {
        Span name;
        int end = 0;       // one past the last element of the subtree
        int textBegin = 0; // text pieces [textBegin, textEnd) lie below
        int textEnd = 0;
    };
    class PlainReader;
    struct Spare;
    static Spare& spare();

    // A span with this bit set lies in m_decoded, not in m_chars.
    static constexpr std::uint32_t kDecoded = 0x80000000u;
    QStringView span(Span s) const
    {
        return (s.begin & kDecoded) ? QStringView(m_decoded).sliced(s.begin & ~kDecoded, s.size)
                                    : QStringView(m_chars).sliced(s.begin, s.size);
    }
    void takeSpareStorage(qsizetype chars);

    QString m_chars;
    QString m_decoded; // text pieces the direct reading had to decode
    std::vector<Element> m_elements;
    std::vector<Span> m_texts;
};
