#pragma once

#include <QString>
#include <optional>

// The shape rules of the Italian tax identifiers, checked where they are typed:
// an invoice carrying a malformed one is refused by the SdI.
namespace IdentificativiFiscali {
// Eleven digits whose last one is the check digit of the first ten.
bool partitaIvaValida(const QString& piva);
// Sixteen characters of the personal code (letters and digits where they
// belong, omocodia letters included), or eleven digits for a company.
bool codiceFiscaleValido(const QString& codiceFiscale);

// The message to show under the field, or none when acceptable. Blank is
// acceptable: both are optional until an invoice needs them. The VAT number
// may hold blanks and the "IT" in front, as the profile screens keep it.
std::optional<QString> errorePartitaIva(const QString& piva);
std::optional<QString> erroreCodiceFiscale(const QString& codiceFiscale);
} // namespace IdentificativiFiscali
