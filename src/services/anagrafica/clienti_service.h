#pragma once

#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/company_result.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// How a completion of the registry from the business register went.
struct EsitoCompletamento
{
    int aggiornati = 0;
    int pecTrovate = 0;
    int nonTrovati = 0; // not in the register, or the lookup or the write failed
};

// The user's client registry, users/{uid}/clienti_anagrafica. The user id is
// read from the session at every call; signed out, readers give nothing and
// writers write nothing (salvaCliente and eliminaCliente fail with NO_SESSION).
class ClientiService
{
public:
    static ClientiService& instance();

    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> watchClienti();
    // How many clients the registry holds, live, without making a client of each record.
    std::unique_ptr<LiveStream<int>> watchConto();
    // A client without an id is created under a fresh one; the form that may
    // retry gives the id it chose with nuovoIdCliente, so a retry after an
    // unknown outcome rewrites the same document instead of adding a twin.
    QCoro::Task<QString> salvaCliente(ClienteAnagrafica cliente);
    QCoro::Task<QString> creaCliente(QString id, ClienteAnagrafica cliente);
    // The store's own shape of id, for any record that must keep its id across retries.
    static QString nuovoIdCliente();
    QCoro::Task<> eliminaCliente(QString id);
    QCoro::Task<std::optional<QString>> emailCliente(std::optional<QString> codiceFiscale, std::optional<QString> piva);
    QCoro::Task<std::optional<QString>> pecCliente(std::optional<QString> codiceFiscale, std::optional<QString> piva);
    QCoro::Task<std::optional<QString>> telefonoCliente(std::optional<QString> codiceFiscale,
                                                        std::optional<QString> piva);
    QCoro::Task<> upsertDaFattura(ClienteFattura cliente);
    // The client an invoice's customer becomes, matched to the stored one (its id
    // kept, its blanks filled from what the registry holds); none signed out or
    // for a customer without a name. Nothing is written.
    QCoro::Task<std::optional<ClienteAnagrafica>> preparaUpsertCliente(ClienteFattura cliente);
    QCoro::Task<int> importaDaFic();

    // Completion from the business register: the clients with a VAT number and
    // no PEC, each one's blanks filled from its company (never what it holds),
    // and the run over them, one lookup and one write at a time.
    static QList<ClienteAnagrafica> daCompletare(const QList<ClienteAnagrafica>& registro);
    static ClienteAnagrafica completato(const ClienteAnagrafica& cliente, const CompanyResult& impresa);
    QCoro::Task<EsitoCompletamento> completaDaRegistro(QList<ClienteAnagrafica> candidati);

private:
    ClientiService() = default;

    QCoro::Task<std::optional<std::pair<QString, ValueMap>>> cercaCliente(std::optional<QString> piva,
                                                                          std::optional<QString> codiceFiscale);
};
