/*
 * Reads a stored date according to the type of its value; texts go to a parser that tries three
 * forms in turn. An unreadable value ends as nullopt, not as a substitute date, so the caller
 * decides what to do.
 */
#include "core/models/data_pagamenti.h"

namespace DataPagamenti {

namespace {

std::optional<IstanteLocale> leggiTestoIsoPagamenti(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto ts = RestTimestamp::fromIso(t))
        return IstanteLocale::locale(ts->toMsecsSinceEpoch());
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return IstanteLocale(dt);
    const QDate d = QDate::fromString(t, Qt::ISODate);
    // startOfDay gives the first valid moment of the day, which matters where a clock change skips
    // midnight.
    if (d.isValid())
        return IstanteLocale(d.startOfDay());
    return std::nullopt;
}

} // namespace

std::optional<qint64> istante(const Value* v)
{
    if (!v || !v->isTimestamp())
        return std::nullopt;
    return v->toTimestamp()->toMsecsSinceEpoch();
}

std::optional<IstanteLocale> leggi(const Value* v)
{
    if (!v)
        return std::nullopt;
    switch (v->type()) {
    case Value::Type::Timestamp:
        // The dereference holds because istante is empty only for a null pointer or another type,
        // both already excluded here.
        return IstanteLocale::locale(*istante(v));
    case Value::Type::DateTime:
        return IstanteLocale(v->toDateTime());
    case Value::Type::String:
        return leggiTestoIsoPagamenti(v->toString());
    case Value::Type::Int:
        return IstanteLocale::locale(v->toInt());
    default:
        return std::nullopt;
    }
}

} // namespace DataPagamenti
