#pragma once

#include "core/value.h"

#include <QByteArray>

#include <optional>

// JSON text <-> Value. Objects keep the document's key order. Parsing
// failures throw JsonError with the parser's reason.
namespace Json {

Value parse(const QByteArray& text);
// Whether the parser can read the text where it is: there is room for its
// look-ahead after the data. Otherwise it reads a copy.
bool readableInPlace(const QByteArray& text);
// The room a text needs after its data to be read where it is.
qsizetype roomToReadInPlace();
// Parses and requires an object (or an array).
ValueMap parseObject(const QByteArray& text);
ValueList parseArray(const QByteArray& text);

// How large a JSON text's tree is, measured without building it, so a server
// can refuse an oversized request before converting it. Nothing when the text
// is not valid JSON.
struct Shape
{
    qsizetype values = 0;       // every value, containers and members included
    qsizetype widestObject = 0; // keys of the object with the most of them
};
std::optional<Shape> shape(const QByteArray& text);

// Compact JSON. Timestamps and date-times are written as ISO texts, the
// server-time marker as the current UTC time. A non-finite real throws JsonError.
QByteArray write(const Value& value);
void writeTo(QByteArray& out, const Value& value);
void writeString(QByteArray& out, QStringView s);

} // namespace Json
