#pragma once

#include "core/situazione/situazione_data.h"
#include "core/value.h"

#include <QList>
#include <QString>

// The three collections the analysis reads, each row its fields plus "id".
struct SituazioneSorgenti
{
    QList<ValueMap> emesse;   // fatture_emesse
    QList<ValueMap> registro; // fatture
    QList<ValueMap> clienti;  // clienti_anagrafica
};

namespace SituazioneCalcolo {

// Year, type and number of an issued invoice: the receivables' own key, so a
// register entry and its e-invoice meet exactly as they do there.
using ChiaveEmessa = QString (*)(const ScadenzaFattura&);

// The analysis of `anno`. Issued records not in force (rejected, withdrawn) are
// left out; a register entry with the key of an issued e-invoice is the same
// invoice and counts once. A record of the wrong shape throws RecordTypeError.
SituazioneData calcola(int anno, const SituazioneSorgenti& sorgenti, ChiaveEmessa chiave);

} // namespace SituazioneCalcolo
