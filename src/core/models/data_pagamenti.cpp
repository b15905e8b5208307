#include "core/models/data_pagamenti.h"

namespace DataPagamenti {

namespace {

std::optional<QDateTime> leggiTestoIsoPagamenti(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto ts = RestTimestamp::fromIso(t))
        return ts->toLocalTime();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d.startOfDay();
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> leggi(const Value* v)
{
    if (!v)
        return std::nullopt;
    switch (v->type()) {
    case Value::Type::Timestamp:
    case Value::Type::DateTime:
        return v->toDateTime();
    case Value::Type::String:
        return leggiTestoIsoPagamenti(v->toString());
    case Value::Type::Int:
        return QDateTime::fromMSecsSinceEpoch(v->toInt()).toLocalTime();
    default:
        return std::nullopt;
    }
}

} // namespace DataPagamenti
