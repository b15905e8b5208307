#pragma once

#include <QString>
#include <optional>

// Who a party of an invoice is and where it sits: the part a client of the
// registry, an invoice's customer, a company of the business register and the
// issuer of the profile have in common.
struct SoggettoFiscale
{
    QString denominazione;
    std::optional<QString> piva;
    std::optional<QString> codiceFiscale;
    QString indirizzo;
    QString cap;
    QString comune;
    QString provincia;
    std::optional<QString> pec;

    // "Milano (MI)", "Milano" without a province, empty without a town.
    QString luogo() const;

    friend bool operator==(const SoggettoFiscale&, const SoggettoFiscale&) = default;
};

QString luogoConProvincia(const QString& comune, const QString& provincia);
