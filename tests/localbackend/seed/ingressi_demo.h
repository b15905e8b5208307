/*
 * Builds one snapshot for QuadroScadenze::calcola by waiting for the profile, then taking a first
 * value from each service's stream; sign in before calling it, as the demo tax test does.
 */
#pragma once

// What the deadlines screen reads of the signed-in demo account's year, through the services.
#include "support/service_test.h"

#include "core/fiscale/quadro_scadenze.h"
#include "services/bilancio/bilancio_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/scadenze/f24_service.h"

inline IngressiScadenze ingressiDemo(int anno)
{
    IngressiScadenze in;
    in.profilo = TestWait::waitFor(ProfiloService::instance().loadOrThrow());
    in.incassi = primoValore(*IncassiService::instance().watchAnno(anno)).voci;
    in.fatture = primoValore(*FattureService::instance().watchAnno(anno)).voci;
    // Kept apart from in.fatture, which that test sums whole without checking dates.
    in.fatturePrecedenti = primoValore(*FattureService::instance().watchAnno(anno - 1)).voci;
    in.bilanci = primoValore(*BilancioService::instance().watchAll());
    // For 2026, the 2026 forms followed by those of 2027, in one list.
    in.f24 = primoValore(*F24Service::instance().watchAnno(anno)) +
             primoValore(*F24Service::instance().watchAnno(anno + 1));
    in.daPagare = primoValore(*F24Service::instance().watchDaPagare());
    return in;
}
