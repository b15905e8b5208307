#pragma once

#include "core/errors.h"
#include "core/models/esito_passive.h"
#include "core/models/originale_fattura.h"
#include "core/models/payload_fattura.h"

#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <chrono>
#include <exception>

// The invoicing service refused or failed; the text is the service's own, for the user.
class ErroreServizioFattura : public BrivanaError
{
public:
    explicit ErroreServizioFattura(const QString& messaggioBackend);
    QString typeName() const override { return QStringLiteral("ErroreServizioFattura"); }
    QString toString() const override;
};

// The issue call got no answer, in time or at all (the connection dropped):
// the invoice may have gone out anyway.
class EsitoIncertoFattura : public BrivanaError
{
public:
    enum class Causa { Tempo, ConnessioneInterrotta };
    explicit EsitoIncertoFattura(Causa causa = Causa::Tempo);
    QString typeName() const override { return QStringLiteral("EsitoIncertoFattura"); }
    QString toString() const override { return message(); }
};

// The chosen activity is outside the user's company purpose; nothing was sent.
class FatturaFuoriOggetto : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("FatturaFuoriOggetto"); }
    QString toString() const override { return message(); }
};

// The original file of an invoice could not be had; the text is for the user.
class ErroreOriginaleFattura : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("ErroreOriginaleFattura"); }
    QString toString() const override { return message(); }
};

// The client side of e-invoicing: validation, issue, original files and
// received invoices, each one cloud-function call with its own time-out on
// the application's clock. Nothing is retried: issuing twice issues two invoices.
class EmissioneService
{
public:
    static constexpr std::chrono::seconds kAttesaOpenapi{115};
    static constexpr std::chrono::seconds kAttesaOriginale{70};
    static constexpr std::chrono::seconds kAttesaPassive{90};

    static EmissioneService& instance();

    QCoro::Task<ValueMap> validaFattura(PayloadFattura payload);
    QCoro::Task<ValueMap> creaFattura(PayloadFattura payload, QString attivitaId, QStringList oggettoSociale);
    QCoro::Task<EsitoOriginale> originale(QString docId, bool inArchivio);
    QCoro::Task<EsitoPassive> sincronizzaPassive();

    // The user's text for a failed original-file request, from the function's code and message.
    static QString messaggioOriginale(const std::optional<QString>& code, const QString& message);
    // Whether a failed issue call certainly issued nothing: the intermediary or
    // the backend refused it, or it never left. A time-out, a lost connection or
    // a fault inside the function leave the outcome open.
    static bool rifiutoCerto(const std::exception& e);

private:
    EmissioneService() = default;
    QCoro::Task<ValueMap> _call(QString op, ValueMap payload);
};
