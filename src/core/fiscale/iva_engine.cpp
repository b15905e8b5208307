/*
 * Sorts VAT movements into twelve monthly buckets for the requested year and twelve for the year
 * before, then settles the first set by month or by quarter. Each settlement hands its unused
 * credit to the next one, so periods must be worked through in calendar order. The earlier year is
 * settled the same way only to derive the December advance from its last period.
 */
#include "core/fiscale/iva_engine.h"

#include "core/fiscale/giorni_fiscali.h"

#include <array>

namespace {

constexpr std::array<const char16_t*, 12> kMesiIva{u"Gennaio",   u"Febbraio", u"Marzo",    u"Aprile",
                                                   u"Maggio",    u"Giugno",   u"Luglio",   u"Agosto",
                                                   u"Settembre", u"Ottobre",  u"Novembre", u"Dicembre"};

// Debit minus credit minus what is carried in: either something to pay or a credit to carry on.
void saldaPeriodo(PeriodoIva& p, double riporto)
{
    // With debit 1000, credit 1200 and 100 carried in, the balance is -300: nothing to pay and 300
    // left to carry. At most one of the two results is above zero.
    p.creditoPrecedente = riporto;
    const double saldo = p.ivaDebito - p.ivaCredito - riporto;
    p.daVersare = saldo > 0 ? saldo : 0;
    p.creditoResiduo = saldo > 0 ? 0 : -saldo;
}

} // namespace

QList<PeriodoIva> IvaEngine::calcola(int anno, const QList<MovIva>& movimenti,
                                     std::optional<PeriodicitaIva> periodicita, bool trimestralePerOpzione)
{
    Anno corrente{};
    Anno prima{};
    for (const MovIva& m : movimenti) {
        const QDate d = GiorniFiscali::dataLocale(m.data);
        Anno* dove = d.year() == anno ? &corrente : d.year() + 1 == anno ? &prima : nullptr;
        if (!dove)
            continue;
        Mese& mese = (*dove)[d.month() - 1];
        mese.movimenti = true;
        (m.emessa ? mese.debito : mese.credito) += m.iva;
    }
    const bool perMese = periodicita == PeriodicitaIva::mensile;
    // The advance is appended after the settlements although it falls due before the year's last
    // one, so the list is not in date order.
    QList<PeriodoIva> periodi = perMese ? mensile(corrente, anno) : trimestrale(corrente, anno, trimestralePerOpzione);
    if (const auto acconto = accontoStorico(prima, anno, perMese))
        periodi.append(*acconto);
    return periodi;
}

QList<PeriodoIva> IvaEngine::mensile(const Anno& mesi, int anno)
{
    QList<PeriodoIva> periodi;
    double riporto = 0;
    for (int m = 1; m <= 12; ++m) {
        const Mese& mese = mesi[m - 1];
        // A month without movements produces no period, and `riporto` passes over it unchanged to
        // the next month that has some.
        if (!mese.movimenti)
            continue;
        PeriodoIva p;
        p.etichetta = QString::fromUtf16(kMesiIva[m - 1]) + u' ' + QString::number(anno);
        p.ivaDebito = mese.debito;
        p.ivaCredito = mese.credito;
        saldaPeriodo(p, riporto);
        // July is settled on 20 August, December in January of the next year.
        const QDate pagamento = m == 12 ? QDate(anno + 1, 1, 16) : QDate(anno, m + 1, m + 1 == 8 ? 20 : 16);
        p.scadenza = GiorniFiscali::slitta(pagamento);
        riporto = p.creditoResiduo;
        periodi.append(p);
    }
    return periodi;
}

QList<PeriodoIva> IvaEngine::trimestrale(const Anno& mesi, int anno, bool perOpzione)
{
    QList<PeriodoIva> periodi;
    double riporto = 0;
    for (int t = 1; t <= 4; ++t) {
        PeriodoIva p;
        bool movimenti = false;
        for (int m = (t - 1) * 3; m < t * 3; ++m) {
            movimenti = movimenti || mesi[m].movimenti;
            p.ivaDebito += mesi[m].debito;
            p.ivaCredito += mesi[m].credito;
        }
        if (!movimenti)
            continue;
        saldaPeriodo(p, riporto);
        p.saldoAnnuale = t == 4;
        // Interest stays out of `daVersare`: 1000 to pay gives 10 here, and neither the carried
        // credit nor the advance is affected by it. The fourth quarter bears none.
        p.interessi = perOpzione && t < 4 && p.daVersare > 0 ? 0.01 * p.daVersare : 0;
        p.etichetta = QString::number(t) + QStringLiteral("° trimestre ") + QString::number(anno);
        p.scadenza = scadenzaTrimestrale(anno, t);
        riporto = p.creditoResiduo;
        periodi.append(p);
    }
    return periodi;
}

QDate IvaEngine::scadenzaTrimestrale(int anno, int trimestre)
{
    switch (trimestre) {
    case 1:
        return GiorniFiscali::slitta(QDate(anno, 5, 16));
    case 2:
        return GiorniFiscali::slitta(QDate(anno, 8, 20));
    case 3:
        return GiorniFiscali::slitta(QDate(anno, 11, 16));
    default:
        return GiorniFiscali::slitta(QDate(anno + 1, 3, 16));
    }
}

std::optional<PeriodoIva> IvaEngine::accontoStorico(const Anno& mesiPrima, int anno, bool perMese)
{
    // The `false` has no effect on the result, because the option only changes `interessi` and the
    // advance reads `daVersare`.
    const QList<PeriodoIva> prima = perMese ? mensile(mesiPrima, anno - 1) : trimestrale(mesiPrima, anno - 1, false);
    if (prima.isEmpty())
        return std::nullopt;
    // The last period is the last one that had movements. If it paid 1000 the advance is 880; if
    // it paid 117 the result is 102.96, under the threshold, and no advance is made. A period
    // closed in credit gives 0 and is dropped too.
    const double acconto = 0.88 * prima.last().daVersare;
    if (acconto < sogliaAcconto)
        return std::nullopt;
    PeriodoIva p;
    p.etichetta = QStringLiteral("Acconto IVA ") + QString::number(anno);
    p.scadenza = GiorniFiscali::slitta(QDate(anno, 12, 27));
    p.daVersare = acconto;
    p.acconto = true;
    return p;
}
