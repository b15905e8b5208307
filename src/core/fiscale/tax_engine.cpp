/*
 * Computes contributions first and tax second, because the contributions are deducted from the
 * taxable income. The static rules take the rates as an argument, so other regimes can use them
 * without an engine; calcola applies them with the rates it holds.
 */
#include "core/fiscale/tax_engine.h"

#include "core/rules/contributo_cassa.h"

#include <algorithm>

namespace {

// Only the slice above the minimum pays a percentage. With a minimum of 18000, a threshold of
// 55000 and rates of 24% and 25%, an income of 60000 pays 37000 * 0.24 + 5000 * 0.25 = 10130 on
// top of the fixed amount.
double artigianiCommercianti(const ProfiloCalcolo& profilo, const RatesConfig& r, double x)
{
    const bool art = profilo.cassa() == CassaInps::artigiani;
    const double fisso = art ? r.artFisso : r.comFisso;
    const double a1 = art ? r.artA1 : r.comA1;
    const double a2 = art ? r.artA2 : r.comA2;
    double variabile = 0;
    if (x > r.minimale) {
        variabile = (std::min(x, r.sogliaScaglione) - r.minimale) * a1;
        if (x > r.sogliaScaglione)
            variabile += (x - r.sogliaScaglione) * a2;
    }
    const double totale = fisso + variabile;
    // The factor is the part still paid, and it covers fixed and variable alike; fissoAnnuo
    // applies the same factor, so subtracting one from the other leaves the reduced variable part.
    return profilo.riduzione35() ? totale * r.riduzioneArtCom : totale;
}

} // namespace

double TaxEngine::contributiInps(const ProfiloCalcolo& profilo, const RatesConfig& rates, double reddito)
{
    // No income means no contributions at all, not even the fixed amount.
    if (reddito <= 0)
        return 0;
    switch (profilo.cassa()) {
    case CassaInps::gestioneSeparata:
        // Income above the ceiling adds nothing.
        return std::min(reddito, rates.massimaleGestioneSeparata) *
               (profilo.altraTutela() ? rates.sepRidotta : rates.sepPiena);
    case CassaInps::artigiani:
    case CassaInps::commercianti:
        return artigianiCommercianti(profilo, rates, reddito);
    case CassaInps::cassaProfessionale:
        return contributoCassaProfessionale(rates, profilo, reddito);
    }
    return 0;
}

double TaxEngine::fissoAnnuo(const ProfiloCalcolo& profilo, const RatesConfig& rates)
{
    double fisso = 0;
    if (profilo.cassa() == CassaInps::artigiani)
        fisso = rates.artFisso;
    else if (profilo.cassa() == CassaInps::commercianti)
        fisso = rates.comFisso;
    else
        return 0;
    return profilo.riduzione35() ? fisso * rates.riduzioneArtCom : fisso;
}

EsitoFiscale TaxEngine::calcola(const ProfiloCalcolo& profilo, double ricavi) const
{
    EsitoFiscale e;
    e.ricavi = ricavi;
    e.redditoLordo = profilo.coefficiente() * ricavi;
    e.inps = contributiInps(profilo, m_rates, e.redditoLordo);
    e.imponibile = std::max(e.redditoLordo - e.inps, 0.0);
    e.imposta = (profilo.startup() ? m_rates.impostaStartup : m_rates.impostaStd) * e.imponibile;
    e.totale = e.imposta + e.inps;
    e.netto = ricavi - e.totale;
    e.incidenza = ricavi > 0 ? e.totale / ricavi : 0;
    e.acconto1 = m_rates.quotaPrimoAcconto * e.imposta;
    // Taken by subtraction, so the two advances add up to the tax.
    e.acconto2 = e.imposta - e.acconto1;
    return e;
}
