#include "localbackend/functions/typed_value_conversions.h"

#include "core/errors.h"
#include "core/typed_value.h"
#include "localbackend/rfc3339.h"

#include <QDateTime>

namespace TypedValue {

Value tipizzato(const Value& v)
{
    const Tipo tipo = TypedValue::tipoPer(v.type());
    switch (tipo) {
    case Tipo::Null:
        return ValueMap{{chiave(tipo), Value()}};
    case Tipo::Booleano:
    case Tipo::Reale:
        return ValueMap{{chiave(tipo), v}};
    case Tipo::Intero:
        return ValueMap{{chiave(tipo), QString::number(v.toInt())}};
    case Tipo::Istante:
        return ValueMap{{chiave(tipo), Rfc3339::format(v.toDateTime().toMSecsSinceEpoch() * 1000)}};
    case Tipo::Elenco: {
        ValueList values;
        for (const Value& e : v.toList()) {
            if (e.isList())
                throw BrivanaError(QStringLiteral("a list cannot hold a list"));
            values.append(tipizzato(e));
        }
        return ValueMap{{chiave(tipo), values.isEmpty() ? ValueMap() : ValueMap{{"values", values}}}};
    }
    case Tipo::Mappa: {
        const ValueMap fields = campi(v.toMap());
        return ValueMap{{chiave(tipo), fields.isEmpty() ? ValueMap() : ValueMap{{"fields", fields}}}};
    }
    default:
        // Texts, and the server-time marker a function has no clock to put in place of.
        return ValueMap{{chiave(Tipo::Testo), v.toString()}};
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
    const Value& v = TypedValue::interno(t);
    switch (TypedValue::tipoDel(t)) {
    case Tipo::Booleano:
        return v.toBool();
    case Tipo::Intero:
        return v.toString().toLongLong();
    case Tipo::Reale:
        return v.isString() ? Value(v.toString().toDouble()) : Value(v.toDouble());
    case Tipo::Istante:
        if (const std::optional<qint64> micros = Rfc3339::parse(v.toString()))
            return QDateTime::fromMSecsSinceEpoch(*micros / 1000, Qt::UTC);
        return Value();
    case Tipo::Elenco: {
        ValueList out;
        for (const Value& e : v.toMap().value(u"values").toList())
            out.append(semplice(e));
        return out;
    }
    case Tipo::Mappa:
        return mappaSemplice(v.toMap().value(u"fields").toMap());
    case Tipo::Null:
        return Value();
    default:
        return v.isString() ? v : Value();
    }
}

ValueMap mappaSemplice(const ValueMap& campi)
{
    ValueMap out;
    for (const auto& [k, v] : campi)
        out.insert(k, semplice(v));
    return out;
}

} // namespace TypedValue
