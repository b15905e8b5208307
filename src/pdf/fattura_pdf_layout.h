#pragma once

#include "core/models/logo_aziendale.h"
#include "core/models/payload_fattura.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What one invoice PDF is built from besides its payload.
struct OpzioniFatturaPdf
{
    QString titolo;
    bool fiscale = true;
    QString stato;
    bool trasmessa = true;
    std::optional<LogoAziendale> logo;
    QString cartellaDati; // holds fonts/ and icon/
};

// The invoice, credit note or document as PDF bytes. Throws RecordTypeError
// for parts of the payload of the wrong kind; missing parts never fail.
QByteArray impaginaFattura(const PayloadFattura& payload, const OpzioniFatturaPdf& opzioni);

// The issuer VAT digits equal the maker's own VAT number.
bool documentoDelProduttore(const PayloadFattura& payload);
