#pragma once

#include "core/errors.h"
#include "core/live_stream.h"
#include "services/commercialista/collegamento_commercialista.h"

#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// A minted invitation: the code and the link that carries it.
struct InviteResult
{
    QString token;
    QString universalLink;
};

// An accepted invitation: who is on the other side and their chat.
struct ClaimResult
{
    QString partnerUid;
    QString partnerName;
    QString dmId;
};

// A failed link operation, with the one sentence the user reads.
class InviteException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    const QString& messaggio() const { return message(); }
    QString typeName() const override { return QStringLiteral("InviteException"); }
    QString toString() const override { return message(); }
};

// The link between a client and their accountant, made and closed by the backend.
class InviteService
{
public:
    static InviteService& instance();

    QCoro::Task<InviteResult> mintInvite(QString email, QString nome, std::optional<QString> telefono);
    QCoro::Task<ClaimResult> claimInvite(QString testo);
    // No id: the client leaves their accountant; an id: the accountant leaves that client.
    QCoro::Task<bool> rimuoviCommercialista(std::optional<QString> clienteUid);

    // The signed-in user's link, read again after every local change; a failed read counts as no document.
    std::unique_ptr<LiveStream<CollegamentoCommercialista>> watchCollegamento();

    // The code inside a pasted code or invitation link (its last path segment).
    static QString estraiToken(const QString& testo);
    // The user's sentence for a failed claim or removal, from the failure's code and text form.
    static QString messaggioAccettazione(const QString& codice, const QString& dettaglio);
    static QString messaggioRimozione(const QString& codice, const QString& dettaglio);

private:
    InviteService() = default;
};
