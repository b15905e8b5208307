#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Document and collection paths, and field paths, as they go on the wire.
// Segments come from data (user ids, document ids, keys): each is checked
// and percent-encoded on its own, so no id can reach another document.
namespace FirestorePath {

enum class Kind { Document, Collection };

// The path's segments, encoded and joined with "/". Throws RestArgumentError
// for an empty, "." or ".." segment, or a segment count that does not fit the kind.
QByteArray encode(const QString& path, Kind kind);

// Joins segments into a path, refusing any segment that holds "/" or is empty, "." or "..".
QString join(const QStringList& segments);

// A document id or other single segment: throws RestArgumentError when it cannot be one.
void checkSegment(const QString& segment, const QString& path);

// One field name as a field path: simple names (letters, digits, "_", not
// starting with a digit) stay as they are, others go between backquotes with
// "`" and "\" escaped.
QString quoteField(const QString& name);
// A dotted field path ("payload.numero"), each part quoted as needed.
QString quoteFieldPath(const QString& dotted);

// The last "/" segment of a resource name: a document id.
QString lastSegment(QStringView name);

} // namespace FirestorePath
