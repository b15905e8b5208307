#pragma once

#include "core/value.h"

#include <QString>
#include <optional>

// One client of the registry (users/{uid}/clienti_anagrafica/{id}).
struct ClienteAnagrafica
{
    QString id; // empty for a client not yet stored
    QString denominazione;
    std::optional<QString> piva;
    std::optional<QString> codiceFiscale;
    QString indirizzo;
    QString cap;
    QString comune;
    QString provincia;
    QString nazione = QStringLiteral("IT");
    QString codiceDestinatario = QStringLiteral("0000000");
    std::optional<QString> pec;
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

// "Milano (MI)", "Milano" without a province, empty without a town.
QString luogoConProvincia(const QString& comune, const QString& provincia);
