/*
 * Adds up receipts and invoices into the totals of a period and derives the VAT position from
 * them. The label and the amount shown for VAT both follow the sign of the same balance, so they
 * cannot disagree. No method selects a year: the sums cover whatever the lists hold.
 */
#include "core/riepilogo_incassi.h"

#include "core/money.h"

#include <QSet>

#include <cmath>

RiepilogoIncassi RiepilogoIncassi::calcola(const QList<Incasso>& incassi, const QList<FatturaDoc>& fatture)
{
    RiepilogoIncassi r;
    for (const Incasso& i : incassi)
        if (i.fonte == FonteIncasso::corrispettivoVending)
            r.corrispettivi += i.importo;
    for (const FatturaDoc& f : fatture) {
        if (f.emessa) {
            r.fattureInviate += f.importo;
            r.ivaDebito += f.iva;
        } else {
            r.fattureRicevute += f.importo;
            r.ivaCredito += f.iva;
        }
    }
    return r;
}

QString RiepilogoIncassi::etichettaIva() const
{
    return ivaACredito() ? QStringLiteral("IVA a credito") : QStringLiteral("IVA da versare");
}

double RiepilogoIncassi::valoreIva() const
{
    // The label carries the direction, so the amount is never negative: 100 of debit against 150
    // of credit shows 50 as "IVA a credito".
    return ivaACredito() ? -saldoIva() : saldoIva();
}

QList<Incasso> RiepilogoIncassi::diFonte(const QList<Incasso>& incassi, FonteIncasso fonte)
{
    QList<Incasso> out;
    for (const Incasso& i : incassi)
        if (i.fonte == fonte)
            out.append(i);
    return out;
}

QList<FatturaDoc> RiepilogoIncassi::diLato(const QList<FatturaDoc>& fatture, bool emesse)
{
    QList<FatturaDoc> out;
    for (const FatturaDoc& f : fatture)
        if (f.emessa == emesse)
            out.append(f);
    return out;
}

double RiepilogoIncassi::totale(const QList<FatturaDoc>& fatture)
{
    return Money::sommaImporti(fatture);
}

double RiepilogoIncassi::inviateNette(const QList<ScadenzaFattura>& emesse, const QList<FatturaDoc>& registro)
{
    // Year, credit or not, and number: the register's negative amounts are its credit notes.
    const auto chiave = [](int anno, bool nota, const std::optional<QString>& numero) -> QString {
        // The year keeps number 1 of two years apart, and the type keeps a credit note from hiding
        // the invoice with the same number.
        return QString::number(anno) + (nota ? u"/TD04/" : u"/TD01/") + numero.value_or(QString()).trimmed();
    };
    double t = 0;
    QSet<QString> registrate;
    for (const FatturaDoc& f : registro) {
        if (!f.emessa)
            continue;
        t += f.importo;
        // An entry without a number is summed but leaves no key; a blank key would drop every
        // unnumbered invoice of its year and type.
        if (f.numero && !f.numero->trimmed().isEmpty())
            registrate.insert(chiave(f.data.date().year(), f.importo < 0, f.numero));
    }
    for (const ScadenzaFattura& f : emesse) {
        if (registrate.contains(chiave(f.data.date().year(), f.isNotaCredito(), f.numero())))
            continue;
        // The absolute value makes a credit note subtract whichever sign its total has: 100 and
        // -100 both take off 100.
        t += f.isNotaCredito() ? -std::abs(f.totale) : f.totale;
    }
    return t;
}
