/*
 * Builds the place text of a party; without a town the result is empty, even when the province is
 * known.
 */
#include "core/models/soggetto_fiscale.h"

QString SoggettoFiscale::luogo() const
{
    return luogoConProvincia(comune, provincia);
}

QString luogoConProvincia(const QString& comune, const QString& provincia)
{
    if (comune.isEmpty())
        return {};
    if (provincia.isEmpty())
        return comune;
    return comune + QStringLiteral(" (") + provincia + u')';
}
