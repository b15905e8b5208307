#pragma once

#include "core/live_stream.h"
#include "core/models/cliente_fattura.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// What the invoice editor hands over once the intermediary has accepted an invoice.
struct DatiEmissione
{
    std::optional<ValueMap> registro; // the FatturaDoc map for `fatture`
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

// The issued-invoice records, users/{uid}/fatture_emesse: what was sent through
// the intermediary, as sent. Signed out, nothing is read or written.
class FattureEmesseService
{
public:
    static FattureEmesseService& instance();

    // Writes the record, the register entry, the client and the source document's
    // fate, in that order; gives the id the record was written under (none when signed out).
    QCoro::Task<std::optional<QString>> registraEmissione(DatiEmissione dati);
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamEmesse();

private:
    FattureEmesseService() = default;
    QCoro::Task<QString> idEmessaLibero(QString uid, QString serie, int anno, QString numero);
};
