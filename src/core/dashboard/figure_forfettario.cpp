/*
 * Works out the flat-rate dashboard: tax on the revenue so far, tax on the revenue projected to
 * year end, and the texts and assistant context drawn from them. FigureForfettario::calcola runs
 * the tax engine twice, once for each revenue, and the other methods only read what it stored.
 * Separately, the two prossima functions look for the next deadline across this year and the next.
 * The rounding in `intero` is shared with the ordinary and company figures.
 */
#include "core/dashboard/figure_forfettario.h"

#include "core/euro_format.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/fiscale/tax_engine.h"
#include "core/italian_format.h"

#include <algorithm>
#include <cmath>

namespace {

// Takes the first match, not the earliest, so the candidates must already be in date order. A
// deadline with zero days left still counts.
std::optional<Scadenza> primaDa(const QList<Scadenza>& candidate, const QDate& oggi)
{
    for (const Scadenza& s : candidate)
        if (s.giorniMancanti(oggi) >= 0)
            return s;
    return std::nullopt;
}

} // namespace

// Both thresholds are strict and the higher one is tested first. With a limit of 85000, revenue of
// 80000 is "vicino", and so is exactly 85000; only more than that is "superato".
PillolaLimite PillolaLimite::per(double ricavi, double limite)
{
    // The configured limit, written as the pill always wrote the built-in one ("€85.000").
    const QString l = QStringLiteral("€") + ItalianFormat::intero(limite);
    if (ricavi > limite)
        return {Livello::superato, QStringLiteral("Limite ") + l + QStringLiteral(" superato")};
    if (ricavi > 0.85 * limite)
        return {Livello::vicino, QStringLiteral("Vicino al limite ") + l};
    // It speaks of the revenue limit only: beside overdue invoices "all under control" would mislead.
    return {Livello::sottoControllo, QStringLiteral("Sotto il limite ") + l};
}

qint64 intero(double valore)
{
    return std::llround(valore);
}

// The lower bound tames projections in January: 1000 earned on the 1st would become 365000 at
// 1/365, but gives 12500 at 0.08. The upper bound matters on 31 December of a leap year, where
// 366/365 would pass 1.
double frazioneAnno(const QDateTime& ora)
{
    const QDateTime inizio(QDate(ora.date().year(), 1, 1), QTime(0, 0), ora.timeSpec());
    const qint64 giorni = inizio.secsTo(ora) / 86400;
    return std::clamp((giorni + 1) / 365.0, 0.08, 1.0);
}

QString nomeCassa(CassaInps cassa)
{
    switch (cassa) {
    case CassaInps::gestioneSeparata:
        return QStringLiteral("gestioneSeparata");
    case CassaInps::artigiani:
        return QStringLiteral("artigiani");
    case CassaInps::commercianti:
        return QStringLiteral("commercianti");
    case CassaInps::cassaProfessionale:
        return QStringLiteral("cassaProfessionale");
    }
    return QStringLiteral("gestioneSeparata");
}

FigureForfettario FigureForfettario::calcola(const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi,
                                             const QDateTime& ora)
{
    FigureForfettario f;
    const TaxEngine engine(rates);
    f.limite = rates.limiteRicavi;
    f.esito = engine.calcola(calcolo, ricavi);
    f.percentuale = int(intero(f.esito.incidenza * 100));
    // An incidence above 1 means that the dues exceed the revenue, so a percentage to set aside
    // would make no sense.
    f.quotaFissa = f.esito.incidenza > 1;
    f.frazione = frazioneAnno(ora);
    // Needs `frazione` set first; its floor of 0.08 keeps the divisor away from zero. Revenue of
    // 30000 at 0.5 projects to 60000, leaving 30000 in ricaviAttesiResidui.
    f.proiezione = ricavi > 0 ? ricavi / f.frazione : 0;
    f.esitoProiezione = engine.calcola(calcolo, f.proiezione);
    f.oltreLimite = f.proiezione > f.limite;
    f.ricaviAttesiResidui = std::max(f.proiezione - ricavi, 0.0);
    // Capped for the bar: an incidence of 1.4 gives percentuale 140 but a full bar of 1.0, while
    // 0.27 gives 0.27.
    f.quotaAccantonamento = f.quotaFissa ? 1.0 : f.percentuale / 100.0;
    f.pillola = PillolaLimite::per(ricavi, f.limite);
    return f;
}

QString FigureForfettario::accantoni() const
{
    return quotaFissa ? QStringLiteral("quota fissa") : QString::number(percentuale) + QStringLiteral("%");
}

// Both amounts belong to the projection; the tax due on the revenue so far is in `esito` and does
// not appear here.
QString FigureForfettario::testoProiezione() const
{
    return QStringLiteral("A questo ritmo chiudi l'anno con circa ") + euro(proiezione) +
           QStringLiteral(" di ricavi, e ne dovrai versare intorno a ") + euro(esitoProiezione.totale) +
           QStringLiteral(".");
}

QString FigureForfettario::testoOltreLimite() const
{
    return QStringLiteral("Di questo passo superi il limite di ") + euro(limite) +
           QStringLiteral(": oltre quella soglia esci dal forfettario e il conto cambia del tutto.");
}

ValueMap FigureForfettario::contesto(const ProfiloCalcolo& calcolo) const
{
    ValueMap m;
    m.insert(QStringLiteral("regime"), Value(QStringLiteral("forfettario")));
    m.insert(QStringLiteral("coefficiente"), Value(calcolo.coefficiente()));
    m.insert(QStringLiteral("cassaInps"), Value(nomeCassa(calcolo.cassa())));
    m.insert(QStringLiteral("startup5pct"), Value(calcolo.startup()));
    // Amounts go out as whole euros, while the limit keeps its configured value.
    m.insert(QStringLiteral("ricaviAnnoCorrente"), Value(intero(esito.ricavi)));
    m.insert(QStringLiteral("impostaPiuInpsDaVersare"), Value(intero(esito.totale)));
    m.insert(QStringLiteral("percentualeAccantonamento"), Value(qint64(percentuale)));
    m.insert(QStringLiteral("limiteRicavi"), Value(limite));
    return m;
}

std::optional<Scadenza> prossimaForfettario(const EsitoFiscale& esito, CassaInps cassa, const RatesConfig& rates,
                                            const ProfiloCalcolo& calcolo, const QDate& oggi)
{
    const int y = oggi.year();
    // This year's list must come first because primaDa stops at the first match. Next year's list
    // answers once this year's deadlines have passed; both are built from the same estimate.
    return primaDa(ScadenzeBuilder::build(y, calcolo, cassa, rates, esito) +
                       ScadenzeBuilder::build(y + 1, calcolo, cassa, rates, esito),
                   oggi);
}

std::optional<Scadenza> prossimaOrdinario(const EsitoOrdinario& esito, CassaInps cassa, const RatesConfig& rates,
                                          const ProfiloCalcolo& calcolo, const QDate& oggi)
{
    const int y = oggi.year();
    // Relies on the same order of the two lists as prossimaForfettario.
    return primaDa(ScadenzeBuilder::buildOrdinario(y, calcolo, cassa, esito, rates) +
                       ScadenzeBuilder::buildOrdinario(y + 1, calcolo, cassa, esito, rates),
                   oggi);
}
