#pragma once

#include "core/value.h"

#include <QList>
#include <QString>

// A client linked to the accountant.
struct ClienteAbbinato
{
    QString uid;
    QString nome;
    QString dmId;
    friend bool operator==(const ClienteAbbinato&, const ClienteAbbinato&) = default;
};

// A closed link, kept by the client.
struct ChatArchiviata
{
    QString uid;
    QString nome;
    QString dmId;
    friend bool operator==(const ChatArchiviata&, const ChatArchiviata&) = default;
};

// What the accountant area shows, read from the link fields of the user document.
struct CollegamentoCommercialista
{
    enum class Vista { Invito, ChatCliente, ChatCommercialista, ElencoClienti };

    Vista vista = Vista::Invito;
    // The chat of the two single-chat views.
    QString dmId;
    QString partnerUid;
    QString partnerNome;
    QList<ClienteAbbinato> clienti; // sorted by name
    QList<ChatArchiviata> archivio; // most recent first

    friend bool operator==(const CollegamentoCommercialista&, const CollegamentoCommercialista&) = default;

    static CollegamentoCommercialista da(const ValueMap& utente);
};
