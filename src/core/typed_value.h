#pragma once

#include "core/value.h"

#include <QLatin1StringView>
#include <QStringView>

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
Tipo tipoDi(std::string_view chiave);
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

} // namespace TypedValue
