/*
 * Sends a country and a VAT number to the verificaVies backend function and turns the answer map
 * into an EsitoVies. A failed call reaches the caller as a ViesException with a displayable text:
 * the server's own message if it has one, otherwise a sentence picked from the error code.
 */
#include "services/anagrafica/vies_service.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"

namespace {

// The server's own words: the message without the leading "verificaVies:".
QString messaggioServer(const RestFunctionsException& e)
{
    static const QString prefisso = QStringLiteral("verificaVies:");
    const QString& m = e.message();
    // A message made of the prefix alone comes out empty, and messaggioPer then uses its fallback.
    return (m.startsWith(prefisso) ? m.mid(prefisso.size()) : m).trimmed();
}

QString messaggioPer(const RestFunctionsException& e)
{
    const QString server = messaggioServer(e);
    const QString code = e.code().value_or(QString());
    QString fallback = QStringLiteral("Verifica non riuscita.");
    if (code == u"unavailable")
        fallback = QStringLiteral("I registri IVA europei non rispondono in questo momento.");
    else if (code == u"resource-exhausted" || code == u"permission-denied" || code == u"invalid-argument")
        fallback = QStringLiteral("Verifica non consentita.");
    return server.isEmpty() ? fallback : server;
}

ValueMap argomenti(const QString& paese, const QString& partitaIva)
{
    return ValueMap{{"paese", paese}, {"partitaIva", partitaIva}};
}

} // namespace

ViesService& ViesService::instance()
{
    static ViesService service;
    return service;
}

QCoro::Task<EsitoVies> ViesService::verifica(QString paese, QString partitaIva)
{
    Value risposta;
    try {
        risposta = co_await callFn(QStringLiteral("verificaVies"), argomenti(paese, partitaIva));
    } catch (const RestFunctionsException& e) {
        throw ViesException(messaggioPer(e));
    } catch (const std::exception& e) {
        throw ViesException(QStringLiteral("Verifica non riuscita: ") + errorText(e));
    }
    // Checked after the try block, so that neither handler above can catch this exception and
    // reword it.
    if (!risposta.isMap())
        throw ViesException(QStringLiteral("Risposta non riconosciuta dal server."));
    co_return EsitoVies::daMappa(risposta.toMap());
}
