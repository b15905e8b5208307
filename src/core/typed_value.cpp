#include "core/typed_value.h"

#include <limits>

namespace TypedValue {
namespace {

using namespace Qt::StringLiterals;

constexpr QLatin1StringView kChiavi[] = {"nullValue"_L1,   "booleanValue"_L1,  "integerValue"_L1,
                                         "doubleValue"_L1, "stringValue"_L1,   "timestampValue"_L1,
                                         "arrayValue"_L1,  "mapValue"_L1,      "referenceValue"_L1,
                                         "bytesValue"_L1,  "geoPointValue"_L1, QLatin1StringView()};
static_assert(std::size(kChiavi) == size_t(Tipo::Ignoto) + 1);

bool uguale(std::string_view a, QLatin1StringView b)
{
    return a == std::string_view(b.data(), size_t(b.size()));
}

bool uguale(QStringView a, QLatin1StringView b)
{
    return a == b;
}

// By length first: a reply's decoder asks this for every value it reads.
template <typename Vista> Tipo cerca(Vista k)
{
    const auto se = [&](Tipo t) { return uguale(k, chiave(t)); };
    switch (k.size()) {
    case 8:
        return se(Tipo::Mappa) ? Tipo::Mappa : Tipo::Ignoto;
    case 9:
        return se(Tipo::Null) ? Tipo::Null : Tipo::Ignoto;
    case 10:
        return se(Tipo::Elenco) ? Tipo::Elenco : se(Tipo::Byte) ? Tipo::Byte : Tipo::Ignoto;
    case 11:
        return se(Tipo::Testo) ? Tipo::Testo : se(Tipo::Reale) ? Tipo::Reale : Tipo::Ignoto;
    case 12:
        return se(Tipo::Intero) ? Tipo::Intero : se(Tipo::Booleano) ? Tipo::Booleano : Tipo::Ignoto;
    case 13:
        return se(Tipo::PuntoGeografico) ? Tipo::PuntoGeografico : Tipo::Ignoto;
    case 14:
        return se(Tipo::Istante) ? Tipo::Istante : se(Tipo::Riferimento) ? Tipo::Riferimento : Tipo::Ignoto;
    default:
        return Tipo::Ignoto;
    }
}

template <typename Vista> std::optional<double> nonFinito(Vista s)
{
    if (uguale(s, "NaN"_L1))
        return std::numeric_limits<double>::quiet_NaN();
    if (uguale(s, "Infinity"_L1))
        return std::numeric_limits<double>::infinity();
    if (uguale(s, "-Infinity"_L1))
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace

QLatin1StringView chiave(Tipo tipo)
{
    return kChiavi[size_t(tipo)];
}

Tipo tipoDi(std::string_view chiave)
{
    return cerca(chiave);
}

Tipo tipoDi(QStringView chiave)
{
    return cerca(chiave);
}

Tipo tipoDel(const Value& tipizzato)
{
    const ValueMap& m = tipizzato.toMap();
    return m.isEmpty() ? Tipo::Ignoto : tipoDi(m.at(0).first);
}

const Value& interno(const Value& tipizzato)
{
    static const Value nessuno;
    const ValueMap& m = tipizzato.toMap();
    return m.isEmpty() ? nessuno : m.at(0).second;
}

Tipo tipoPer(Value::Type tipo)
{
    switch (tipo) {
    case Value::Type::Null:
        return Tipo::Null;
    case Value::Type::Bool:
        return Tipo::Booleano;
    case Value::Type::Int:
        return Tipo::Intero;
    case Value::Type::Double:
        return Tipo::Reale;
    case Value::Type::String:
        return Tipo::Testo;
    case Value::Type::Timestamp:
    case Value::Type::DateTime:
        return Tipo::Istante;
    case Value::Type::List:
        return Tipo::Elenco;
    case Value::Type::Map:
        return Tipo::Mappa;
    case Value::Type::ServerTime:
        break;
    }
    return Tipo::Ignoto;
}

std::optional<double> realeNonFinito(std::string_view testo)
{
    return nonFinito(testo);
}

std::optional<double> realeNonFinito(QStringView testo)
{
    return nonFinito(testo);
}

} // namespace TypedValue
