#pragma once

#include "core/istante_locale.h"
#include "core/value.h"

#include <optional>

// The one way the payment side reads a stored date (invoice date, due date,
// payment date, partial payment, instalment): a timestamp in local time, a
// date-time as it is, an ISO 8601 text, an integer of epoch milliseconds.
// Anything else, and a missing value, is unreadable.
namespace DataPagamenti {

std::optional<IstanteLocale> leggi(const Value* v);
// For a timestamp, the instant leggi gives, as epoch milliseconds, without
// reading it further: for dates only compared. None for any other kind.
std::optional<qint64> istante(const Value* v);
inline std::optional<IstanteLocale> leggi(const ValueMap& m, QStringView key)
{
    return leggi(m.find(key));
}

} // namespace DataPagamenti
