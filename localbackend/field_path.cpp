/*
 * Parses and prints field paths, and reads, sets and removes values along them in a document's
 * typed fields. A nested map is held in a wrapper, {"mapValue": {"fields": {...}}}, so each step
 * down unwraps one level and each step back up wraps it again. set and remove change copies of the
 * inner maps and insert them into the level above as the recursion returns. parse and toString
 * share one test for which segments may stand without back-quotes.
 */
#include "localbackend/field_path.h"

namespace {

// ASCII only: a1 and _x pass, while 1a, a-b and the empty text do not.
bool isSimple(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (digit && i > 0)))
            return false;
    }
    return true;
}

bool isReserved(const QString& s)
{
    // Four characters at least, so that the opening and closing underscores cannot be the same
    // ones, as they would be in "___".
    return s.size() >= 4 && s.startsWith(QLatin1StringView("__")) && s.endsWith(QLatin1StringView("__"));
}

// Anything but a lone mapValue entry gives an empty map, so a caller that must tell an empty map
// from another kind of value asks isMapValue first.
ValueMap mapFields(const Value& typed)
{
    const ValueMap& m = typed.toMap();
    if (m.size() != 1 || m.at(0).first != QLatin1StringView("mapValue"))
        return {};
    return m.at(0).second.toMap().value(u"fields").toMap();
}

bool isMapValue(const Value& typed)
{
    const ValueMap& m = typed.toMap();
    return m.size() == 1 && m.at(0).first == QLatin1StringView("mapValue");
}

Value makeMapValue(const ValueMap& fields)
{
    ValueMap inner;
    if (!fields.isEmpty())
        inner.insert(QStringLiteral("fields"), fields);
    return ValueMap{{"mapValue", inner}};
}

} // namespace

// Reads one segment per turn: a.`b.c`.d gives the three segments a, b.c and d. Empty text fails,
// because an empty segment is not simple.
std::optional<FieldPath> FieldPath::parse(QStringView text)
{
    QStringList segments;
    qsizetype i = 0;
    while (true) {
        QString segment;
        if (i < text.size() && text[i] == u'`') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                const QChar c = text[i];
                if (c == u'\\') {
                    // A backslash takes the next character as it stands, so one at the end of the
                    // text has nothing to escape.
                    if (i + 1 >= text.size())
                        return std::nullopt;
                    segment += text[i + 1];
                    i += 2;
                } else if (c == u'`') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    segment += c;
                    ++i;
                }
            }
            if (!closed || segment.isEmpty())
                return std::nullopt;
        } else {
            const qsizetype start = i;
            while (i < text.size() && text[i] != u'.')
                ++i;
            segment = text.mid(start, i - start).toString();
            if (!isSimple(segment))
                return std::nullopt;
        }
        segments << segment;
        if (i == text.size())
            break;
        // Only a closing back-quote can leave i on something other than a dot, as in `a`b.
        if (text[i] != u'.')
            return std::nullopt;
        // The loop runs again after a dot, so a trailing one, as in "a.", meets an empty segment
        // and is refused.
        ++i;
    }
    return FieldPath(segments);
}

bool FieldPath::hasReservedSegment() const
{
    for (const QString& s : m_segments) {
        if (isReserved(s))
            return true;
    }
    return false;
}

// Whole segments are compared, so a is a prefix of a.b but not of ab. A path is a prefix of
// itself, and the empty path of every path.
bool FieldPath::isPrefixOf(const FieldPath& other) const
{
    if (m_segments.size() > other.m_segments.size())
        return false;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        if (m_segments[i] != other.m_segments[i])
            return false;
    }
    return true;
}

QString FieldPath::toString() const
{
    QStringList parts;
    for (const QString& s : m_segments) {
        if (isSimple(s)) {
            parts << s;
        } else {
            QString quoted = s;
            // Backslashes go first; the other way round, those added before back-quotes would be
            // doubled.
            quoted.replace(u'\\', QLatin1StringView("\\\\"));
            quoted.replace(u'`', QLatin1StringView("\\`"));
            parts << u'`' + quoted + u'`';
        }
    }
    return parts.join(u'.');
}

namespace DocumentFields {

std::optional<Value> find(const ValueMap& fields, const FieldPath& path)
{
    const ValueMap* level = &fields;
    ValueMap holder;
    const QStringList& segments = path.segments();
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const Value* v = level->find(segments[i]);
        if (!v)
            return std::nullopt;
        if (i == segments.size() - 1)
            return *v;
        if (!isMapValue(*v))
            return std::nullopt;
        // v may point into holder itself. mapFields returns a separate map before the assignment
        // replaces the old one, and v is not used afterwards.
        holder = mapFields(*v);
        level = &holder;
    }
    return std::nullopt;
}

void set(ValueMap& fields, const FieldPath& path, const Value& typed)
{
    const QStringList& segments = path.segments();
    if (segments.isEmpty())
        return;
    if (segments.size() == 1) {
        fields.insert(segments.first(), typed);
        return;
    }
    const Value* child = fields.find(segments.first());
    // A child that is not a map gives way to a new one: setting a.b where a holds a string loses
    // the string.
    ValueMap inner = child && isMapValue(*child) ? mapFields(*child) : ValueMap();
    set(inner, FieldPath(segments.mid(1)), typed);
    fields.insert(segments.first(), makeMapValue(inner));
}

void remove(ValueMap& fields, const FieldPath& path)
{
    const QStringList& segments = path.segments();
    if (segments.isEmpty())
        return;
    if (segments.size() == 1) {
        fields.remove(segments.first());
        return;
    }
    const Value* child = fields.find(segments.first());
    if (!child || !isMapValue(*child))
        return;
    // The parent stays even when it loses its last field: removing a.b from a map a that holds
    // only b leaves a as an empty map.
    ValueMap inner = mapFields(*child);
    remove(inner, FieldPath(segments.mid(1)));
    fields.insert(segments.first(), makeMapValue(inner));
}

} // namespace DocumentFields
