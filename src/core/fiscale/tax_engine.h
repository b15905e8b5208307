#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"

// The flat-rate estimate, and the contribution rules every regime shares.
class TaxEngine
{
public:
    explicit TaxEngine(RatesConfig rates) : m_rates(std::move(rates)) {}

    EsitoFiscale calcola(const ProfiloCalcolo& profilo, double ricavi) const;

    // Contributions on an income before contributions are deducted.
    static double contributiInps(const ProfiloCalcolo& profilo, const RatesConfig& rates, double reddito);
    // The yearly fixed INPS amount of craftsmen and traders; 0 for the other schemes.
    static double fissoAnnuo(const ProfiloCalcolo& profilo, const RatesConfig& rates);

private:
    RatesConfig m_rates;
};
