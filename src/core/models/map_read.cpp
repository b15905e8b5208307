/*
 * Looks up a key in a stored map and converts the value in the same steps for each typed reader:
 * missing or null gives the fallback or an empty optional, another kind goes to fail(), and what
 * remains is converted. Since fail() throws, the conversion after it runs only on a value of the
 * right kind. firstNonBlank stands apart, taking any kind through its text form.
 */
#include "core/models/map_read.h"

#include "core/models/record_type_error.h"

namespace MapRead {

void fail(QStringView key, const Value& v, const char* expected)
{
    // The three-argument arg() fills all the places in one pass, so a key that itself contains
    // "%2" is not substituted again.
    throw RecordTypeError(QStringLiteral("il valore di '%1' è %2, atteso %3")
                              .arg(key.toString(), Value::typeName(v.type()), QString::fromLatin1(expected)));
}

bool isAbsent(const ValueMap& m, QStringView key)
{
    return isAbsent(m.find(key));
}

// Only a missing or null value takes the fallback; a stored empty string comes back empty.
QString text(const ValueMap& m, QStringView key, const QString& fallback)
{
    const std::optional<QString> t = optText(m, key);
    return t ? *t : fallback;
}

std::optional<QString> optText(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isString())
        fail(key, *v, "string");
    return v->toString();
}

double real(const ValueMap& m, QStringView key, double fallback)
{
    return real(m.find(key), key, fallback);
}

double real(const Value* v, QStringView key, double fallback)
{
    if (!v || v->isNull())
        return fallback;
    if (!v->isNumber())
        fail(key, *v, "number");
    return v->toDouble();
}

qint64 whole(const ValueMap& m, QStringView key, qint64 fallback)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return fallback;
    if (!v->isNumber())
        fail(key, *v, "number");
    return v->toInt();
}

bool boolean(const ValueMap& m, QStringView key, bool fallback)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return fallback;
    if (!v->isBool())
        fail(key, *v, "bool");
    return v->toBool();
}

std::optional<ValueList> list(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isList())
        fail(key, *v, "list");
    return v->toList();
}

std::optional<ValueMap> map(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    if (!v->isMap())
        fail(key, *v, "map");
    return v->toMap();
}

// The order of `keys` is the order of preference; a value of only spaces counts as blank and the
// search moves on.
std::optional<QString> firstNonBlank(const ValueMap& m, std::initializer_list<const char*> keys)
{
    for (const char* k : keys) {
        const Value* v = m.find(QString::fromLatin1(k));
        if (!v || v->isNull())
            continue;
        const QString t = v->textForm().trimmed();
        if (!t.isEmpty())
            return t;
    }
    return std::nullopt;
}

} // namespace MapRead
