#pragma once

#include "core/live_stream.h"
#include "core/models/prodotto_listino.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <memory>
#include <optional>

// The user's price list and its code counter (users/{uid}/meta/listino).
// Errors of the REST client reach the caller unchanged; signed out, the
// readers give nothing and the writers fail with NO_SESSION.
class ListinoService
{
public:
    static ListinoService& instance();

    // Ordered by description; reloads after every local write.
    std::unique_ptr<LiveStream<QList<ProdottoListino>>> watchProdotti();
    // A product with an id is rewritten (createdAt kept); one without is
    // added, taking the next code unless it carries one.
    QCoro::Task<ProdottoListino> salva(ProdottoListino prodotto);
    QCoro::Task<> elimina(QString id);
    // Exact, case-sensitive match on the trimmed description.
    QCoro::Task<std::optional<ProdottoListino>> cercaPerDescrizione(QString descrizione);
    // Products copied from the linked Fatture in Cloud account; the list is not notified.
    QCoro::Task<int> importaDaFic();

    // "P" and the number padded to at least four digits.
    static QString codice(qint64 numero);

private:
    ListinoService() = default;

    QCoro::Task<QString> _nuovoCodice();
    QString _restPath() const;
};
