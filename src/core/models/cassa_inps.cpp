#include "core/models/cassa_inps.h"

namespace CassaInpsX {

QString codice(CassaInps c)
{
    switch (c) {
    case CassaInps::gestioneSeparata:
        return QStringLiteral("separata");
    case CassaInps::artigiani:
        return QStringLiteral("artigiani");
    case CassaInps::commercianti:
        return QStringLiteral("commercianti");
    case CassaInps::cassaProfessionale:
        return QStringLiteral("professionale");
    }
    return {};
}

CassaInps fromCodice(const QString& text)
{
    for (CassaInps c :
         {CassaInps::gestioneSeparata, CassaInps::artigiani, CassaInps::commercianti, CassaInps::cassaProfessionale}) {
        if (codice(c) == text)
            return c;
    }
    return CassaInps::gestioneSeparata;
}

} // namespace CassaInpsX
