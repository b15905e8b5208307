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

// How much of a company a look-up by VAT number brings: its register data, or
// those with its activities (the richer paths, tried first).
enum class DettaglioImpresa { anagrafica, attivita };

// A look-up by VAT number: the company, none when the register has nothing for
// it, or the user's message when the look-up failed.
struct EsitoPerPiva
{
    std::optional<CompanyResult> impresa;
    QString errore;
};

// Lookups in the Italian business register, each one call of `companyLookup`.
class CompanyService
{
public:
    static CompanyService& instance();

    // The prompt when `scritta` has too few digits to look up; none when it can be.
    static std::optional<QString> richiestaPiva(const QString& scritta);
    // The look-up of a VAT number as typed; never throws, and makes no call
    // while `richiestaPiva` has a prompt for it.
    QCoro::Task<EsitoPerPiva> cercaPiva(QString scritta, DettaglioImpresa dettaglio);

    QCoro::Task<std::optional<CompanyResult>> perPiva(QString piva);
    QCoro::Task<QList<CompanyResult>> cerca(QString testo);
    // Never fails: none when neither data path answers with the activity data.
    QCoro::Task<std::optional<ValueMap>> datiAttivita(QString piva);

    // The user's message for a failure (its text form, and for a function error its code).
    static QString messaggioPer(const QString& testoErrore);

private:
    CompanyService() = default;
};
