#pragma once

#include <QString>

// The pension scheme. Stored in the profile as "separata", "artigiani",
// "commercianti" or "professionale".
enum class CassaInps { gestioneSeparata, artigiani, commercianti, cassaProfessionale };

namespace CassaInpsX {
QString codice(CassaInps c);
// The first stored code equal to the text; gestioneSeparata for anything else.
CassaInps fromCodice(const QString& text);
} // namespace CassaInpsX
