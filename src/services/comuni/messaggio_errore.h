#pragma once

#include <QString>
#include <exception>

// What a screen says when an operation fails: one Italian sentence for the
// user, the exception's own text for the log. Services that have messages of
// their own for the user (CompanyException, ViesException, …) are caught by
// the screens before these.
namespace MessaggioErrore {
// `azione` opens the sentence when the cause is not the user's to act on, as
// in "Salvataggio non riuscito"; the detail goes to the log under `area`.
QString perUtente(const std::exception& e, const QString& azione, const char* area);
// The time ran out after the request had left: the write may have landed.
bool esitoIncerto(const std::exception& e);
// Said after a write whose outcome is unknown.
inline const QString kForseSalvato = QStringLiteral("potrebbe essere stato salvato: controlla prima di riprovare");
} // namespace MessaggioErrore
