#pragma once

#include "core/models/fattura_doc.h"
#include "services/incassi/fattura_import_service.h"
#include "services/incassi/spesa_import_service.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

// What the collections page does with a read invoice or receipt: collections
// and register entries, and the sentence that says what was recorded.
namespace IncassiImport {

inline const QString kGiaInArchivio = QStringLiteral(
    "Questa fattura era già in archivio: ho aggiornato i dati senza creare un doppione.");
inline const QString kGiaTraGliIncassi = QStringLiteral(
    "Questa fattura era già tra gli incassi: non l'ho aggiunta una seconda volta.");

// Reads the file and records it; fails with "Importo non rilevato dalla fattura" without an amount.
QCoro::Task<QString> importaFattura(PickedDoc doc);
// Records an invoice already read.
QCoro::Task<QString> registraFattura(FatturaResult letta);

// The received entry of a confirmed receipt: the read VAT scaled to the confirmed amount, never rounded.
FatturaDoc spesaConfermata(const SpesaResult& letta, double confermato, const QDateTime& data,
                           const QString& descrizione);
// "Spesa registrata: " + the amount, then " · " and the description when there is one.
QString testoSpesa(const FatturaDoc& spesa);

} // namespace IncassiImport
