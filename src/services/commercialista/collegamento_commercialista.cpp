/*
 * Reads the link fields of a user document and decides which view the accountant area shows. A
 * link to one's own accountant wins, then the list of clients, and past links are read only when
 * neither is there. Fields of the wrong type count as missing, so no input is refused with an
 * error.
 */
#include "services/commercialista/collegamento_commercialista.h"

#include <algorithm>

namespace {

QString testo(const ValueMap& m, QStringView key)
{
    const Value v = m.value(key);
    return v.isString() ? v.toString() : QString();
}

QList<ClienteAbbinato> clientiDa(const ValueMap& clienti)
{
    QList<ClienteAbbinato> out;
    for (const auto& [uid, v] : clienti) {
        const ValueMap voce = v.toMap();
        // Without a chat id there is nothing to open, so the entry is left out and does not count
        // towards the choice of view.
        if (!v.isMap() || testo(voce, u"dmId").isEmpty())
            continue;
        const QString nome = voce.value(u"name").isString() ? voce.value(u"name").toString()
                                                            : QStringLiteral("Cliente");
        out.append(ClienteAbbinato{uid, nome, testo(voce, u"dmId")});
    }
    // By name in lower case, code unit by code unit.
    std::stable_sort(out.begin(), out.end(), [](const ClienteAbbinato& a, const ClienteAbbinato& b) {
        // Names that differ only in case compare equal and keep the map's order, thanks to the
        // stable sort.
        return a.nome.toLower() < b.nome.toLower();
    });
    return out;
}

QList<ChatArchiviata> archivioDa(const ValueList& passati)
{
    QList<ChatArchiviata> out;
    for (const Value& v : passati) {
        const ValueMap voce = v.toMap();
        if (!v.isMap() || testo(voce, u"dmId").isEmpty() || testo(voce, u"uid").isEmpty())
            continue;
        const QString nome = voce.value(u"name").isString() ? voce.value(u"name").toString()
                                                            : QStringLiteral("Commercialista");
        // Prepending turns the stored order round: entries A, B come out as B, A.
        out.prepend(ChatArchiviata{testo(voce, u"uid"), nome, testo(voce, u"dmId")});
    }
    return out;
}

} // namespace

CollegamentoCommercialista CollegamentoCommercialista::da(const ValueMap& utente)
{
    CollegamentoCommercialista c;
    const QString dm = testo(utente, u"dmIdCommercialista");
    const QString commercialista = testo(utente, u"commercialistaUid");
    // Both fields are needed; with only one of them the document is treated as having no
    // accountant and the clients are looked at.
    if (!dm.isEmpty() && !commercialista.isEmpty()) {
        c.vista = Vista::ChatCliente;
        c.dmId = dm;
        c.partnerUid = commercialista;
        c.partnerNome = utente.value(u"commercialistaName").isString() ? testo(utente, u"commercialistaName")
                                                                       : QStringLiteral("Commercialista");
        return c;
    }
    c.clienti = clientiDa(utente.value(u"clienti").toMap());
    // A single client opens its chat directly, while `clienti` still holds that one entry.
    if (c.clienti.size() == 1) {
        c.vista = Vista::ChatCommercialista;
        c.dmId = c.clienti.first().dmId;
        c.partnerUid = c.clienti.first().uid;
        c.partnerNome = c.clienti.first().nome;
    } else if (c.clienti.size() > 1) {
        c.vista = Vista::ElencoClienti;
    } else {
        // The view stays Invito here, whether or not the archive has entries.
        c.archivio = archivioDa(utente.value(u"commercialistiPassati").toList());
    }
    return c;
}
