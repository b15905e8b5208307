#pragma once

#include "core/models/soggetto_fiscale.h"
#include "core/value.h"

#include <QString>
#include <optional>

// The customer block (cessionario) of an invoice.
struct ClienteFattura : SoggettoFiscale
{
    QString nazione;
    QString codiceDestinatario;

    // The `cessionario` map of the invoice payload.
    ValueMap toCessionario() const;

    friend bool operator==(const ClienteFattura&, const ClienteFattura&) = default;
};
