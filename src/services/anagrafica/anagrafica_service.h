#pragma once

#include "core/errors.h"
#include "core/live_stream.h"
#include "core/models/cliente_anagrafica.h"
#include "core/models/cliente_fattura.h"
#include "core/models/company_result.h"
#include "core/models/conto_pagamento.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <memory>
#include <optional>
#include <utility>

// What the invoice editor hands over once the intermediary has accepted an invoice.
struct DatiEmissione
{
    std::optional<ValueMap> registro;   // the FatturaDoc map for `fatture`
    std::optional<QString> registroId;
    std::optional<QString> attivitaId;
    ClienteFattura cliente;
    QString clienteNome;
    double imponibile = 0;
    double imposta = 0;
    QDateTime data;
    std::optional<QDateTime> dataPagamento;
    std::optional<QString> documentoDaEliminare;
    std::optional<QString> documentoDaConvertire;
    QString numero;
    bool pagata = false;
    ValueMap payload;
    std::optional<ValueMap> rispostaSdi;
    std::optional<QString> sdiStatus;
    QString serie;
    QString tipoDocumento;
};

// How a completion of the registry from the business register went.
struct EsitoCompletamento
{
    int aggiornati = 0;
    int pecTrovate = 0;
    int nonTrovati = 0; // not in the register, or the lookup or the write failed
};

// A number could not be reserved because other windows kept moving the counter.
class NumerazioneContesaException : public BrivanaError
{
public:
    using BrivanaError::BrivanaError;
    QString typeName() const override { return QStringLiteral("NumerazioneContesaException"); }
};

// The user's registry store: clients, series counters, non-fiscal documents and
// issued invoices, the default activity and the billing data. The user id is
// read from the session at every call; signed out, readers give nothing and
// writers write nothing (salvaCliente and eliminaCliente fail with NO_SESSION).
class AnagraficaService
{
public:
    static AnagraficaService& instance();

    // Clients.
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> streamClienti();
    // A client without an id is created under a fresh one; the form that may
    // retry gives the id it chose with nuovoIdCliente, so a retry after an
    // unknown outcome rewrites the same document instead of adding a twin.
    QCoro::Task<QString> salvaCliente(ClienteAnagrafica cliente);
    QCoro::Task<QString> creaCliente(QString id, ClienteAnagrafica cliente);
    static QString nuovoIdCliente();
    QCoro::Task<> eliminaCliente(QString id);
    QCoro::Task<std::optional<QString>> emailCliente(std::optional<QString> codiceFiscale, std::optional<QString> piva);
    QCoro::Task<std::optional<QString>> pecCliente(std::optional<QString> codiceFiscale, std::optional<QString> piva);
    QCoro::Task<std::optional<QString>> telefonoCliente(std::optional<QString> codiceFiscale,
                                                        std::optional<QString> piva);
    QCoro::Task<> upsertDaFattura(ClienteFattura cliente);
    QCoro::Task<int> importaDaFic();

    // Completion from the business register: the clients with a VAT number and
    // no PEC, each one's blanks filled from its company (never what it holds),
    // and the run over them, one lookup and one write at a time.
    static QList<ClienteAnagrafica> daCompletare(const QList<ClienteAnagrafica>& registro);
    static ClienteAnagrafica completato(const ClienteAnagrafica& cliente, const CompanyResult& impresa);
    QCoro::Task<EsitoCompletamento> completaDaRegistro(QList<ClienteAnagrafica> candidati);

    // Series counters.
    QCoro::Task<qint64> prossimoNumeroProposto(int anno, QString serie);
    QCoro::Task<qint64> ultimoProgressivo(QString serie);
    QCoro::Task<qint64> riservaNumero(qint64 voluto, int anno, QString serie);
    // The same reservation, with the counter it replaced.
    struct Riserva
    {
        qint64 numero = 0;
        qint64 precedente = 0;
    };
    QCoro::Task<Riserva> riserva(qint64 voluto, int anno, QString serie);
    // Gives a reserved number back, if it is still the last one reserved: the
    // counter returns to what it was, and a number reserved since is never
    // touched. The counter as it stands afterwards.
    struct Restituzione
    {
        bool restituito = false;
        qint64 contatore = 0;
    };
    QCoro::Task<Restituzione> restituisciNumero(Riserva riserva, int anno, QString serie);
    QCoro::Task<> impostaProgressivo(qint64 numero, QString serie);

    // Non-fiscal documents, issued invoices, default activity.
    QCoro::Task<> salvaDocumento(QString clienteNome, QDateTime data, double imponibile, double imposta,
                                 QString numero, ValueMap payload, QString tipo);
    // The same record under an id chosen before the first attempt (nuovoIdDocumento),
    // so a retry after an unheard write rewrites it instead of adding a second one.
    QCoro::Task<> creaDocumento(QString id, QString clienteNome, QDateTime data, double imponibile, double imposta,
                                QString numero, ValueMap payload, QString tipo);
    static QString nuovoIdDocumento() { return nuovoIdCliente(); }
    QCoro::Task<> aggiornaDocumento(QString clienteNome, QDateTime data, QString id, double imponibile,
                                    double imposta, QString numero, ValueMap payload);
    QCoro::Task<std::optional<ValueMap>> leggiDocumento(QString id);
    QCoro::Task<> eliminaDocumento(QString id);
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamDocumenti();
    // Every record of those kinds, newest first (a record without `tipo` is a proforma):
    // old documents of one kind stay reachable however many of another follow them.
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamDocumentiDiTipo(QStringList tipi);
    // Gives the id the record was written under (none when signed out).
    QCoro::Task<std::optional<QString>> registraEmissione(DatiEmissione dati);
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamEmesse();
    QCoro::Task<std::optional<QString>> attivitaDefault();
    QCoro::Task<> setAttivitaDefault(QString id);

    // Billing data, users/{uid}/meta/pagamento.
    QCoro::Task<std::optional<ValueMap>> datiPagamento();
    QCoro::Task<QList<ContoPagamento>> conti();
    QCoro::Task<std::optional<ContoPagamento>> contoPredefinito();
    QCoro::Task<> salvaDatiPagamento(QString beneficiario, QString iban, QString metodo, QString termine);
    QCoro::Task<> salvaConti(QList<ContoPagamento> conti);

    static constexpr int kTentativiRiserva = 8;

private:
    AnagraficaService() = default;

    static std::optional<QString> uid();
    static QString utentePath(const QString& uid, const QString& rest);
    QCoro::Task<std::optional<std::pair<QString, ValueMap>>> cercaCliente(std::optional<QString> piva,
                                                                          std::optional<QString> codiceFiscale);
    QCoro::Task<std::optional<std::pair<QString, ClienteAnagrafica>>> preparaUpsertCliente(ClienteFattura cliente);
    QCoro::Task<qint64> leggiProgressivo(QString uid, QString serie, int anno);
    QCoro::Task<QString> idEmessaLibero(QString uid, QString serie, int anno, QString numero);
};
