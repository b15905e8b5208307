#pragma once

#include <QString>
#include <optional>

// The SdI recipient code's two conventional values and how they follow the
// customer's country.
namespace CodiceDestinatario {
inline const QString kNessuno = QStringLiteral("0000000"); // Italian customer without a code
inline const QString kEstero = QStringLiteral("XXXXXXX");  // customer outside Italy

// The trimmed code in upper case; a blank one is kNessuno.
QString oNessuno(const QString& codice);
// The code once the customer became foreign or Italian: the conventional value
// swaps for the other one, anything the user wrote stays.
QString allineato(const QString& codice, bool estero);
// A stored code that still leaves room for a real one.
bool daCompletare(const QString& codice);
// Why an Italian customer's code cannot reach SdI, or none: seven letters or
// digits ("0000000" for none, what a blank code becomes), six for the office
// of a public administration.
std::optional<QString> errore(const QString& codice);
} // namespace CodiceDestinatario
