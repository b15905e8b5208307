/*
 * Checks typed JSON values, rewrites them in canonical form and puts them in one total order.
 * normalize() and normalizeFields() call each other down through maps and arrays, and throw at the
 * first fault with the path that leads to it. The ordering half reads what they produce and checks
 * nothing again, so values must be normalized before they are compared. The order is worked out in
 * three ways, by compare(), by SortKey and by indexKey(), which have to agree: a change to how one
 * kind is ordered belongs in all three.
 */
#include "localbackend/typed_value.h"

#include "localbackend/api_error.h"
#include "localbackend/document_limits.h"
#include "localbackend/rfc3339.h"

#include "core/typed_value.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace TypedValue {
namespace {

// The position in this list is the rank: typeOrder() returns it, compare() looks at it first and
// indexKey() writes it as the first byte. Moving an entry changes the order of values and the
// keys.
enum Order {
    NullOrder = 0,
    BooleanOrder,
    NumberOrder,
    TimestampOrder,
    StringOrder,
    BytesOrder,
    ReferenceOrder,
    GeoPointOrder,
    ArrayOrder,
    MapOrder
};
// The kinds before this one get their content into indexKey(), the others only their rank. A kind
// inserted earlier in the list stops the build here until the constant is adjusted.
static_assert(GeoPointOrder == firstUnorderedKey);

// Being noreturn, it can end a case of normalizeInner() without a return or a break after it.
[[noreturn]] void invalid(const QString& where, const QString& what)
{
    throw ApiError::invalidArgument(QStringLiteral("Invalid value at '%1': %2").arg(where, what));
}

std::optional<qint64> parseInteger(const QString& text)
{
    // Twenty characters are enough for the longest 64-bit integer, -9223372036854775808 with its
    // sign.
    if (text.isEmpty() || text.size() > 20)
        return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    // toLongLong() itself accepts a leading plus and surrounding spaces, so both are refused here.
    if (!ok || text.startsWith(u'+') || text.contains(u' '))
        return std::nullopt;
    return v;
}

// Non-finite reals are kept as texts and the others as numbers, so both forms are read. A text
// that names no non-finite real counts as NaN.
double number(const Value& inner)
{
    if (inner.isString())
        return TypedValue::realeNonFinito(inner.stringView()).value_or(std::numeric_limits<double>::quiet_NaN());
    return inner.toDouble();
}

Value normalizeDouble(const Value& v, const QString& where)
{
    if (v.isNumber())
        return Value(v.toDouble());
    if (v.isString()) {
        const QString s = v.toString();
        // Tested before the parse, so that the non-finite names stay texts. A text such as "1.5"
        // becomes the number 1.5, while one too large for a double, such as "1e999", ends in the
        // error.
        if (TypedValue::realeNonFinito(s))
            return Value(s);
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok && std::isfinite(d))
            return Value(d);
    }
    invalid(where, QStringLiteral("doubleValue must be a number"));
}

bool validDocumentPath(const QStringList& segments)
{
    // A document path alternates collection and document, so its count of segments is even:
    // users/u1 passes, users alone does not. A doubled or trailing slash leaves an empty segment
    // and is refused below.
    if (segments.isEmpty() || segments.size() % 2 != 0)
        return false;
    for (const QString& s : segments) {
        if (s.isEmpty() || s == QLatin1StringView(".") || s == QLatin1StringView(".."))
            return false;
    }
    return true;
}

const Value& inner(const Value& typed)
{
    return TypedValue::interno(typed);
}

int compareBytes(const QByteArray& a, const QByteArray& b)
{
    // memcmp() compares bytes as unsigned, which puts non-ASCII UTF-8 after ASCII. When the common
    // part is equal the shorter text goes first: "ab" before "abc".
    const int c = std::memcmp(a.constData(), b.constData(), size_t(qMin(a.size(), b.size())));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareText(const QString& a, const QString& b)
{
    // Comparing the QStrings directly would order by UTF-16 units, where U+1F600 (starting D83D)
    // comes before U+FF5E. In UTF-8 it comes after, F0 against EF.
    return compareBytes(a.toUtf8(), b.toUtf8());
}

// NaN equals itself and precedes every other number. Plain comparisons with NaN are all false and
// would make it equal to everything, which a sort cannot work with.
int compareDoubles(double a, double b)
{
    if (std::isnan(a))
        return std::isnan(b) ? 0 : -1;
    if (std::isnan(b))
        return 1;
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Compares exactly, without turning the integer into a double, which would lose low bits beyond
// 2^53.
int compareIntDouble(qint64 i, double d)
{
    if (std::isnan(d))
        return 1;
    // The two bounds are 2^63 and -2^63. Reals outside them, infinities included, are settled
    // here, because casting them to qint64 below would be undefined.
    if (d >= 9223372036854775808.0)
        return -1;
    if (d < -9223372036854775808.0)
        return 1;
    const double f = std::floor(d);
    const auto fi = static_cast<qint64>(f);
    if (i < fi)
        return -1;
    if (i > fi)
        return 1;
    // The integer parts are equal, so only a fraction can decide: 5 against 5.5 gives -1. For -5
    // against -5.5 the floor is -6 and the line above has already answered 1.
    return d > f ? -1 : 0;
}

// Only the member that isInt selects carries the value; the other keeps its zero.
struct Number
{
    bool isInt = false;
    qint64 integer = 0;
    double real = 0;
};

Number numberOf(const Value& typed)
{
    Number n;
    n.isInt = tipoDel(typed) == Tipo::Intero;
    if (n.isInt)
        n.integer = inner(typed).toString().toLongLong();
    else
        n.real = number(inner(typed));
    return n;
}

int compareNumbers(const Number& a, const Number& b)
{
    if (a.isInt && b.isInt)
        return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    if (a.isInt)
        return compareIntDouble(a.integer, b.real);
    // The mixed comparison takes the integer first, so the operands are swapped and the sign
    // turned.
    if (b.isInt)
        return -compareIntDouble(b.integer, a.real);
    return compareDoubles(a.real, b.real);
}

qint64 timestampMicros(const Value& inner)
{
    // A text that does not parse counts as 0; normalize() refuses such texts.
    return Rfc3339::parse(inner.toString()).value_or(0);
}

// Goes segment by segment because '-' (2D) sorts below '/' (2F): as whole texts "a-x/d" would
// precede "a/d", although the segment "a" comes before "a-x".
int compareSegments(const QList<QByteArray>& p, const QList<QByteArray>& q)
{
    for (qsizetype i = 0; i < qMin(p.size(), q.size()); ++i) {
        if (const int c = compareBytes(p[i], q[i]))
            return c;
    }
    return p.size() < q.size() ? -1 : (p.size() > q.size() ? 1 : 0);
}

QList<QByteArray> referenceSegments(const Value& inner)
{
    QList<QByteArray> out;
    for (const QString& s : inner.toString().split(u'/'))
        out.append(s.toUtf8());
    return out;
}

// The segments in one text whose bytes order as the segments do: each segment's
// 0 byte becomes 0 255 and the segments are joined by 0 1, below any byte of a segment.
QByteArray segmentOrderText(const Value& inner)
{
    const QByteArray utf8 = inner.toString().toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    for (const char c : utf8) {
        // For example "a/b" becomes 61 00 01 62, which sorts before "a-b", 61 2D 62. A 0 byte
        // inside a segment gives 00 FF, still above the separator 00 01, so the shorter segment
        // stays first.
        if (c == '/')
            out.append('\0').append('\1');
        else if (c == '\0')
            out.append('\0').append('\xff');
        else
            out.append(c);
    }
    return out;
}

// The first differing element decides, and the length only when one list begins with the whole of
// the other. Calls compare() for each pair, so nested values recurse.
int compareLists(const ValueList& a, const ValueList& b)
{
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i) {
        if (const int c = compare(a[i], b[i]))
            return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Sorts by the UTF-8 bytes of the names, so the result does not depend on the order in which a map
// holds its entries.
QList<std::pair<QByteArray, Value>> sortedEntries(const ValueMap& m)
{
    QList<std::pair<QByteArray, Value>> out;
    for (const auto& [k, v] : m)
        out.append({k.toUtf8(), v});
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return compareBytes(x.first, y.first) < 0; });
    return out;
}

int compareMaps(const ValueMap& a, const ValueMap& b)
{
    const auto x = sortedEntries(a);
    const auto y = sortedEntries(b);
    for (qsizetype i = 0; i < qMin(x.size(), y.size()); ++i) {
        // The name is compared before its value, and both before the sizes: {a:1, b:9} precedes
        // {a:1, c:0} since b comes before c, and {a:1, b:9} precedes {a:2} since 1 is less than 2.
        if (const int c = compareBytes(x[i].first, y[i].first))
            return c;
        if (const int c = compare(x[i].second, y[i].second))
            return c;
    }
    return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
}

// Declared ahead because normalize() and normalizeInner() call each other.
Value normalizeInner(const QString& key, const Value& v, const QString& where, const QString& root, bool inArray);

} // namespace

Value normalize(const Value& value, const QString& where, const QString& documentsRoot)
{
    if (!value.isMap())
        invalid(where, QStringLiteral("a value must be a JSON object"));
    const ValueMap& m = value.toMap();
    if (m.size() != 1)
        invalid(where, m.isEmpty() ? QStringLiteral("the value holds no type")
                                   : QStringLiteral("a value must hold exactly one of its types"));
    return ValueMap{{m.at(0).first, normalizeInner(m.at(0).first, m.at(0).second, where, documentsRoot, false)}};
}

namespace {

// Differs from normalize() only in telling normalizeInner() that the value sits directly in an
// array. A malformed value is handed to normalize() for its error. A map inside the array goes
// through normalizeFields() and normalize(), so an array is allowed again within it.
Value normalizeInArray(const Value& value, const QString& where, const QString& root)
{
    const ValueMap& m = value.toMap();
    if (!value.isMap() || m.size() != 1)
        return normalize(value, where, root);
    return ValueMap{{m.at(0).first, normalizeInner(m.at(0).first, m.at(0).second, where, root, true)}};
}

Value normalizeInner(const QString& key, const Value& v, const QString& where, const QString& root, bool inArray)
{
    switch (TypedValue::tipoDi(key)) {
    case Tipo::Null: {
        if (v.isNull() || v.toString() == QLatin1StringView("NULL_VALUE"))
            return Value();
        invalid(where, QStringLiteral("nullValue must be null"));
    }
    case Tipo::Booleano: {
        if (v.isBool())
            return v;
        invalid(where, QStringLiteral("booleanValue must be true or false"));
    }
    case Tipo::Intero: {
        if (v.isInt())
            return Value(QString::number(v.toInt()));
        if (v.isString()) {
            if (const auto n = parseInteger(v.toString()))
                return Value(QString::number(*n));
        }
        // A JSON number such as 3.0 is taken as the integer 3, while 3.5 is refused. The limit
        // lies just under 2^63, about 9.22e18, so the cast cannot overflow.
        if (v.isDouble() && std::isfinite(v.toDouble()) && v.toDouble() == std::trunc(v.toDouble()) &&
            std::fabs(v.toDouble()) < 9.2e18)
            return Value(QString::number(qint64(v.toDouble())));
        invalid(where, QStringLiteral("integerValue must be a 64-bit integer"));
    }
    case Tipo::Reale:
        return normalizeDouble(v, where);
    case Tipo::Istante: {
        if (v.isString()) {
            // Parsing and formatting again gives one text per instant, whatever offset or
            // precision it was sent with.
            if (const auto micros = Rfc3339::parse(v.toString()))
                return Value(Rfc3339::format(*micros));
        }
        invalid(where, QStringLiteral("timestampValue must be an RFC 3339 time"));
    }
    case Tipo::Testo: {
        if (v.isString())
            return v;
        invalid(where, QStringLiteral("stringValue must be a string"));
    }
    case Tipo::Byte: {
        if (v.isString()) {
            const QByteArray text = v.toString().toLatin1();
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            // The URL alphabet is tried only after the standard one fails. Encoding the bytes
            // again leaves one spelling: "-_8=" is stored as "+/8=".
            if (!decoded)
                decoded = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                                   QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return Value(QString::fromLatin1(decoded.decoded.toBase64()));
        }
        invalid(where, QStringLiteral("bytesValue must be base64"));
    }
    case Tipo::Riferimento: {
        if (v.isString()) {
            const QString name = v.toString();
            // With the slash in the prefix, a name whose root merely begins with the same letters
            // does not match.
            const QString prefix = root + u'/';
            if (name.startsWith(prefix) && validDocumentPath(name.mid(prefix.size()).split(u'/')))
                return v;
        }
        invalid(where, QStringLiteral("referenceValue must name a document of this database"));
    }
    case Tipo::PuntoGeografico: {
        const ValueMap& g = v.toMap();
        if (v.isMap()) {
            bool ok = true;
            for (const auto& [k, x] : g) {
                if ((k != QLatin1StringView("latitude") && k != QLatin1StringView("longitude")) || !x.isNumber())
                    ok = false;
            }
            const double lat = g.value(u"latitude").toDouble();
            const double lng = g.value(u"longitude").toDouble();
            // The limits themselves are valid. NaN fails these comparisons and is refused with the
            // rest.
            if (ok && lat >= -90 && lat <= 90 && lng >= -180 && lng <= 180)
                return ValueMap{{"latitude", lat}, {"longitude", lng}};
        }
        invalid(where, QStringLiteral("geoPointValue needs a latitude and a longitude in range"));
    }
    case Tipo::Elenco: {
        if (inArray)
            invalid(where, QStringLiteral("an array cannot hold an array directly"));
        if (!v.isMap())
            invalid(where, QStringLiteral("arrayValue must be an object"));
        ValueList out;
        for (const auto& [k, x] : v.toMap()) {
            if (k != QLatin1StringView("values"))
                invalid(where, QStringLiteral("unknown name \"%1\" in arrayValue").arg(k));
            // A null "values" is treated as if it were absent.
            if (x.isNull())
                continue;
            if (!x.isList())
                invalid(where, QStringLiteral("arrayValue.values must be a list"));
            const ValueList& items = x.toList();
            for (qsizetype i = 0; i < items.size(); ++i)
                out.append(normalizeInArray(items[i], where + QStringLiteral(".values[%1]").arg(i), root));
        }
        // An empty list is left out, so {"values":[]} and {} end in the same form.
        ValueMap result;
        if (!out.isEmpty())
            result.insert(QStringLiteral("values"), out);
        return result;
    }
    case Tipo::Mappa: {
        if (!v.isMap())
            invalid(where, QStringLiteral("mapValue must be an object"));
        ValueMap result;
        for (const auto& [k, x] : v.toMap()) {
            if (k != QLatin1StringView("fields"))
                invalid(where, QStringLiteral("unknown name \"%1\" in mapValue").arg(k));
            if (x.isNull())
                continue;
            const ValueMap fields = normalizeFields(x, where, root);
            if (!fields.isEmpty())
                result.insert(QStringLiteral("fields"), fields);
        }
        return result;
    }
    case Tipo::Ignoto:
        break;
    }
    invalid(where, QStringLiteral("unknown value type \"%1\"").arg(key));
}

} // namespace

ValueMap normalizeFields(const Value& fields, const QString& where, const QString& documentsRoot)
{
    if (fields.isNull())
        return {};
    if (!fields.isMap())
        invalid(where, QStringLiteral("fields must be an object"));
    ValueMap out;
    for (const auto& [name, value] : fields.toMap()) {
        if (name.isEmpty())
            invalid(where, QStringLiteral("a field name cannot be empty"));
        // One UTF-16 unit takes at most three bytes of UTF-8, so a name that passes this cheap
        // test is short enough and its bytes need no counting.
        if (name.size() * 3 > DocumentLimits::maxFieldNameBytes &&
            DocumentLimits::utf8Bytes(name) > DocumentLimits::maxFieldNameBytes)
            invalid(where, QStringLiteral("the field name \"%1…\" is longer than %2 bytes")
                               .arg(name.left(40))
                               .arg(DocumentLimits::maxFieldNameBytes));
        // Without the length test "__" and "___" would match too, their start and end overlapping.
        // "____" and "__a__" are reserved.
        if (name.size() >= 4 && name.startsWith(QLatin1StringView("__")) && name.endsWith(QLatin1StringView("__")))
            invalid(where, QStringLiteral("the field name \"%1\" is reserved").arg(name));
        out.insert(name, normalize(value, where + u'.' + name, documentsRoot));
    }
    return out;
}

// Integers and reals share a rank, so that they are compared by value. An unknown type ranks with
// the maps.
int typeOrder(const Value& value)
{
    switch (tipoDel(value)) {
    case Tipo::Null:
        return NullOrder;
    case Tipo::Booleano:
        return BooleanOrder;
    case Tipo::Intero:
    case Tipo::Reale:
        return NumberOrder;
    case Tipo::Istante:
        return TimestampOrder;
    case Tipo::Testo:
        return StringOrder;
    case Tipo::Byte:
        return BytesOrder;
    case Tipo::Riferimento:
        return ReferenceOrder;
    case Tipo::PuntoGeografico:
        return GeoPointOrder;
    case Tipo::Elenco:
        return ArrayOrder;
    case Tipo::Mappa:
    case Tipo::Ignoto:
        break;
    }
    return MapOrder;
}

int compare(const Value& a, const Value& b)
{
    const int ta = typeOrder(a);
    const int tb = typeOrder(b);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    const Value& x = inner(a);
    const Value& y = inner(b);
    switch (ta) {
    case NullOrder:
        return 0;
    case BooleanOrder:
        return x.toBool() == y.toBool() ? 0 : (x.toBool() ? 1 : -1);
    case NumberOrder:
        // Takes the whole typed values, not the inner ones, because the type key tells an integer
        // from a real.
        return compareNumbers(numberOf(a), numberOf(b));
    case TimestampOrder: {
        const qint64 p = timestampMicros(x);
        const qint64 q = timestampMicros(y);
        return p < q ? -1 : (p > q ? 1 : 0);
    }
    case StringOrder:
        return compareText(x.toString(), y.toString());
    case BytesOrder:
        // Decoded first, since base64 letters do not sort as the bytes do: FF is "/w==", which as
        // text would precede "AA==", the byte 00.
        return compareBytes(QByteArray::fromBase64(x.toString().toLatin1()),
                            QByteArray::fromBase64(y.toString().toLatin1()));
    case ReferenceOrder:
        return compareSegments(referenceSegments(x), referenceSegments(y));
    case GeoPointOrder: {
        if (const int c = compareDoubles(x.toMap().value(u"latitude").toDouble(),
                                         y.toMap().value(u"latitude").toDouble()))
            return c;
        return compareDoubles(x.toMap().value(u"longitude").toDouble(), y.toMap().value(u"longitude").toDouble());
    }
    case ArrayOrder:
        return compareLists(x.toMap().value(u"values").toList(), y.toMap().value(u"values").toList());
    default:
        return compareMaps(x.toMap().value(u"fields").toMap(), y.toMap().value(u"fields").toMap());
    }
}

// Does the parsing and UTF-8 conversion once. Kinds without a case here keep only m_value and go
// through TypedValue::compare() each time.
SortKey::SortKey(const Value& typed) : m_order(typeOrder(typed)), m_value(typed)
{
    const Value& x = inner(typed);
    switch (m_order) {
    case NumberOrder: {
        const Number n = numberOf(typed);
        m_isInt = n.isInt;
        m_integer = n.integer;
        m_real = n.real;
        break;
    }
    case TimestampOrder:
        m_integer = timestampMicros(x);
        break;
    case StringOrder:
        m_bytes = x.toString().toUtf8();
        break;
    case ReferenceOrder:
        m_bytes = segmentOrderText(x);
        break;
    default:
        break;
    }
}

int SortKey::compare(const SortKey& other) const
{
    // Past this test both keys are of one kind, so an integer in m_integer is not compared with a
    // timestamp there.
    if (m_order != other.m_order)
        return m_order < other.m_order ? -1 : 1;
    switch (m_order) {
    case NumberOrder:
        return compareNumbers(Number{m_isInt, m_integer, m_real}, Number{other.m_isInt, other.m_integer, other.m_real});
    case TimestampOrder:
        return m_integer < other.m_integer ? -1 : (m_integer > other.m_integer ? 1 : 0);
    case StringOrder:
    case ReferenceOrder:
        return compareBytes(m_bytes, other.m_bytes);
    default:
        return TypedValue::compare(m_value, other.m_value);
    }
}

namespace {

// Highest byte first, so that memcmp() orders the eight bytes as the unsigned number.
void appendBigEndian(QByteArray& out, quint64 v)
{
    for (int shift = 56; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xff));
}

// Maps doubles to unsigned numbers in the same order. Positive ones get the top bit set; negative
// ones have all bits inverted, since their raw bits grow as the value falls. So -1 (BFF0…) becomes
// 400F… and 1 (3FF0…) becomes BFF0…. NaN has no place here: indexKey() handles it beforehand.
quint64 orderedDouble(double d)
{
    if (d == 0)
        d = 0; // -0 and 0 compare equal
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
}

quint64 orderedInteger(qint64 i)
{
    // Flipping the sign bit shifts the range: the lowest qint64 becomes 0, -1 becomes 7FFF… and 0
    // becomes 8000….
    return quint64(i) ^ (quint64(1) << 63);
}

} // namespace

QByteArray indexKey(const Value& typed)
{
    const int order = typeOrder(typed);
    QByteArray out(1, char(order));
    const Value& x = inner(typed);
    switch (order) {
    case BooleanOrder:
        out.append(x.toBool() ? '\1' : '\0');
        break;
    case NumberOrder: {
        // Integers and reals in one order: the nearest double first, then how far
        // the integer lies from it (always 0 for a real), which is exact.
        const Number n = numberOf(typed);
        // NaN gets the byte 0 and nothing more, every other number a 1, which puts NaN first as in
        // compareDoubles().
        if (!n.isInt && std::isnan(n.real)) {
            out.append('\0');
            break;
        }
        out.append('\1');
        if (n.isInt) {
            const double image = double(n.integer);
            appendBigEndian(out, orderedDouble(image));
            // 2^53+1 has the nearest double 2^53 and a distance of 1, so it sorts just after the
            // real 2^53. The subtraction needs 128 bits: the largest qint64 rounds to 2^63, which
            // does not fit in 64, and gives -1.
            appendBigEndian(out, orderedInteger(qint64(__int128(n.integer) - __int128(image))));
        } else {
            appendBigEndian(out, orderedDouble(n.real));
            appendBigEndian(out, orderedInteger(0));
        }
        break;
    }
    case TimestampOrder:
        appendBigEndian(out, orderedInteger(timestampMicros(x)));
        break;
    case StringOrder:
        // Needs no length or terminator, because the text is the last part of the key and a prefix
        // sorts first.
        out.append(x.toString().toUtf8());
        break;
    case BytesOrder:
        out.append(QByteArray::fromBase64(x.toString().toLatin1()));
        break;
    case ReferenceOrder:
        out.append(segmentOrderText(x));
        break;
    // Null is complete with its rank. For the unordered kinds equal keys do not mean equal values;
    // only compare() tells them apart.
    default:
        break;
    }
    return out;
}

bool isNull(const Value& value)
{
    return tipoDel(value) == Tipo::Null;
}

bool isArray(const Value& value)
{
    return tipoDel(value) == Tipo::Elenco;
}

bool isNaN(const Value& value)
{
    return tipoDel(value) == Tipo::Reale && std::isnan(number(inner(value)));
}

ValueList arrayElements(const Value& value)
{
    return inner(value).toMap().value(u"values").toList();
}

// Builds the value without checking the name, so the caller must pass a full and valid one.
Value reference(const QString& name)
{
    return ValueMap{{TypedValue::chiave(Tipo::Riferimento), name}};
}

} // namespace TypedValue
