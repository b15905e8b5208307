/*
 * Derives a company's taxes and net profit from revenue and costs alone.
 */
#include "core/fiscale/societa_engine.h"

#include <algorithm>

EsitoSocieta SocietaEngine::calcola(double ricavi, double costi)
{
    EsitoSocieta e;
    e.ricavi = ricavi;
    e.costi = costi;
    e.utileAnteImposte = ricavi - costi;
    // Revenue 100 and costs 130 give a base of 0, so the loss stays -30 after tax.
    const double base = std::max(e.utileAnteImposte, 0.0);
    e.ires = aliquotaIres * base;
    e.irap = aliquotaIrap * base;
    e.totale = e.ires + e.irap;
    e.utileNetto = e.utileAnteImposte - e.totale;
    e.incidenza = ricavi > 0 ? e.totale / ricavi : 0;
    return e;
}
