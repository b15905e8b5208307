#include "core/readers/xml_tree.h"

#include <QHash>
#include <QXmlStreamReader>

namespace xmltree {

QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

} // namespace xmltree


std::optional<XmlTree> XmlTree::parse(const QString& text)
{
    XmlTree tree;
    // Prefixes are ignored by design: elements are matched by local name, so
    // a file need not declare its namespaces for us.
    QXmlStreamReader xml(text);
    xml.setNamespaceProcessing(false);
    // Element names repeat a lot; keep one shared copy of each.
    QHash<QString, QString> names;
    QList<int> open;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        case QXmlStreamReader::StartElement: {
            const QStringView local = xmltree::localName(xml.qualifiedName());
            const QString probe = QString::fromRawData(local.data(), local.size());
            auto it = names.constFind(probe);
            if (it == names.constEnd())
                it = names.insert(local.toString(), local.toString());
            Element e;
            e.name = it.value();
            e.textBegin = int(tree.m_texts.size());
            open.append(int(tree.m_elements.size()));
            tree.m_elements.append(std::move(e));
            break;
        }
        case QXmlStreamReader::EndElement: {
            Element& e = tree.m_elements[open.takeLast()];
            e.end = int(tree.m_elements.size());
            e.textEnd = int(tree.m_texts.size());
            break;
        }
        case QXmlStreamReader::Characters:
            // Text outside the root cannot occur in well-formed XML; inside, every piece counts.
            if (!open.isEmpty())
                tree.m_texts.append(xml.text().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError() || tree.m_elements.isEmpty())
        return std::nullopt;
    return tree;
}

int XmlTree::first(int element, QStringView name) const
{
    if (element == kNone)
        return kNone;
    const int end = m_elements.at(element).end;
    for (int i = element + 1; i < end; i = m_elements.at(i).end) {
        if (m_elements.at(i).name == name)
            return i;
    }
    return kNone;
}

int XmlTree::firstAnywhere(int element, QStringView name) const
{
    if (element == kNone)
        return kNone;
    const int end = m_elements.at(element).end;
    for (int i = element + 1; i < end; ++i) {
        if (m_elements.at(i).name == name)
            return i;
    }
    return kNone;
}

QList<int> XmlTree::all(int element, QStringView name) const
{
    QList<int> out;
    if (element == kNone)
        return out;
    const int end = m_elements.at(element).end;
    for (int i = element + 1; i < end; ++i) {
        if (m_elements.at(i).name == name)
            out.append(i);
    }
    return out;
}

QString XmlTree::innerText(int element) const
{
    const Element& e = m_elements.at(element);
    if (e.textEnd - e.textBegin == 1)
        return m_texts.at(e.textBegin);
    QString out;
    for (int i = e.textBegin; i < e.textEnd; ++i)
        out.append(m_texts.at(i));
    return out;
}

std::optional<QString> XmlTree::text(int element, QStringView name) const
{
    const int target = name.isNull() ? element : firstAnywhere(element, name);
    if (target == kNone)
        return std::nullopt;
    const QString t = innerText(target).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}
