/*
 * Converts ledger movements between their stored document and the in-memory form, and the origin
 * of a movement to and from text. Reading and writing share two rules: the amount is kept without
 * sign, with the direction in a separate flag, and the origin is stored as a fixed text. Creation
 * and update start from the same base fields, then each adds its own, so an update carries neither
 * the origin nor the references.
 */
#include "core/contabilita/movimento_prima_nota.h"

#include "core/models/data_ignota.h"
#include "core/models/map_read.h"

#include <cmath>

namespace OrigineMovimentoX {

// These texts are the stored form, and daValore compares against them. Changing one would make
// documents saved with the old text read back as manuale.
QString valore(OrigineMovimento o)
{
    switch (o) {
    case OrigineMovimento::manuale:
        return QStringLiteral("manuale");
    case OrigineMovimento::incasso:
        return QStringLiteral("incasso");
    case OrigineMovimento::fatturaEmessa:
        return QStringLiteral("fattura_emessa");
    case OrigineMovimento::fatturaRicevuta:
        return QStringLiteral("fattura_ricevuta");
    case OrigineMovimento::f24:
        return QStringLiteral("f24");
    }
    // Reached when the value is none of the enumerators, for example after a cast from a number.
    return QStringLiteral("manuale");
}

QString etichetta(OrigineMovimento o)
{
    switch (o) {
    case OrigineMovimento::manuale:
        return QStringLiteral("Inserito a mano");
    case OrigineMovimento::incasso:
        return QStringLiteral("Incasso");
    case OrigineMovimento::fatturaEmessa:
        return QStringLiteral("Fattura emessa");
    case OrigineMovimento::fatturaRicevuta:
        return QStringLiteral("Fattura ricevuta");
    case OrigineMovimento::f24:
        return QStringLiteral("F24");
    }
    return QStringLiteral("Inserito a mano");
}

// Reverses valore by trying the origins listed here, so the two can't drift apart in spelling. A
// new enumerator must be added to this list too, or its text reads back as manuale, as unknown and
// empty texts do.
OrigineMovimento daValore(const QString& v)
{
    for (OrigineMovimento o : {OrigineMovimento::manuale, OrigineMovimento::incasso, OrigineMovimento::fatturaEmessa,
                               OrigineMovimento::fatturaRicevuta, OrigineMovimento::f24}) {
        if (valore(o) == v)
            return o;
    }
    return OrigineMovimento::manuale;
}

} // namespace OrigineMovimentoX

namespace {

QString testoMovimentoDi(const ValueMap& m, QStringView key)
{
    const Value v = m.value(key);
    return v.isNull() ? QString() : v.textForm();
}

// A note of nothing but blanks counts as no note, and "  saldo " is kept as "saldo".
std::optional<QString> notaMovimentoScritta(const std::optional<QString>& nota)
{
    if (!nota || nota->trimmed().isEmpty())
        return std::nullopt;
    return nota->trimmed();
}

} // namespace

MovimentoPrimaNota MovimentoPrimaNota::fromDoc(const QString& id, const ValueMap& m)
{
    MovimentoPrimaNota out;
    out.id = id;
    const Value data = m.value(u"data");
    if (data.isTimestamp() || data.isDateTime()) {
        // Day and year are meant in local time: 31 December 23:30 UTC is already 1 January 00:30
        // in Italy, and so belongs to the next year.
        out.data = data.toDateTime().toLocalTime();
    } else if (data.isNull()) {
        // No date is no date: reading it as "now" would put the movement in today's year.
        out.data = dataIgnota();
        out.dataNota = false;
    } else {
        MapRead::fail(u"data", data, "timestamp");
    }
    out.descrizione = testoMovimentoDi(m, u"descrizione");
    // A stored -50 becomes 50; whether money came in or went out is told by entrata alone.
    out.importo = std::fabs(MapRead::real(m, u"importo", 0));
    out.entrata = MapRead::boolean(m, u"entrata", true);
    out.contoId = testoMovimentoDi(m, u"contoId");
    out.origine = OrigineMovimentoX::daValore(testoMovimentoDi(m, u"origine"));
    out.riferimentoId = MapRead::optText(m, u"riferimentoId");
    out.riferimento = MapRead::optText(m, u"riferimento");
    out.nota = MapRead::optText(m, u"nota");
    out.centroCostoId = MapRead::optText(m, u"centroCostoId");
    return out;
}

// The fields that creation and update have in common. A field added here goes into both maps.
ValueMap MovimentoPrimaNota::primiCampi() const
{
    ValueMap m;
    m.insert(QStringLiteral("data"), RestTimestamp::fromDateTime(data));
    m.insert(QStringLiteral("descrizione"), descrizione.trimmed());
    m.insert(QStringLiteral("importo"), std::fabs(importo));
    m.insert(QStringLiteral("entrata"), entrata);
    m.insert(QStringLiteral("contoId"), contoId);
    return m;
}

ValueMap MovimentoPrimaNota::toMap() const
{
    ValueMap m = primiCampi();
    m.insert(QStringLiteral("origine"), OrigineMovimentoX::valore(origine));
    m.insert(QStringLiteral("riferimentoId"), MapRead::orNull(riferimentoId));
    m.insert(QStringLiteral("riferimento"), MapRead::orNull(riferimento));
    m.insert(QStringLiteral("nota"), MapRead::orNull(notaMovimentoScritta(nota)));
    m.insert(QStringLiteral("centroCostoId"), MapRead::orNull(centroCostoId));
    m.insert(QStringLiteral("createdAt"), RestServerTime{});
    return m;
}

// Leaves out origine, both references and createdAt, which toMap sets at creation. The note and
// cost centre keys are inserted even when they have no value, so clearing them is part of the
// update.
ValueMap MovimentoPrimaNota::toUpdateMap() const
{
    ValueMap m = primiCampi();
    m.insert(QStringLiteral("nota"), MapRead::orNull(notaMovimentoScritta(nota)));
    m.insert(QStringLiteral("centroCostoId"), MapRead::orNull(centroCostoId));
    m.insert(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}
