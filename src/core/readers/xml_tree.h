#pragma once

#include <QList>
#include <QString>

#include <optional>

// A read-only element tree built in one streaming pass: elements in document
// order (a parent before its children), each knowing where its subtree ends
// and which text pieces lie below it. Names are local names; attributes are
// not kept. A DOCTYPE or an entity reference refuses the whole text.
class XmlTree
{
public:
    static constexpr int kNone = -1;

    // Nothing for malformed XML, a DTD, an unresolved entity or no element at all.
    static std::optional<XmlTree> parse(const QString& text);

    int root() const { return m_elements.isEmpty() ? kNone : 0; }
    const QString& name(int element) const { return m_elements.at(element).name; }

    // The first direct child element of that name.
    int first(int element, QStringView name) const;
    // The first descendant of that name, depth first.
    int firstAnywhere(int element, QStringView name) const;
    // Every descendant of that name, in document order.
    QList<int> all(int element, QStringView name) const;
    // Every text and CDATA piece below the element, joined in document order.
    QString innerText(int element) const;
    // innerText of the element (or of its first descendant `name`), trimmed; nothing when missing or empty.
    std::optional<QString> text(int element, QStringView name = {}) const;

private:
    struct Element
    {
        QString name;
        int end = 0;       // one past the last element of the subtree
        int textBegin = 0; // text pieces [textBegin, textEnd) lie below
        int textEnd = 0;
    };
    QList<Element> m_elements;
    QList<QString> m_texts;
};
