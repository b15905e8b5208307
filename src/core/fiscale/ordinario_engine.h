#pragma once

#include "core/fiscale/esito_fiscale.h"
#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"

// The ordinary sole-trader estimate: IRPEF at the marginal bands over other income.
class OrdinarioEngine
{
public:
    static EsitoOrdinario calcola(const ProfiloCalcolo& profilo, const RatesConfig& rates, double ricavi, double costi);
    static double irpefScaglioni(double imponibile);

    static constexpr double aliquotaAddizionali = 0.025;
};
