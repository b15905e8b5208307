/*
 * Reads and writes F24 payments and works out whether one is overdue. An unreadable date does not
 * reject the record: it takes the epoch placeholder and clears dataNota, which the overdue check
 * consults. Day comparisons go through one helper, so they all use the local calendar.
 */
#include "core/models/f24_pagamento.h"

#include "core/models/data_ignota.h"

namespace {

// Accepts timestamps, date-times and ISO texts; a number counts as unreadable.
std::optional<QDateTime> leggiDataF24(const Value* v)
{
    if (!v)
        return std::nullopt;
    if (v->isTimestamp() || v->isDateTime())
        return v->toDateTime();
    if (!v->isString())
        return std::nullopt;
    const QString t = v->toString().trimmed();
    if (const auto ts = RestTimestamp::fromIso(t))
        return ts->toLocalTime();
    const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    return dt.isValid() ? std::optional<QDateTime>(dt) : std::nullopt;
}

// Converting before taking the day matters near midnight: 22:30 UTC on 15 June is already 16 June
// in Italy.
QDate giornoF24(const QDateTime& dt)
{
    return dt.toLocalTime().date();
}

} // namespace

QDateTime F24Pagamento::dataIgnota()
{
    // The leading :: selects the free function; without it the method would call itself.
    return ::dataIgnota();
}

F24Pagamento F24Pagamento::fromDoc(const QString& id, const ValueMap& m)
{
    F24Pagamento f;
    f.id = id;
    const std::optional<QDateTime> data = leggiDataF24(m.find(u"data"));
    f.data = data ? *data : dataIgnota();
    f.dataNota = data.has_value();
    f.totale = m.value(u"totale").toDouble(0);
    // Entries that are not maps are skipped, so one bad row does not lose the payment.
    for (const Value& v : m.value(u"tributi").toList()) {
        if (v.isMap())
            f.tributi.append(TributoF24::fromMap(v.toMap()));
    }
    const Value pagato = m.value(u"pagato");
    // Only an explicit false means unpaid; a missing pagato or one of another type counts as paid.
    f.pagato = !(pagato.isBool() && !pagato.toBool());
    const Value file = m.value(u"filePath");
    if (file.isString())
        f.filePath = file.toString();
    return f;
}

ValueMap F24Pagamento::toMap() const
{
    ValueMap m;
    // Six keys are always written, and filePath makes the seventh when set.
    m.reserve(7);
    const RestTimestamp quando = RestTimestamp::fromDateTime(data);
    m.append(QStringLiteral("data"), quando);
    m.append(QStringLiteral("totale"), totale);
    ValueList righe;
    righe.reserve(tributi.size());
    for (const TributoF24& t : tributi)
        righe.append(t.toMap());
    m.append(QStringLiteral("tributi"), std::move(righe));
    m.append(QStringLiteral("pagato"), pagato);
    if (filePath)
        m.append(QStringLiteral("filePath"), *filePath);
    // While unpaid, scadenza repeats data. Once paid it is an explicit null, unlike filePath,
    // which is left out when unset.
    m.append(QStringLiteral("scadenza"), pagato ? Value() : Value(quando));
    m.append(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

QString F24Pagamento::descrizione() const
{
    if (tributi.isEmpty())
        return QStringLiteral("F24");
    QStringList codici;
    for (const TributoF24& t : tributi) {
        if (!t.codice.isEmpty())
            codici << t.codice;
    }
    return codici.join(QStringLiteral(" · "));
}

bool F24Pagamento::scadutoAl(const QDate& oggi) const
{
    // The comparison is strict, so a payment due today is not yet overdue. Without the dataNota
    // test, a placeholder date would count as due in 1970.
    return !pagato && dataNota && giornoF24(data) < oggi;
}

qint64 F24Pagamento::giorniAllaScadenza(const QDate& oggi) const
{
    // Due on the 16th and asked on the 10th gives 6; past dates give negative numbers. Check
    // dataNota first, since a placeholder date counts back to 1970.
    return oggi.daysTo(giornoF24(data));
}
