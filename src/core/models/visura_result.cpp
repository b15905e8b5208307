/*
 * Fills each field from the map key of the same name through one reader, so a value of the wrong
 * kind stops the whole read.
 */
#include "core/models/visura_result.h"

#include "core/models/map_read.h"

VisuraResult VisuraResult::fromMap(const ValueMap& m)
{
    using MapRead::optText;
    VisuraResult r;
    r.tipoSoggetto = optText(m, u"tipoSoggetto");
    r.formaSocietaria = optText(m, u"formaSocietaria");
    r.ragioneSociale = optText(m, u"ragioneSociale");
    r.pIva = optText(m, u"pIva");
    r.codiceAteco = optText(m, u"codiceAteco");
    r.descrizioneAttivita = optText(m, u"descrizioneAttivita");
    return r;
}
