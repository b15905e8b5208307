#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// One line of an F24 form.
struct TributoF24
{
    QString codice; // as printed; "—" for a line entered by hand
    std::optional<QString> descrizione;
    std::optional<QString> sezione;
    std::optional<QString> anno;
    double importo = 0;

    // Any value reads as its text (a year stored as a number gives "2025"); an amount that is not a number is 0.
    static TributoF24 fromMap(const ValueMap& m);
    // codice, descrizione, sezione, anno, importo; absent texts written as null.
    ValueMap toMap() const;

    // "inps", "iva" or "imposta": by section first, then by code.
    QString categoria() const;
    // The label of a code the tax calendar has no deadline for (IMU, surcharges, chamber fee, local taxes).
    std::optional<QString> etichettaFuoriCalendario() const;

    friend bool operator==(const TributoF24&, const TributoF24&) = default;
};
