#pragma once

#include "core/errors.h"
#include "core/models/esito_vies.h"

#include <QString>
#include <QCoroTask>

// A failed VIES check; the message is for the user.
class ViesException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    const QString& messaggio() const { return message(); }
    QString typeName() const override { return QStringLiteral("ViesException"); }
    QString toString() const override { return message(); }
};

// Checks an EU VAT number through the backend's `verificaVies`.
class ViesService
{
public:
    static ViesService& instance();

    // An unknown number is an outcome with valido false, not a failure.
    QCoro::Task<EsitoVies> verifica(QString paese, QString partitaIva);

private:
    ViesService() = default;
};
