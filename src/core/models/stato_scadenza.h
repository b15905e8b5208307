#pragma once

// Where an invoice stands on payment. The order is relied on by the schedule
// screens, which pick label and colour by it: keep it. `stornata` comes last:
// an invoice wholly reversed by credit notes, neither collected nor open.
enum class StatoScadenza {
    pagata,
    parziale,
    scaduta,
    oggi,
    inArrivo,
    futura,
    stornata,
};
