#pragma once

#include "core/models/profilo_calcolo.h"
#include "core/models/rates_config.h"

// The contribution owed to the profile's professional fund on income `reddito`
// (in the flat-rate regime: coefficient times revenue); 0 for a fund the rates do not know.
double contributoCassaProfessionale(const RatesConfig& config, const ProfiloCalcolo& profilo, double reddito);
