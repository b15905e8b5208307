#pragma once

#include "core/fiscale/esito_fiscale.h"

// The company estimate: IRES and IRAP on the same positive profit.
class SocietaEngine
{
public:
    static EsitoSocieta calcola(double ricavi, double costi);

    static constexpr double aliquotaIres = 0.24;
    static constexpr double aliquotaIrap = 0.039;
};
