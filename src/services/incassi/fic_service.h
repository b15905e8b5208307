#pragma once

#include "core/errors.h"
#include "core/live_stream.h"
#include "core/value.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

// A failure of the link with Fatture in Cloud that is not a backend error.
class FicException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("Exception"); }
};

// What the user document says of the link: present or not, and the last import.
struct StatoFic
{
    bool collegato = false;
    std::optional<QDateTime> ultimaSincro;

    // From the user document (nothing when it could not be read).
    static StatoFic daUtente(const std::optional<ValueMap>& utente);
};

// The Fatture in Cloud link and its invoice import, both run by the backend;
// the tokens never reach this application.
class FicService
{
public:
    static FicService& instance();

    // Asks for the authorisation page and opens it; returns once it is open.
    QCoro::Task<> collega() const;
    // The issued and received invoices brought in.
    QCoro::Task<std::pair<int, int>> sincronizza() const;
    // users/{uid}, read again after every local write; a failed read gives nothing.
    std::unique_ptr<LiveStream<std::optional<ValueMap>>> watchUtente() const;
    // Merges {fonteFatture: valore} into the user document; a signed-out call does nothing.
    QCoro::Task<> salvaFonteFatture(QString valore) const;

    // The backend's answer when no account is linked.
    static bool nonCollegato(const std::exception& e);

private:
    FicService() = default;
};
