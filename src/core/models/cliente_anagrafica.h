#pragma once

#include "core/models/soggetto_fiscale.h"
#include "core/rules/codice_destinatario.h"
#include "core/value.h"

#include <QString>
#include <optional>

// One client of the registry (users/{uid}/clienti_anagrafica/{id}).
struct ClienteAnagrafica : SoggettoFiscale
{
    QString id; // empty for a client not yet stored
    QString nazione = QStringLiteral("IT");
    QString codiceDestinatario = CodiceDestinatario::kNessuno;
    std::optional<QString> email;
    std::optional<QString> telefono;
    QString fonte = QStringLiteral("manuale");

    // Every stored key holds a text or null; anything else throws RecordTypeError.
    static ClienteAnagrafica fromDoc(const QString& id, const ValueMap& data);
    // The stored keys in order, without createdAt/updatedAt; blank optionals as explicit nulls.
    ValueMap toMap() const;
    QString sottotitolo() const;

    friend bool operator==(const ClienteAnagrafica&, const ClienteAnagrafica&) = default;
};
