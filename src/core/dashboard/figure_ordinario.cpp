/*
 * Prepares the estimates of the ordinary and company dashboards from revenue and costs. In both
 * structs `calcola` asks the matching engine for the outcome and keeps its incidence as a whole
 * percentage; `didascalia` and `contesto` then only format what was stored. The ordinary estimate
 * depends on the profile and the rates, the company one on the two amounts alone.
 */
#include "core/dashboard/figure_ordinario.h"

#include "core/dashboard/figure_forfettario.h"
#include "core/euro_format.h"
#include "core/fiscale/ordinario_engine.h"
#include "core/fiscale/societa_engine.h"

FigureOrdinario FigureOrdinario::calcola(const ProfiloCalcolo& calcolo, const RatesConfig& rates, double ricavi,
                                         double costi)
{
    FigureOrdinario f;
    // Kept beside the outcome because `contesto` reports them from here; FigureSocieta reads its
    // own from `esito`.
    f.ricavi = ricavi;
    f.costi = costi;
    f.esito = OrdinarioEngine::calcola(calcolo, rates, ricavi, costi);
    // Rounded before the cast, which alone would cut the decimals: an incidence of 0.278 gives 28,
    // not 27.
    f.percentuale = int(intero(f.esito.incidenza * 100));
    return f;
}

QString FigureOrdinario::didascalia() const
{
    return QStringLiteral("su un reddito di ") + euro(esito.reddito) + QStringLiteral(" (") +
           QString::number(percentuale) + QStringLiteral("% dei ricavi)");
}

// Amounts are rounded to whole euros one by one, so the rounded income may differ by a euro from
// rounded revenue less rounded costs.
ValueMap FigureOrdinario::contesto() const
{
    ValueMap m;
    m.insert(QStringLiteral("regime"), Value(QStringLiteral("ordinario")));
    m.insert(QStringLiteral("ricavi"), Value(intero(ricavi)));
    m.insert(QStringLiteral("costi"), Value(intero(costi)));
    m.insert(QStringLiteral("reddito"), Value(intero(esito.reddito)));
    m.insert(QStringLiteral("irpef"), Value(intero(esito.irpef)));
    m.insert(QStringLiteral("inps"), Value(intero(esito.inps)));
    return m;
}

FigureSocieta FigureSocieta::calcola(double ricavi, double costi)
{
    FigureSocieta f;
    f.esito = SocietaEngine::calcola(ricavi, costi);
    f.percentuale = int(intero(f.esito.incidenza * 100));
    return f;
}

QString FigureSocieta::didascalia() const
{
    return QStringLiteral("su un utile di ") + euro(esito.utileAnteImposte) + QStringLiteral(" (") +
           QString::number(percentuale) + QStringLiteral("% dei ricavi)");
}

ValueMap FigureSocieta::contesto(const std::optional<QString>& forma) const
{
    ValueMap m;
    m.insert(QStringLiteral("regime"), Value(QStringLiteral("societa")));
    // Without a legal form the key is still written, with a null value, so the set of keys does
    // not change.
    m.insert(QStringLiteral("forma"), forma ? Value(*forma) : Value(nullptr));
    m.insert(QStringLiteral("ricavi"), Value(intero(esito.ricavi)));
    m.insert(QStringLiteral("costi"), Value(intero(esito.costi)));
    m.insert(QStringLiteral("utile"), Value(intero(esito.utileAnteImposte)));
    m.insert(QStringLiteral("ires"), Value(intero(esito.ires)));
    m.insert(QStringLiteral("irap"), Value(intero(esito.irap)));
    return m;
}

QString FigureSocieta::titolo(const std::optional<QString>& ragioneSociale)
{
    // The trim serves only the test: a name made of spaces gives the fallback, while a real one is
    // returned exactly as stored.
    return ragioneSociale && !ragioneSociale->trimmed().isEmpty() ? *ragioneSociale : QStringLiteral("La tua società");
}

QString FigureSocieta::sottotitolo(const std::optional<QString>& forma)
{
    return (forma && !forma->isEmpty() ? *forma : QStringLiteral("Società")) + QStringLiteral(" · stima IRES + IRAP");
}
