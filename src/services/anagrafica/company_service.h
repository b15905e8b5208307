#pragma once

#include "core/errors.h"
#include "core/models/company_result.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// A failed lookup in the business register; the message is for the user.
class CompanyException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    const QString& messaggio() const { return message(); }
    QString typeName() const override { return QStringLiteral("CompanyException"); }
    QString toString() const override { return message(); }
};

// Lookups in the Italian business register, each one call of `companyLookup`.
class CompanyService
{
public:
    static CompanyService& instance();

    QCoro::Task<std::optional<CompanyResult>> perPiva(QString piva);
    QCoro::Task<QList<CompanyResult>> cerca(QString testo);
    // Never fails: none when neither data path answers with the activity data.
    QCoro::Task<std::optional<ValueMap>> datiAttivita(QString piva);

    // The user's message for a failure (its text form, and for a function error its code).
    static QString messaggioPer(const QString& testoErrore);

private:
    CompanyService() = default;
};
