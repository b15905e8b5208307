#pragma once

#include "core/value.h"

#include <QString>

// Small rule sets over a document's text (a PDF's text layer): the figures the
// readers' answers name, each only when a rule finds it.
namespace LetturaDocumenti {

// importo, imponibile, iva, data, numero, cedentePiva, cedenteNome.
ValueMap fattura(const QString& testo);
// importo, iva, data, esercente.
ValueMap spesa(const QString& testo);
// anno, ricavi, costi, utileAnteImposte, imposte, utileNetto, patrimonioNetto, totaleAttivo.
ValueMap bilancio(const QString& testo);
// The figures of an invoice payload read from a FatturaPA file.
ValueMap fatturaDaPayload(const ValueMap& payload);

} // namespace LetturaDocumenti
