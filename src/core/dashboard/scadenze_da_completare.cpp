/*
 * Counts the open issued invoices whose lateness cannot be judged and words the notice about them.
 */
#include "core/dashboard/scadenze_da_completare.h"

int ScadenzeDaCompletare::conta(const QList<ScadenzaFattura>& emesse)
{
    int n = 0;
    // A settled invoice is never counted, whatever it lacks; an open one counts once even when two
    // or three of the fields are missing.
    for (const ScadenzaFattura& s : emesse)
        if (!s.saldata() && !(s.hasScadenza && s.hasTotale && s.hasData))
            ++n;
    return n;
}

QString ScadenzeDaCompletare::testo(int n)
{
    if (n <= 0)
        return {};
    if (n == 1)
        return QStringLiteral("Una fattura emessa non ha la data di scadenza: senza quella non posso dirti se è in "
                              "ritardo. Aprila e indicala.");
    return QString::number(n) + QStringLiteral(" fatture emesse non hanno la data di scadenza: senza quella non posso "
                                               "dirti se sono in ritardo. Aprile e indicala.");
}
