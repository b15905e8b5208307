#include "core/models/data_pagamenti.h"

#include <QList>
#include <QTimeZone>

#include <limits>

namespace DataPagamenti {

namespace {

// Qt's local time asks the C library, which looks at the zone file again on
// every call, and again on every comparison: too slow for a year of invoices.
// A date-time at the instant's local offset has the same instant and wall
// clock; the offsets are kept per span between two changes of the zone.
struct TrattoZonaPagamenti
{
    qint64 da;
    qint64 a; // excluded
    int offset;
};

int offsetLocalePagamenti(qint64 ms)
{
    static const QTimeZone zona = QTimeZone::systemTimeZone();
    thread_local QList<TrattoZonaPagamenti> tratti;
    for (const TrattoZonaPagamenti& t : std::as_const(tratti)) {
        if (ms >= t.da && ms < t.a)
            return t.offset;
    }
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (!zona.isValid())
        return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().offsetFromUtc();
    const int offset = zona.offsetFromUtc(utc);
    const QTimeZone::OffsetData prossimo = zona.nextTransition(utc);
    const qint64 fine = prossimo.atUtc.isValid() ? prossimo.atUtc.toMSecsSinceEpoch()
                                                 : std::numeric_limits<qint64>::max();
    // With no change before it, the offset has held since ever: a zone without
    // changes (UTC) is then one span. Only where the zone's changes are known.
    const bool sempre = zona.hasTransitions() && !zona.previousTransition(utc).atUtc.isValid();
    const qint64 inizio = sempre ? std::numeric_limits<qint64>::min() : ms;
    if (tratti.size() >= 64)
        tratti.clear();
    tratti.append({inizio, fine, offset});
    return offset;
}

QDateTime localeDaMsPagamenti(qint64 ms)
{
    const int offset = offsetLocalePagamenti(ms);
    if (offset == 0) {
        // The same date-time fromMSecsSinceEpoch makes, set on a copy: a third cheaper.
        static const QDateTime kUtc = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        QDateTime out = kUtc;
        out.setMSecsSinceEpoch(ms);
        return out;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

std::optional<QDateTime> leggiTestoIsoPagamenti(const QString& testo)
{
    const QString t = testo.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (const auto ts = RestTimestamp::fromIso(t))
        return localeDaMsPagamenti(ts->toMsecsSinceEpoch());
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid())
        return dt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d.startOfDay();
    return std::nullopt;
}

} // namespace

std::optional<qint64> istante(const Value* v)
{
    if (!v || !v->isTimestamp())
        return std::nullopt;
    return v->toTimestamp()->toMsecsSinceEpoch();
}

std::optional<QDateTime> leggi(const Value* v)
{
    if (!v)
        return std::nullopt;
    switch (v->type()) {
    case Value::Type::Timestamp:
        return localeDaMsPagamenti(*istante(v));
    case Value::Type::DateTime:
        return v->toDateTime();
    case Value::Type::String:
        return leggiTestoIsoPagamenti(v->toString());
    case Value::Type::Int:
        return localeDaMsPagamenti(v->toInt());
    default:
        return std::nullopt;
    }
}

} // namespace DataPagamenti
