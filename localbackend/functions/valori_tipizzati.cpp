#include "localbackend/functions/valori_tipizzati.h"

#include "core/errors.h"
#include "localbackend/rfc3339.h"

#include <QDateTime>

namespace ValoriTipizzati {

Value tipizzato(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return ValueMap{{"nullValue", Value()}};
    case Value::Type::Bool:
        return ValueMap{{"booleanValue", v}};
    case Value::Type::Int:
        return ValueMap{{"integerValue", QString::number(v.toInt())}};
    case Value::Type::Double:
        return ValueMap{{"doubleValue", v}};
    case Value::Type::Timestamp:
    case Value::Type::DateTime:
        return ValueMap{{"timestampValue", Rfc3339::format(v.toDateTime().toMSecsSinceEpoch() * 1000)}};
    case Value::Type::List: {
        ValueList values;
        for (const Value& e : v.toList()) {
            if (e.isList())
                throw BrivanaError(QStringLiteral("a list cannot hold a list"));
            values.append(tipizzato(e));
        }
        return ValueMap{{"arrayValue", values.isEmpty() ? ValueMap() : ValueMap{{"values", values}}}};
    }
    case Value::Type::Map: {
        const ValueMap fields = campi(v.toMap());
        return ValueMap{{"mapValue", fields.isEmpty() ? ValueMap() : ValueMap{{"fields", fields}}}};
    }
    default:
        return ValueMap{{"stringValue", v.toString()}};
    }
}

ValueMap campi(const ValueMap& semplice)
{
    ValueMap fields;
    for (const auto& [k, v] : semplice)
        fields.insert(k, tipizzato(v));
    return fields;
}

Value semplice(const Value& t)
{
    const ValueMap m = t.toMap();
    if (m.isEmpty())
        return Value();
    const auto& [tipo, v] = *m.begin();
    if (tipo == u"booleanValue")
        return v.toBool();
    if (tipo == u"integerValue")
        return v.toString().toLongLong();
    if (tipo == u"doubleValue")
        return v.isString() ? Value(v.toString().toDouble()) : Value(v.toDouble());
    if (tipo == u"timestampValue") {
        if (const std::optional<qint64> micros = Rfc3339::parse(v.toString()))
            return QDateTime::fromMSecsSinceEpoch(*micros / 1000, Qt::UTC);
        return Value();
    }
    if (tipo == u"arrayValue") {
        ValueList out;
        for (const Value& e : v.toMap().value(u"values").toList())
            out.append(semplice(e));
        return out;
    }
    if (tipo == u"mapValue")
        return mappaSemplice(v.toMap().value(u"fields").toMap());
    if (tipo == u"nullValue")
        return Value();
    return v.isString() ? v : Value();
}

ValueMap mappaSemplice(const ValueMap& campi)
{
    ValueMap out;
    for (const auto& [k, v] : campi)
        out.insert(k, semplice(v));
    return out;
}

} // namespace ValoriTipizzati
