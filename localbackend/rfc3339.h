#pragma once

#include <QString>

#include <optional>

// Instants as Google's JSON writes them: UTC, "Z", and 0, 3 or 6 fractional
// digits as needed. The store keeps microseconds (finer digits are dropped).
namespace Rfc3339 {

QString format(qint64 micros);
// The same text appended as a JSON string, quotes included.
void appendQuoted(QByteArray& out, qint64 micros);
// Years 0001 to 9999, "T" between date and time, "Z" or an offset.
std::optional<qint64> parse(QStringView text);

} // namespace Rfc3339
