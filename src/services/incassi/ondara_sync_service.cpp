/*
 * Talks to the backend about the receipt import: it follows the state document, starts a run on
 * request and switches the import on or off. Reading the state tolerates failure, while the two
 * commands let exceptions reach the caller.
 */
#include "services/incassi/ondara_sync_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "backend/rest_stream.h"
#include "core/errors.h"
#include "services/comuni/scritti_funzione.h"

#include <QDebug>

namespace {

// Where the import writes the day's receipts.
const QStringList kScritteDaImport{QStringLiteral("incassi")};

} // namespace

OndaraSyncService& OndaraSyncService::instance()
{
    static OndaraSyncService service;
    return service;
}

std::unique_ptr<LiveStream<std::optional<ValueMap>>> OndaraSyncService::watch() const
{
    return restStream<std::optional<ValueMap>>(
        {QStringLiteral("app_config/ondara_sync")}, []() -> QCoro::Task<std::optional<ValueMap>> {
            // A failed read is logged and ends in the same empty value as an absent document, so
            // whoever watches gets a value instead of an error.
            try {
                co_return co_await RestBackend::instance().db().getDoc(QStringLiteral("app_config/ondara_sync"));
            } catch (const std::exception& e) {
                qWarning().noquote() << "[ondara] stato non letto:" << errorText(e);
            }
            co_return std::nullopt;
        });
}

QCoro::Task<ValueMap> OndaraSyncService::importaOra() const
{
    // The function writes the day's receipts into the collections itself, and
    // names them: the next list of them reads those again.
    const Value risposta = co_await ScrittiFunzione::chiama(QStringLiteral("ondaraSyncOra"), kScritteDaImport,
                                                            ValueMap());
    // Checked after the function has run, so receipts may already be written when this throws.
    if (!risposta.isMap())
        throw RestFunctionsException(QStringLiteral("ondaraSyncOra: risposta non riconosciuta"), std::nullopt);
    co_return risposta.toMap();
}

// Sends just the new flag and ignores the answer; completing without an exception is the sign of
// success.
QCoro::Task<> OndaraSyncService::imposta(bool attivo) const
{
    ValueMap args;
    args.insert(QStringLiteral("attivo"), attivo);
    co_await callFn(QStringLiteral("ondaraSyncImposta"), args);
}
