#include "services/documenti/documenti_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/fatture/vista_documento.h"
#include "core/models/documento_record.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/utente_corrente.h"

namespace {

RestFirestore db()
{
    return RestBackend::instance().db();
}

QString documentiPath(const QString& uid)
{
    return UtenteCorrente::percorso(uid, QStringLiteral("documenti"));
}

} // namespace

DocumentiService& DocumentiService::instance()
{
    static DocumentiService service;
    return service;
}

QString DocumentiService::nuovoIdDocumento()
{
    return ClientiService::nuovoIdCliente();
}

QCoro::Task<> DocumentiService::salvaDocumento(QString clienteNome, QDateTime data, double imponibile, double imposta,
                                               QString numero, ValueMap payload, QString tipo)
{
    co_await creaDocumento(nuovoIdDocumento(), clienteNome, data, imponibile, imposta, numero, payload, tipo);
}

QCoro::Task<> DocumentiService::creaDocumento(QString id, QString clienteNome, QDateTime data, double imponibile,
                                              double imposta, QString numero, ValueMap payload, QString tipo)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u || id.isEmpty())
        co_return;
    co_await db().setDoc(documentiPath(*u) + u'/' + id,
                         DocumentoRecord::datiNuovo(tipo, numero, data, clienteNome, imponibile, imposta, payload),
                         true);
}

QCoro::Task<> DocumentiService::aggiornaDocumento(QString clienteNome, QDateTime data, QString id, double imponibile,
                                                  double imposta, QString numero, ValueMap payload)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u || id.isEmpty())
        co_return;
    co_await db().setDoc(documentiPath(*u) + u'/' + id,
                         DocumentoRecord::datiAggiornati(numero, data, clienteNome, imponibile, imposta, payload),
                         true);
}

QCoro::Task<std::optional<ValueMap>> DocumentiService::leggiDocumento(QString id)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u || id.isEmpty())
        co_return std::nullopt;
    const std::optional<ValueMap> doc = co_await db().getDoc(documentiPath(*u) + u'/' + id);
    if (!doc)
        co_return std::nullopt;
    ValueMap out;
    out.append(QStringLiteral("id"), id);
    for (const auto& [k, v] : *doc)
        out.insert(k, v);
    co_return out;
}

QCoro::Task<> DocumentiService::eliminaDocumento(QString id)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return;
    co_await db().deleteDoc(documentiPath(*u) + u'/' + id);
}

std::unique_ptr<LiveStream<QList<ValueMap>>> DocumentiService::streamDocumenti()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        return LiveStream<QList<ValueMap>>::once({});
    const QString path = documentiPath(*u);
    return restStream<QList<ValueMap>>({path},
                                       [path] { return db().query(path, {}, QStringLiteral("createdAt"), true, 50); });
}

std::unique_ptr<LiveStream<QList<ValueMap>>> DocumentiService::streamDocumentiDiTipo(QStringList tipi)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u || tipi.isEmpty())
        return LiveStream<QList<ValueMap>>::once({});
    const QString path = documentiPath(*u);
    return restStream<QList<ValueMap>>({path}, [path, tipi]() -> QCoro::Task<QList<ValueMap>> {
        // A query on `tipo` cannot find the records that lack it, which count as
        // proformas: that list reads the whole collection and keeps its kinds.
        QList<RestWhere> where;
        if (!tipi.contains(QStringLiteral("proforma"))) {
            ValueList valori;
            for (const QString& t : tipi)
                valori.append(Value(t));
            RestWhere perTipo;
            perTipo.field = QStringLiteral("tipo");
            perTipo.op = QStringLiteral("in");
            perTipo.value = Value(valori);
            where.append(perTipo);
        }
        const QList<ValueMap> rows = co_await db().query(path, where, QStringLiteral("createdAt"), true);
        QList<ValueMap> out;
        for (const ValueMap& row : rows) {
            if (VistaDocumento::traTipi(row, tipi))
                out << row;
        }
        co_return out;
    });
}
