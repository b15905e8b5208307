#pragma once

#include "core/models/scadenza_fattura.h"
#include "core/readers/movimento_bancario.h"

#include <QList>
#include <optional>

// One bank movement and the open invoice it pays, if any.
struct RigaRiconciliazione
{
    MovimentoBancario movimento;
    std::optional<ScadenzaFattura> fattura;
    bool automatico = false;  // proposed by the matching pass
    bool selezionata = false; // ticked for confirmation

    bool manuale() const { return fattura && !automatico; }
};

// Matches credits to open issued invoices and debits to open received ones:
// by full total within a tolerance, and by date from 5 days before the invoice
// to `finestra` days after it, the nearest date winning. The movement's own
// text has the last word: an invoice number ("FT 70") or a known counterparty
// it names is preferred, and an invoice it contradicts is never proposed.
namespace Riconciliazione {

inline constexpr double kTolleranzaIniziale = 0.02;
inline constexpr int kFinestraIniziale = 90;
inline constexpr int kGiorniPrima = 5;

// Manual matches stay and keep their invoices; every other row is matched afresh, in table order.
void ricalcola(QList<RigaRiconciliazione>& righe, const QList<ScadenzaFattura>& emesse,
               const QList<ScadenzaFattura>& passive, double tolleranza, int finestra);

} // namespace Riconciliazione
