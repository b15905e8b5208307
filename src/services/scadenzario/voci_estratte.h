#pragma once

#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"
#include "services/scadenzario/chiave_scadenza.h"

#include <QList>

#include <vector>

// Items of one source read once from a held version of its records, with what
// a merge asks of each item: its key, and the order it is taken in. Made when
// the records change, merged on every change of screen.
struct VociEstratte
{
    QList<ScadenzaFattura> voci;
    ChiaveScadenza::Chiavi chiavi; // by position in voci
    std::vector<qint32> ordine;    // positions in voci, in the order a merge takes them
    int scartati = 0;              // records that did not read

    // Taken as they come.
    static VociEstratte inOrdine(QList<ScadenzaFattura> voci);
    // Taken newest invoice date first, the same date in the order they come.
    static VociEstratte piuRecenti(QList<ScadenzaFattura> voci);
};

// The year of issued records read once for the receivables: the invoices in
// force, and the credit notes that take their amount off them.
struct EmesseEstratte
{
    VociEstratte daIncassare;
    ElencoAnno<ScadenzaFattura> note; // newest first, as the records come
};
