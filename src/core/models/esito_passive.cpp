/*
 * Turns the answer of a sync into a count with diagnostics, and derives the user's message from
 * them. The count decides first; the diagnostics matter only when nothing was received.
 */
#include "core/models/esito_passive.h"

#include "core/models/map_read.h"

namespace {
// daRisposta stores the diagnostics without checking their counters, so one of the wrong type
// throws only when tuttoScartato or messaggio reads it.
qint64 contatorePassive(const ValueMap& m, QStringView key)
{
    return MapRead::whole(m, key, 0);
}
} // namespace

bool EsitoPassive::tuttoScartato() const
{
    return ricevute == 0 && contatorePassive(diagnostica, u"ricevutiDaOpenapi") > 0;
}

QString EsitoPassive::messaggio() const
{
    if (ricevute > 0)
        return QString::number(ricevute) + QStringLiteral(" fatture ricevute sincronizzate ✓");
    const qint64 fornitore = contatorePassive(diagnostica, u"ricevutiDaOpenapi");
    // With ricevute at 0 this is the case tuttoScartato reports: 5 documents returned and none
    // kept gives this warning instead of the plain message below.
    if (fornitore > 0)
        return QStringLiteral("Openapi ha restituito %1 documenti ma nessuno risulta intestato a te (%2 scartati). "
                              "Controlla la partita IVA nel profilo.")
            .arg(fornitore)
            .arg(contatorePassive(diagnostica, u"scartatiNonMiei"));
    return QStringLiteral("Nessuna nuova fattura ricevuta.");
}

EsitoPassive EsitoPassive::daRisposta(const ValueMap& risposta)
{
    EsitoPassive e;
    e.ricevute = MapRead::whole(risposta, u"ricevute", 0);
    // Missing diagnostics become an empty map, whose counters then read as 0.
    e.diagnostica = MapRead::map(risposta, u"diagnostica").value_or(ValueMap());
    return e;
}
