#pragma once

#include "core/models/riga_fattura.h"

#include <QList>
#include <QString>

// The 2-euro virtual stamp duty on invoices that bill more than 77.47 euro
// of operations outside VAT.
namespace Bollo {
inline constexpr double kSoglia = 77.47;
} // namespace Bollo

// Empty, N1, the N2 family, N4 and N5 are subject to the duty; N3, N6 and N7 are not.
bool naturaScontaBollo(const QString& natura);
// The rate-0 rows that count towards the threshold; a rate-0 row without a nature
// counts as N2.2 under the flat-rate regime (RF19). N1 rows never count.
double baseBollo(const QList<RigaFattura>& righe, const QString& regimeFiscale);
// Strictly above the threshold.
bool bolloDovuto(const QList<RigaFattura>& righe, const QString& regimeFiscale);
