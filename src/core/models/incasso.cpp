/*
 * Reads and writes collected amounts and decides which of them the user may change. The channel is
 * stored as its label, and one table serves both directions of that conversion. Reading tolerates
 * an unknown label or an unreadable date by falling back to a default, while both writers share
 * one body and differ only in the server time they append.
 */
#include "core/models/incasso.h"

#include "core/models/data_ignota.h"
#include "core/models/map_read.h"

#include <array>

namespace {

struct VoceFonte
{
    FonteIncasso fonte;
    const char16_t* etichetta;
};

// These labels are stored data: if one changes, records holding the old text no longer match and
// read as pos.
constexpr std::array<VoceFonte, 6> kFontiIncasso{{
    {FonteIncasso::sdi, u"SdI"},
    {FonteIncasso::contanti, u"Contanti"},
    {FonteIncasso::pos, u"POS"},
    {FonteIncasso::bonifico, u"Bonifico"},
    {FonteIncasso::corrispettivoVending, u"Corrispettivi Vending Machine"},
    {FonteIncasso::online, u"Pagamenti online"},
}};

// Tries native date values first, then the text forms. An empty result makes fromDoc use
// dataIgnota and clear dataNota, so the record still loads.
std::optional<QDateTime> leggiDataIncasso(const Value* v)
{
    if (!v)
        return std::nullopt;
    if (v->isTimestamp() || v->isDateTime())
        return v->toDateTime();
    if (!v->isString())
        return std::nullopt; // integers included: not a date this record can trust
    const QString t = v->toString().trimmed();
    // A text that parses as a timestamp is converted to local time, so the day seen may differ
    // from the one written in UTC.
    if (const auto ts = RestTimestamp::fromIso(t))
        return ts->toLocalTime();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

ValueMap corpoIncasso(const Incasso& i)
{
    ValueMap m;
    // Room for the fields below plus the one time field that the caller appends.
    m.reserve(8);
    m.append(QStringLiteral("importo"), i.importo);
    m.append(QStringLiteral("fonte"), FonteIncassoX::etichetta(i.fonte));
    m.append(QStringLiteral("data"), RestTimestamp::fromDateTime(i.data));
    m.append(QStringLiteral("descrizione"), MapRead::orNull(i.descrizione));
    m.append(QStringLiteral("numeroFattura"), MapRead::orNull(i.numeroFattura));
    m.append(QStringLiteral("importatoSdi"), i.importatoSdi);
    m.append(QStringLiteral("origine"), MapRead::orNull(i.origine));
    return m;
}

} // namespace

namespace FonteIncassoX {

QString etichetta(FonteIncasso f)
{
    for (const VoceFonte& v : kFontiIncasso) {
        if (v.fonte == f)
            return QString::fromUtf16(v.etichetta);
    }
    // Mirrors the default of daEtichetta, so a value outside the table is written with a label
    // that reads back as pos.
    return QStringLiteral("POS");
}

FonteIncasso daEtichetta(const std::optional<QString>& etichetta)
{
    if (!etichetta)
        return FonteIncasso::pos;
    for (const VoceFonte& v : kFontiIncasso) {
        if (*etichetta == QStringView(v.etichetta))
            return v.fonte;
    }
    return FonteIncasso::pos;
}

} // namespace FonteIncassoX

Incasso Incasso::fromDoc(const QString& id, const ValueMap& m)
{
    Incasso i;
    i.id = id;
    i.fonte = FonteIncassoX::daEtichetta(MapRead::optText(m, u"fonte"));
    const std::optional<QDateTime> data = leggiDataIncasso(m.find(u"data"));
    i.data = data ? *data : dataIgnota();
    i.dataNota = data.has_value();
    i.importo = MapRead::real(m, u"importo", 0);
    i.descrizione = MapRead::optText(m, u"descrizione");
    i.numeroFattura = MapRead::optText(m, u"numeroFattura");
    i.origine = MapRead::optText(m, u"origine");
    i.importatoSdi = MapRead::boolean(m, u"importatoSdi", false);
    // Read only to refuse a record whose VAT split is not made of numbers.
    MapRead::real(m, u"aliquota", 0);
    MapRead::real(m, u"imponibile", 0);
    MapRead::real(m, u"iva", 0);
    return i;
}

ValueMap Incasso::toMap() const
{
    ValueMap m = corpoIncasso(*this);
    m.append(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

ValueMap Incasso::toUpdateMap() const
{
    ValueMap m = corpoIncasso(*this);
    // createdAt is left out, so this map carries no new creation time for an existing record.
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

// The order of the tests matters. A synchronised origin or the vending channel refuses first, so
// "manuale" with corrispettivoVending is still locked. After that "manuale" or "ai" wins over
// importatoSdi. A missing origin equals none of the texts, so importatoSdi alone decides for it.
bool Incasso::modificabile() const
{
    if (origine == u"ondara" || origine == u"corrispettivo_vm")
        return false;
    if (fonte == FonteIncasso::corrispettivoVending)
        return false;
    if (origine == u"manuale" || origine == u"ai")
        return true;
    return !importatoSdi;
}

// Gives 0 for an empty list; negative amounts lower the sum, which is not rounded.
double Incasso::totale(const QList<Incasso>& incassi)
{
    double somma = 0;
    for (const Incasso& i : incassi)
        somma += i.importo;
    return somma;
}
