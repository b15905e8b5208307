/*
 * Scans XML text once, from one "<" to the next, and counts the attributes and namespace
 * declarations of each start tag against the two limits. Comments, CDATA, processing instructions
 * and end tags are jumped over whole, so an "=" inside them is not counted. The counters start
 * afresh at each start tag, and the first excess ends the scan.
 */
#include "core/readers/xml_tag_bounds.h"

namespace XmlTagBounds {
namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNamespaceDeclaration(QStringView name)
{
    return name == u"xmlns" || name.startsWith(u"xmlns:");
}

} // namespace

bool within(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Past the end of a construct that never closes: the reader refuses it, nothing to count.
    const auto after = [&](QStringView end, qsizetype from) {
        const qsizetype at = text.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    while (i < n) {
        i = text.indexOf(u'<', i);
        if (i < 0)
            return true;
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(u"<!--")) {
            i = after(u"-->", i + 4);
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = after(u"]]>", i + 9);
        } else if (rest.startsWith(u"<?")) {
            i = after(u"?>", i + 2);
        } else if (rest.startsWith(u"<!")) {
            // Comments and CDATA must be matched before this branch, since they also begin with
            // "<!".
            return false;
        } else if (rest.startsWith(u"</")) {
            i = after(u">", i + 2);
        } else {
            // A start tag: every "=" outside quotes ends one attribute's name.
            ++i;
            int attributes = 0;
            int declarations = 0;
            qsizetype nameBegin = -1;
            qsizetype nameEnd = -1;
            while (i < n) {
                const char16_t c = text[i].unicode();
                // The character is not consumed: a "<" here is picked up by the outer search as
                // the next markup.
                if (c == u'>' || c == u'<')
                    break;
                if (c == u'"' || c == u'\'') {
                    // Jumping to the matching quote keeps any "=", ">" or "<" in a value from
                    // being taken for markup.
                    const qsizetype close = text.indexOf(QChar(c), i + 1);
                    i = close < 0 ? n : close + 1;
                    nameBegin = -1;
                    continue;
                }
                if (c == u'=') {
                    // Incremented before comparing, so 64 attributes pass and the 65th fails.
                    if (++attributes > kMostAttributes)
                        return false;
                    if (nameBegin >= 0 && isNamespaceDeclaration(text.sliced(nameBegin, nameEnd - nameBegin)) &&
                        ++declarations > kMostNamespaceDeclarations)
                        return false;
                    nameBegin = -1;
                } else if (isBlank(c) || c == u'/') {
                    // A blank ends a name; the next character that is not one starts another.
                } else {
                    // A gap since the last name character starts a new name, so in "<a xmlns:p ="
                    // the element's "a" gives way to "xmlns:p", which survives the blank before
                    // "=".
                    if (nameBegin < 0 || nameEnd != i)
                        nameBegin = i;
                    nameEnd = i + 1;
                }
                ++i;
            }
        }
    }
    return true;
}

} // namespace XmlTagBounds
