/*
 * Turns rows of three collections into one common shape, so that invoices, receipts and manual
 * movements can be classified alike. The factories share comuneVoce for id, date, amount and cost
 * centre, then add their own description, counterpart and supplier key. The key is worked out by
 * ProposteCentri from the texts read here, so those are read before it. Only the receipt factory
 * can refuse a row.
 */
#include "core/contabilita/voce_da_classificare.h"

#include "core/contabilita/proposte_centri.h"
#include "core/models/data_ignota.h"
#include "core/models/map_read.h"

#include <cmath>

namespace TipoVoceX {

QString etichetta(TipoVoce t)
{
    switch (t) {
    case TipoVoce::fatturaPassiva:
        return QStringLiteral("Fattura ricevuta");
    case TipoVoce::incasso:
        return QStringLiteral("Incasso");
    case TipoVoce::movimentoManuale:
        return QStringLiteral("Movimento");
    }
    // Reached only by a value outside the enumerators; leaving out a default case lets the
    // compiler warn when a new kind is not handled.
    return {};
}

QString collezione(TipoVoce t)
{
    switch (t) {
    case TipoVoce::fatturaPassiva:
        return QStringLiteral("fatture");
    case TipoVoce::incasso:
        return QStringLiteral("incassi");
    case TipoVoce::movimentoManuale:
        return QStringLiteral("prima_nota");
    }
    return {};
}

} // namespace TipoVoceX

namespace {

// A value of another type, such as a date written as text, counts as no date. The conversion to
// local time decides the day and year: 23:30 UTC on 31 December is already 1 January in Italy.
std::optional<QDateTime> dataVoceDi(const ValueMap& m, QStringView key)
{
    const Value v = m.value(key);
    if (v.isTimestamp() || v.isDateTime())
        return v.toDateTime().toLocalTime();
    return std::nullopt;
}

// Only a null value gives `mancante`; the rest goes through textForm, so a field need not be
// stored as text.
QString testoVoceDi(const ValueMap& m, QStringView key, const QString& mancante)
{
    const Value v = m.value(key);
    return v.isNull() ? mancante : v.textForm();
}

// What every kind reads the same way.
VoceDaClassificare comuneVoce(const ValueMap& r, TipoVoce tipo)
{
    VoceDaClassificare v;
    v.id = r.value(u"id").toString();
    v.tipo = tipo;
    // A document without a date stays dateless instead of landing in today's year.
    v.data = dataVoceDi(r, u"data").value_or(dataIgnota());
    const double importo = MapRead::real(r, u"importo", 0);
    // The sign moves into `negativo`: a stored -50 becomes importo 50 with negativo true, so
    // whoever sums importo must look at the flag too.
    v.importo = std::fabs(importo);
    v.negativo = importo < 0;
    v.centroCostoId = MapRead::optText(r, u"centroCostoId");
    v.createdAt = dataVoceDi(r, u"createdAt");
    return v;
}

} // namespace

VoceDaClassificare VoceDaClassificare::daFatturaPassiva(const ValueMap& r)
{
    VoceDaClassificare v = comuneVoce(r, TipoVoce::fatturaPassiva);
    v.controparte = testoVoceDi(r, u"controparteNome", QStringLiteral("Fornitore"));
    const Value piva = r.value(u"contropartePiva");
    // A null VAT number is passed as nullopt rather than as a text, which leaves the name as the
    // only thing to build the key from.
    v.chiaveFornitore = ProposteCentri::chiaveFornitore(piva.isNull() ? std::nullopt : std::optional(piva.textForm()),
                                                        v.controparte);
    const Value numero = r.value(u"numero");
    v.descrizione = numero.isNull() ? QStringLiteral("Fattura ricevuta")
                                    : QStringLiteral("Fattura n. ") + numero.textForm();
    v.pagata = r.value(u"pagata").toBool(false);
    return v;
}

std::optional<VoceDaClassificare> VoceDaClassificare::daIncasso(const ValueMap& r)
{
    // The origin matters only for rows flagged as imported; with the flag set, a missing origin
    // reads as empty and the row is dropped as well.
    if (r.value(u"importatoSdi").toBool(false)) {
        const QString origine = testoVoceDi(r, u"origine", QString());
        if (origine != u"manuale" && origine != u"ai")
            return std::nullopt;
    }
    VoceDaClassificare v = comuneVoce(r, TipoVoce::incasso);
    const QString descrizione = testoVoceDi(r, u"descrizione", QString()).trimmed();
    // A blank description gives "Incasso " plus the source, and the trim removes the trailing
    // space when there is no source either.
    v.descrizione = descrizione.isEmpty()
                        ? QString(QStringLiteral("Incasso ") + testoVoceDi(r, u"fonte", QString())).trimmed()
                        : descrizione;
    v.controparte = v.descrizione;
    // Takes the description as stored, not v.descrizione, so the made-up "Incasso ..." label never
    // reaches the key.
    v.chiaveFornitore = ProposteCentri::chiaveFornitore(std::nullopt, descrizione);
    return v;
}

VoceDaClassificare VoceDaClassificare::daMovimento(const ValueMap& r)
{
    VoceDaClassificare v = comuneVoce(r, TipoVoce::movimentoManuale);
    v.descrizione = testoVoceDi(r, u"descrizione", QStringLiteral("Movimento"));
    v.controparte = v.descrizione;
    v.chiaveFornitore = ProposteCentri::chiaveFornitore(std::nullopt, v.descrizione);
    // A movement without the field counts as money in, unlike the struct's own default of false.
    v.entrata = r.value(u"entrata").toBool(true);
    return v;
}
