/*
 * Finds the profile's fund in the rates and leaves the calculation to it; zero or negative income
 * gives 0 before the lookup.
 */
#include "core/rules/contributo_cassa.h"

double contributoCassaProfessionale(const RatesConfig& config, const ProfiloCalcolo& profilo, double reddito)
{
    if (reddito <= 0)
        return 0;
    const std::optional<CassaProfessionale> fund = config.cassaProfessionale(profilo.cassaProfessionaleId());
    if (!fund)
        return 0;
    return fund->contributo(reddito, profilo.eta(), profilo.aliquotaCassaId(), profilo.altraTutela());
}
