/*
 * Converts the tax regime to and from its stored name; fromName searches by calling name(), so
 * both directions share one spelling.
 */
#include "core/models/tipo_soggetto.h"

namespace TipoSoggettoX {

QString name(TipoSoggetto t)
{
    switch (t) {
    case TipoSoggetto::forfettario:
        return QStringLiteral("forfettario");
    case TipoSoggetto::ordinario:
        return QStringLiteral("ordinario");
    case TipoSoggetto::societa:
        return QStringLiteral("societa");
    }
    return {};
}

std::optional<TipoSoggetto> fromName(const QString& text)
{
    // A new regime must join this list too, or its stored name reads back as none.
    for (TipoSoggetto t : {TipoSoggetto::forfettario, TipoSoggetto::ordinario, TipoSoggetto::societa}) {
        if (name(t) == text)
            return t;
    }
    return std::nullopt;
}

} // namespace TipoSoggettoX
