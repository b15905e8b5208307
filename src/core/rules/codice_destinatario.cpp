#include "core/rules/codice_destinatario.h"

namespace CodiceDestinatario {

QString oNessuno(const QString& codice)
{
    const QString t = codice.trimmed();
    return t.isEmpty() ? kNessuno : t;
}

QString allineato(const QString& codice, bool estero)
{
    const QString t = codice.trimmed().toUpper();
    if (estero && (t.isEmpty() || t == kNessuno))
        return kEstero;
    if (!estero && t == kEstero)
        return kNessuno;
    return codice;
}

bool daCompletare(const QString& codice)
{
    const QString t = codice.trimmed();
    return t.isEmpty() || t == kNessuno;
}

} // namespace CodiceDestinatario
