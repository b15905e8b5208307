#pragma once

#include "core/value.h"

#include <QLatin1StringView>
#include <QStringView>

#include <iterator>
#include <optional>
#include <string_view>

// What Firestore's typed-value JSON ({"integerValue":"5"}, {"mapValue":{"fields":…}}, …)
// means alike to the client, the local store and the store's functions: the kinds
// and their keys, the kind a plain value travels as, the texts of non-finite reals.
// How each of them writes, reads or checks a value stays with it.
namespace TypedValue {

// In the order a reader lets decide when one value holds the keys of several kinds.
enum class Tipo : quint8 {
    Null,
    Booleano,
    Intero,
    Reale,
    Testo,
    Istante,
    Elenco,
    Mappa,
    Riferimento,
    Byte,
    PuntoGeografico,
    Ignoto
};

// "nullValue", "integerValue", …; empty for Ignoto.
QLatin1StringView chiave(Tipo tipo);
// Ignoto for any text that is not exactly one of the keys.
inline Tipo tipoDi(std::string_view chiave);
Tipo tipoDi(QStringView chiave);

// A typed value held as a plain map: the kind of its first key, and what that key holds
// (Ignoto and null for anything else).
Tipo tipoDel(const Value& tipizzato);
const Value& interno(const Value& tipizzato);

// The kind a plain value travels as; Ignoto for the server-time marker, which is
// no value of its own: each writer decides what stands in its place.
Tipo tipoPer(Value::Type tipo);

// A real JSON numbers cannot hold travels as "NaN", "Infinity" or "-Infinity".
std::optional<double> realeNonFinito(std::string_view testo);
std::optional<double> realeNonFinito(QStringView testo);

namespace dettaglio {
inline constexpr std::string_view kChiavi[] = {"nullValue",      "booleanValue",   "integerValue",  "doubleValue",
                                               "stringValue",    "timestampValue", "arrayValue",    "mapValue",
                                               "referenceValue", "bytesValue",     "geoPointValue", ""};
static_assert(std::size(kChiavi) == size_t(Tipo::Ignoto) + 1);
} // namespace dettaglio

// Inline: a reply's decoder asks this for every value it reads. By length
// first, then the whole key against the one or two of that length.
inline Tipo tipoDi(std::string_view k)
{
    const auto se = [&](Tipo t) { return k == dettaglio::kChiavi[size_t(t)]; };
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

} // namespace TypedValue
