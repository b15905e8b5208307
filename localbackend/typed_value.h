#pragma once

#include "core/value.h"

#include <QByteArray>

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

// A value's place in that order worked out once, for sorts that compare each
// value many times: compare(SortKey(a), SortKey(b)) is compare(a, b).
class SortKey
{
public:
    explicit SortKey(const Value& typed);
    int compare(const SortKey& other) const;

private:
    int m_order = 0;
    bool m_isInt = false;
    qint64 m_integer = 0; // an integer, or a timestamp's microseconds
    double m_real = 0;
    QByteArray m_bytes; // a string's UTF-8, or a reference's segments in an order-keeping text
    Value m_value;      // the kinds compared as they stand
};

// A byte text whose memcmp order is compare()'s order for values of the kinds
// below geographic points; geographic points, arrays and maps give their kind's
// byte only. The first byte is the kind's place in the order.
QByteArray indexKey(const Value& typed);
constexpr char firstUnorderedKey = 7;

bool isNull(const Value& value);
bool isArray(const Value& value);
bool isNaN(const Value& value);
ValueList arrayElements(const Value& value);

// A reference value to the document at `name` (full resource name).
Value reference(const QString& name);

} // namespace TypedValue
