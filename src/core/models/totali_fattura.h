#pragma once

#include "core/models/riga_fattura.h"

#include <QList>

// Taxable amount and VAT of a list of rows, positive for credit notes too.
struct TotaliFattura
{
    double imponibile = 0;
    double iva = 0;

    // VAT per rate on the rounded base of that rate, never per row.
    static TotaliFattura da(const QList<RigaFattura>& righe);
    double totale() const;

    friend bool operator==(const TotaliFattura&, const TotaliFattura&) = default;
};
