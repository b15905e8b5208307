#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// Reads of stored maps that are tolerant only for absence: a missing or null
// key gives the default, a present value of another kind throws RecordTypeError.
namespace MapRead {

bool isAbsent(const ValueMap& m, QStringView key);
// The same reads of a value already found (null when absent), so a record
// that tests and then reads a field looks it up once.
inline bool isAbsent(const Value* v)
{
    return !v || v->isNull();
}
double real(const Value* v, QStringView key, double fallback);
QString text(const ValueMap& m, QStringView key, const QString& fallback = {});
std::optional<QString> optText(const ValueMap& m, QStringView key);
double real(const ValueMap& m, QStringView key, double fallback);
qint64 whole(const ValueMap& m, QStringView key, qint64 fallback); // a real is truncated towards zero
bool boolean(const ValueMap& m, QStringView key, bool fallback = false);
std::optional<ValueList> list(const ValueMap& m, QStringView key);
std::optional<ValueMap> map(const ValueMap& m, QStringView key);

// The first key whose value is present, not null and not blank in its text form: that text, trimmed.
std::optional<QString> firstNonBlank(const ValueMap& m, std::initializer_list<const char*> keys);

// For writing: the text, or null.
inline Value orNull(const std::optional<QString>& t)
{
    return t ? Value(*t) : Value();
}

[[noreturn]] void fail(QStringView key, const Value& v, const char* expected);

} // namespace MapRead
