#pragma once

#include "core/value.h"

#include <QStringList>

#include <optional>

// A field path of the document store: segments joined by ".", a segment that is
// not a plain identifier written between back-quotes (`a.b`, with \` and \\).
class FieldPath
{
public:
    FieldPath() = default;
    explicit FieldPath(QStringList segments) : m_segments(std::move(segments)) {}

    // Nothing when the text is not a valid path.
    static std::optional<FieldPath> parse(QStringView text);

    const QStringList& segments() const { return m_segments; }
    bool isEmpty() const { return m_segments.isEmpty(); }
    bool isDocumentName() const
    {
        return m_segments.size() == 1 && m_segments.first() == QLatin1StringView("__name__");
    }
    // Some segment is a reserved name (__x__).
    bool hasReservedSegment() const;
    bool isPrefixOf(const FieldPath& other) const;
    QString toString() const;

    friend bool operator==(const FieldPath&, const FieldPath&) = default;
    friend bool operator<(const FieldPath& a, const FieldPath& b) { return a.toString() < b.toString(); }

private:
    QStringList m_segments;
};

// Reading and changing the typed-value `fields` of a document along a path.
namespace DocumentFields {

// The typed value at the path, or nothing when some step is missing or not a map.
std::optional<Value> find(const ValueMap& fields, const FieldPath& path);
// Sets the value, making (or replacing with) maps along the way.
void set(ValueMap& fields, const FieldPath& path, const Value& typed);
void remove(ValueMap& fields, const FieldPath& path);

} // namespace DocumentFields
