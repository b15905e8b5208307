/*
 * Estimates contributions, IRPEF and surcharges; contributions come first because they are
 * deducted from the taxable income, and a loss survives in `reddito` and `netto` while the taxable
 * base stops at zero.
 */
#include "core/fiscale/ordinario_engine.h"

#include "core/fiscale/tax_engine.h"

#include <algorithm>

double OrdinarioEngine::irpefScaglioni(double x)
{
    if (x <= 0)
        return 0;
    // For 60000 the bands give 6440 + 7700 + 4300 = 18440.
    double irpef = 0.23 * std::min(x, 28000.0);
    if (x > 28000)
        irpef += 0.35 * (std::min(x, 50000.0) - 28000);
    if (x > 50000)
        irpef += 0.43 * (x - 50000);
    return irpef;
}

EsitoOrdinario OrdinarioEngine::calcola(const ProfiloCalcolo& profilo, const RatesConfig& rates, double ricavi,
                                        double costi)
{
    EsitoOrdinario e;
    e.reddito = ricavi - costi;
    const double positivo = std::max(e.reddito, 0.0);
    e.inps = TaxEngine::contributiInps(profilo, rates, positivo);
    e.imponibile = std::max(positivo - e.inps, 0.0);
    const double altri = profilo.altriRedditi() > 0 ? profilo.altriRedditi() : 0;
    // Other income fills the lower bands first: with 28000 of it, 10000 of taxable income costs
    // 3500, all at 35%.
    e.irpef = std::max(irpefScaglioni(altri + e.imponibile) - irpefScaglioni(altri), 0.0);
    e.addizionali = aliquotaAddizionali * e.imponibile;
    e.totale = e.irpef + e.addizionali + e.inps;
    e.netto = e.reddito - e.totale;
    e.incidenza = ricavi > 0 ? e.totale / ricavi : 0;
    return e;
}
