#include "services/comuni/scritti_funzione.h"

#include "backend/rest_auth.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/utente_corrente.h"

#include <QDebug>

namespace {

// The ids of a collection as the answer lists them, or nothing when it cannot be trusted.
std::optional<QStringList> idsDi(const Value& elenco)
{
    if (!elenco.isList() || elenco.toList().size() > ScrittiFunzione::kMassimoDocumenti)
        return std::nullopt;
    QStringList ids;
    ids.reserve(elenco.toList().size());
    for (const Value& v : elenco.toList()) {
        // An id is one segment of a path: anything else names no document of the collection.
        if (!v.isString())
            return std::nullopt;
        const QString id = v.toString();
        if (id.isEmpty() || id.contains(u'/') || id == u"." || id == u"..")
            return std::nullopt;
        ids << id;
    }
    return ids;
}

bool rifiutataPrima(const std::exception_ptr& errore)
{
    try {
        std::rethrow_exception(errore);
    } catch (const RestAuthException&) {
        return true; // no session: nothing was sent
    } catch (const RestFunctionsException& e) {
        // The codes of a request judged and turned down before any work.
        static const QStringList prima{QStringLiteral("invalid-argument"), QStringLiteral("failed-precondition"),
                                       QStringLiteral("permission-denied"), QStringLiteral("unauthenticated")};
        return e.code() && prima.contains(*e.code());
    } catch (...) {
        return false;
    }
}

} // namespace

QStringList ScrittiFunzione::dopoRisposta(const Value& risposta, const QStringList& collezioni)
{
    // Signed out meanwhile: nothing is held.
    const QString uid = UtenteCorrente::uid().value_or(QString());
    if (uid.isEmpty())
        return {};
    AnnoTenuto& tenuto = AnnoTenuto::instance();
    const Value* scritti = risposta.isMap() ? risposta.toMap().find(u"scritti") : nullptr;
    // Those it may write, and any other held one it says it wrote.
    QStringList tutte = collezioni;
    if (scritti && scritti->isMap())
        for (const auto& [nome, elenco] : scritti->toMap())
            if (AnnoTenuto::tiene(nome) && !tutte.contains(nome))
                tutte << nome;
    QStringList percorsi;
    for (const QString& collezione : std::as_const(tutte)) {
        if (!scritti || !scritti->isMap()) {
            tenuto.rileggi(collezione);
            continue;
        }
        const Value* elenco = scritti->toMap().find(collezione);
        if (!elenco)
            continue; // left alone
        const std::optional<QStringList> ids = idsDi(*elenco);
        if (!ids) {
            qWarning().noquote() << "[funzioni] documenti scritti in" << collezione
                                 << "non elencati per intero: rileggo la raccolta";
            tenuto.rileggi(collezione);
            continue;
        }
        tenuto.rileggiDocumenti(collezione, *ids);
        for (const QString& id : *ids)
            percorsi << UtenteCorrente::percorso(uid, collezione + u'/' + id);
    }
    return percorsi;
}

QCoro::Task<Value> ScrittiFunzione::chiama(QString funzione, QStringList collezioni, std::optional<ValueMap> args)
{
    Value risposta;
    try {
        risposta = co_await callFn(funzione, std::move(args));
    } catch (...) {
        dopoErrore(std::current_exception(), collezioni);
        throw;
    }
    dopoRisposta(risposta, collezioni);
    co_return risposta;
}

void ScrittiFunzione::dopoErrore(const std::exception_ptr& errore, const QStringList& collezioni)
{
    if (!rifiutataPrima(errore))
        senzaRisposta(collezioni);
}

void ScrittiFunzione::senzaRisposta(const QStringList& collezioni)
{
    for (const QString& collezione : collezioni)
        AnnoTenuto::instance().rileggi(collezione);
}
