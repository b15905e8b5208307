/*
 * Computes a year's flat-rate revenue in two halves: what the collections add, and what the issued
 * entries add when no collection pays them. The three-argument overload only chains the halves, so
 * both ways in give the same figure. Entries are not filtered by year here: the caller passes
 * those of the year it wants.
 */
#include "core/rules/ricavi_forfettario.h"

#include "core/money.h"

#include <cmath>

double ricaviForfettario(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture, int anno)
{
    return ricaviForfettario(IncassiForfettario::di(incassi, anno), emesseForfettario(fatture));
}

IncassiForfettario IncassiForfettario::di(const QList<Incasso>& incassi, int anno)
{
    IncassiForfettario out;
    for (const Incasso& i : incassi) {
        if (!i.dataNota || i.data.toLocalTime().date().year() != anno)
            continue;
        out.somma += i.importo;
        // A collection without a number still adds its money but marks no entry as paid.
        if (i.numeroFattura && !i.numeroFattura->isEmpty())
            out.pagate.insert(i.numeroFattura->toLower());
    }
    return out;
}

QList<EmessaForfettario> emesseForfettario(const QList<FatturaDoc>& fatture)
{
    QList<EmessaForfettario> out;
    for (const FatturaDoc& f : fatture) {
        if (!f.emessa)
            continue;
        const double importo = std::fabs(f.imponibile) > Money::kZeroTolerance ? f.imponibile : f.importo;
        // A credit note subtracts whatever its number: it keeps none.
        out.append({importo, importo < 0 ? QString() : f.numero.value_or(QString()).toLower()});
    }
    return out;
}

double ricaviForfettario(const IncassiForfettario& incassi, const QList<EmessaForfettario>& emesse)
{
    double somma = incassi.somma;
    for (const EmessaForfettario& e : emesse) {
        // With "12/a" collected, a 500 entry "12/A" is skipped; an entry without a number cannot
        // be matched and always adds.
        if (e.importo >= 0 && !e.numero.isEmpty() && incassi.pagate.contains(e.numero))
            continue;
        somma += e.importo;
    }
    return somma;
}
