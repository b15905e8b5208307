/*
 * Converts the VAT period to its stored name and back; fromKey compares with name() itself, so
 * both directions share one spelling and "Mensile" finds nothing.
 */
#include "core/models/periodicita_iva.h"

namespace PeriodicitaIvaX {

QString name(PeriodicitaIva p)
{
    return p == PeriodicitaIva::mensile ? QStringLiteral("mensile") : QStringLiteral("trimestrale");
}

std::optional<PeriodicitaIva> fromKey(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    for (PeriodicitaIva p : {PeriodicitaIva::mensile, PeriodicitaIva::trimestrale}) {
        if (name(p) == *text)
            return p;
    }
    return std::nullopt;
}

} // namespace PeriodicitaIvaX
