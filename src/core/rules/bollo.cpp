/*
 * Sums the rate-0 rows whose nature is subject to the stamp duty and compares the result with the
 * threshold.
 */
#include "core/rules/bollo.h"

#include "core/money.h"

bool naturaScontaBollo(const QString& natura)
{
    const QString n = natura.trimmed().toUpper();
    // The prefix test takes N2 with its subcodes, such as N2.1 and N2.2; the other natures must
    // match whole.
    return n.isEmpty() || n == u"N1" || n.startsWith(u"N2") || n == u"N4" || n == u"N5";
}

double baseBollo(const QList<RigaFattura>& righe, const QString& regimeFiscale)
{
    const bool forfettario = regimeFiscale.toUpper() == u"RF19";
    double somma = 0;
    for (const RigaFattura& r : righe) {
        if (r.aliquota != 0)
            continue;
        QString natura = r.natura ? r.natura->trimmed().toUpper() : QString();
        if (natura.isEmpty() && forfettario)
            natura = QStringLiteral("N2.2");
        // The reimbursement row of the duty itself is N1.
        if (natura == u"N1")
            continue;
        if (naturaScontaBollo(natura))
            somma += r.imponibile();
    }
    // Rounded before the comparison, so that floating-point residue cannot push a sum of exactly
    // 77.47 over the threshold.
    return Money::roundCents(somma);
}

bool bolloDovuto(const QList<RigaFattura>& righe, const QString& regimeFiscale)
{
    return baseBollo(righe, regimeFiscale) > Bollo::kSoglia;
}
