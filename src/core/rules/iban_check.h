#pragma once

#include <QString>
#include <optional>

// IBAN normalisation and check (ISO 13616, mod 97-10).
namespace IbanCheck {
// Without whitespace and '-', upper-cased.
QString normalizza(const QString& text);
// The message to show under the field, or none when acceptable (an empty IBAN is: it is optional).
std::optional<QString> errore(const QString& text);
} // namespace IbanCheck
