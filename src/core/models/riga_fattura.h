#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// One row of an invoice. Amounts are recomputed from it by every reader.
struct RigaFattura
{
    QString descrizione;
    double quantita = 1;
    double prezzoUnitario = 0;
    double aliquota = 22; // percent; 0 for operations without VAT
    std::optional<QString> codice;
    std::optional<QString> natura; // VAT nature of a row at rate 0, such as "N2.2"

    // Quantity times unit price, rounded to cents.
    double imponibile() const;
    // descrizione, quantita, prezzoUnitario, aliquota, codice and natura (these two only when not blank).
    ValueMap toMap() const;

    friend bool operator==(const RigaFattura&, const RigaFattura&) = default;
};
