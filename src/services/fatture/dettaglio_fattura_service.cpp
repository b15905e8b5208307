#include "services/fatture/dettaglio_fattura_service.h"

#include "backend/firestore_path.h"
#include "backend/rest_backend.h"
#include "services/accesso/auth_service.h"

#include <QDebug>

namespace DettaglioFatturaService {

QCoro::Task<QString> linkPagamentoCarta(QString fatturaId)
{
    ValueMap args;
    args.insert(QStringLiteral("fatturaId"), fatturaId);
    const Value risposta = co_await callFn(QStringLiteral("avviaPagamentoFatturaMypos"), args);
    co_return risposta.toMap().value(u"checkoutUrl").toString();
}

QCoro::Task<bool> originaleDisponibile(QString fatturaId, bool inArchivio)
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid || fatturaId.isEmpty())
        co_return false;
    std::optional<ValueMap> doc;
    try {
        const QString path = FirestorePath::join(
            {QStringLiteral("users"), *uid, inArchivio ? QStringLiteral("fatture") : QStringLiteral("fatture_emesse"),
             fatturaId});
        doc = co_await RestBackend::instance().db().getDoc(path);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[dettaglio] verifica originale non riuscita:" << e.what();
        co_return true;
    }
    if (!doc)
        co_return false;
    if (!doc->value(u"openapiId").toString().trimmed().isEmpty())
        co_return true;
    const Value risposta = doc->value(u"rispostaSdi");
    co_return risposta.isMap() && !risposta.toMap().value(u"id").toString().trimmed().isEmpty();
}

} // namespace DettaglioFatturaService
