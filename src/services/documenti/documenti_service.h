#pragma once

#include "core/live_stream.h"
#include "core/value.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <memory>
#include <optional>

// The non-fiscal documents (proformas, quotes, delivery notes…), users/{uid}/documenti.
// Signed out, readers give nothing and writers write nothing.
class DocumentiService
{
public:
    static DocumentiService& instance();

    QCoro::Task<> salvaDocumento(QString clienteNome, QDateTime data, double imponibile, double imposta, QString numero,
                                 ValueMap payload, QString tipo);
    // The same record under an id chosen before the first attempt (nuovoIdDocumento),
    // so a retry after an unheard write rewrites it instead of adding a second one.
    QCoro::Task<> creaDocumento(QString id, QString clienteNome, QDateTime data, double imponibile, double imposta,
                                QString numero, ValueMap payload, QString tipo);
    static QString nuovoIdDocumento();
    QCoro::Task<> aggiornaDocumento(QString clienteNome, QDateTime data, QString id, double imponibile, double imposta,
                                    QString numero, ValueMap payload);
    QCoro::Task<std::optional<ValueMap>> leggiDocumento(QString id);
    QCoro::Task<> eliminaDocumento(QString id);
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamDocumenti();
    // Every record of those kinds, newest first (a record without `tipo` is a proforma):
    // old documents of one kind stay reachable however many of another follow them.
    std::unique_ptr<LiveStream<QList<ValueMap>>> streamDocumentiDiTipo(QStringList tipi);

private:
    DocumentiService() = default;
};
