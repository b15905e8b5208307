#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// The customer block (cessionario) of an invoice.
struct ClienteFattura
{
    QString denominazione;
    std::optional<QString> piva;
    std::optional<QString> codiceFiscale;
    QString indirizzo;
    QString cap;
    QString comune;
    QString provincia;
    QString nazione;
    QString codiceDestinatario;
    std::optional<QString> pec;

    // The `cessionario` map of the invoice payload.
    ValueMap toCessionario() const;

    friend bool operator==(const ClienteFattura&, const ClienteFattura&) = default;
};
