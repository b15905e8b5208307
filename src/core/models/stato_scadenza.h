#pragma once

// Where an invoice stands on payment. The order is relied on by the schedule
// screens, which pick label and colour by it: keep it.
enum class StatoScadenza {
    pagata,
    parziale,
    scaduta,
    oggi,
    inArrivo,
    futura,
};
