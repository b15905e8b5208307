/*
 * Builds sample clients in memory and stores them through the client service. Each record is put
 * together from plain strings, and a fixed list of eight such records serves as the demo registry.
 * Saving goes through the service singleton and waits for the result, so the data is stored by the
 * time a test opens its screen. The tests sign a user up first.
 */
#pragma once

// Realistic clients for the registry screens, written through the service.
#include "core/models/cliente_anagrafica.h"
#include "services/anagrafica/clienti_service.h"
#include "support/wait_for.h"

#include <QList>

namespace RegistroTest {

inline ClienteAnagrafica cliente(const QString& nome, const QString& piva, const QString& cf, const QString& comune,
                                 const QString& prov, const QString& fonte = QStringLiteral("manuale"))
{
    ClienteAnagrafica c;
    c.denominazione = nome;
    // An empty argument leaves the field at the model's default instead of assigning an empty
    // string.
    if (!piva.isEmpty())
        c.piva = piva;
    if (!cf.isEmpty())
        c.codiceFiscale = cf;
    c.comune = comune;
    c.provincia = prov;
    // The address follows the town: a client without a town has no address either, which gives the
    // completion test empty fields to fill.
    c.indirizzo = comune.isEmpty() ? QString() : QStringLiteral("Via Roma 1");
    c.fonte = fonte;
    return c;
}

// Names, towns and sources here are expected values in the tests: "bol" must match just Bologna
// and Bolzano.
inline QList<ClienteAnagrafica> clientiDemo()
{
    return {
        cliente(QStringLiteral("Agenzia Creativa Blu S.r.l."), QStringLiteral("04567890123"), {},
                QStringLiteral("Bologna"), QStringLiteral("BO")),
        cliente(QStringLiteral("Bianchi Architetti Associati"), QStringLiteral("05678901234"), {},
                QStringLiteral("Firenze"), QStringLiteral("FI"), QStringLiteral("fic")),
        cliente(QStringLiteral("Caffè Centrale di Rossi Marco"), {}, QStringLiteral("RSSMRC80A01F205X"),
                QStringLiteral("Milano"), QStringLiteral("MI")),
        cliente(QStringLiteral("Dolomiti Outdoor S.n.c."), QStringLiteral("06789012345"), {}, QStringLiteral("Bolzano"),
                QStringLiteral("BZ"), QStringLiteral("fic")),
        cliente(QStringLiteral("Esposito Giulia"), {}, QStringLiteral("SPSGLI85C41F839K"), QStringLiteral("Napoli"),
                QStringLiteral("NA")),
        cliente(QStringLiteral("Ferri Consulting"), QStringLiteral("07890123456"), {}, QStringLiteral("Torino"),
                QStringLiteral("TO")),
        cliente(QStringLiteral("Gamma Software GmbH"), QStringLiteral("DE123456789"), {}, QStringLiteral("München"),
                {}),
        cliente(QStringLiteral("Hotel Lago Sereno"), QStringLiteral("08901234567"), {}, QStringLiteral("Como"),
                QStringLiteral("CO")),
    };
}

// Blocks until the save ends and returns the id the tests use to read the document back.
inline QString salva(ClienteAnagrafica c)
{
    return TestWait::waitFor(ClientiService::instance().salvaCliente(std::move(c)));
}

inline void salvaTutti(const QList<ClienteAnagrafica>& clienti)
{
    for (const ClienteAnagrafica& c : clienti)
        salva(c);
}

} // namespace RegistroTest
