#pragma once

#include "core/value.h"

// Firestore's typed-value JSON ({"integerValue":"5"}, {"mapValue":{"fields":…}}, …).
// Incoming values are checked and brought to one canonical form, the form the
// store keeps and answers with: integers as decimal texts, timestamps in UTC
// with microseconds, non-finite reals as "NaN"/"Infinity"/"-Infinity", bytes
// in standard base64, empty arrays and maps as {}.
namespace TypedValue {

// Throws ApiError(INVALID_ARGUMENT) naming `where` when the value is not valid.
// `documentsRoot` ("projects/p/databases/(default)/documents") checks references.
Value normalize(const Value& value, const QString& where, const QString& documentsRoot);
ValueMap normalizeFields(const Value& fields, const QString& where, const QString& documentsRoot);

// Firestore's order of values: null, booleans, numbers (NaN first; integers and
// reals together), timestamps, strings (UTF-8 bytes), bytes, references,
// geographic points, arrays, maps. Works on canonical values.
int compare(const Value& a, const Value& b);
int typeOrder(const Value& value);

bool isNull(const Value& value);
bool isArray(const Value& value);
bool isNaN(const Value& value);
ValueList arrayElements(const Value& value);

// A reference value to the document at `name` (full resource name).
Value reference(const QString& name);

} // namespace TypedValue
