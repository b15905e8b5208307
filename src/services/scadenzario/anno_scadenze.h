#pragma once

#include "core/models/elenco_anno.h"
#include "core/value.h"
#include "services/scadenzario/voci_estratte.h"

#include <QList>

// The receivables' year in two steps: each source's records read into items
// once per held version of them (estrai…), and the merge of the two, run over
// those items every time a screen asks for the year.
namespace AnnoScadenze {

// Issued records in force (ScadenzarioService::emissioneValida), newest first as they come.
EmesseEstratte estraiEmesse(const QList<ValueMap>& emesse);
// The register's issued entries.
VociEstratte estraiRegistro(const QList<ValueMap>& registro);

// Register items in store order, then issued items newest first; an issued
// item takes the place of the register item with its key, a later register
// entry that of an earlier one.
QList<ScadenzaFattura> unisci(const VociEstratte& registro, const VociEstratte& emesse);

struct Unite
{
    ElencoAnno<ScadenzaFattura> unite; // both sources, each once, less their linked credit notes
    ElencoAnno<ScadenzaFattura> note;  // the credit notes among the issued records, newest first
};
Unite unisci(const EmesseEstratte& emesse, const VociEstratte& registro);

} // namespace AnnoScadenze
