#include "services/incassi/fic_service.h"

#include "backend/firestore_path.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "backend/rest_stream.h"
#include "core/rules/url_sicuro.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "services/accesso/auth_service.h"
#include "services/comuni/scritti_funzione.h"

#include <QDebug>

namespace {

// Outside the coroutines: g++ 12 mishandles braced lists of literals inside them.
QString percorsoUtente(const QString& uid)
{
    return FirestorePath::join({QStringLiteral("users"), uid});
}

// Where the import writes the invoices it brings: the register.
const QStringList kScritteDaSync{QStringLiteral("fatture")};

} // namespace

StatoFic StatoFic::daUtente(const std::optional<ValueMap>& utente)
{
    StatoFic s;
    if (!utente)
        return s;
    const Value fic = utente->value(u"fic");
    if (!fic.isMap())
        return s;
    s.collegato = true;
    const Value ultima = fic.toMap().value(u"lastSync");
    if (ultima.isTimestamp() || ultima.isDateTime())
        s.ultimaSincro = ultima.toDateTime();
    return s;
}

FicService& FicService::instance()
{
    static FicService service;
    return service;
}

QCoro::Task<> FicService::collega() const
{
    const Value risposta = co_await callFn(QStringLiteral("ficAuthUrl"), ValueMap());
    if (!risposta.isMap())
        throw FicException(QStringLiteral("Risposta di Fatture in Cloud non riconosciuta."));
    const Value url = risposta.toMap().value(u"url");
    if (url.isNull())
        throw FicException(QStringLiteral("URL di autorizzazione non disponibile."));
    if (!url.isString())
        throw FicException(QStringLiteral("Risposta di Fatture in Cloud non riconosciuta."));
    const QUrl indirizzo(url.toString().trimmed(), QUrl::StrictMode);
    if (!indirizzo.isValid())
        throw FicException(QStringLiteral("Indirizzo di autorizzazione non valido."));
    // The page takes the user's consent: never over plain http to another machine.
    if (!urlAutorizzazioneSicuro(indirizzo)) {
        qWarning().noquote() << "[fic] indirizzo di autorizzazione rifiutato, schema" << indirizzo.scheme();
        throw FicException(QStringLiteral("Indirizzo di autorizzazione non sicuro: non lo apro."));
    }
    // The desktop has no in-app browser view: the default browser is the only mode,
    // and whether it started is not looked at.
    if (!Platform::urlLauncher().open(indirizzo))
        qWarning().noquote() << "[fic] il browser non ha confermato l'apertura della pagina di autorizzazione";
}

QCoro::Task<std::pair<int, int>> FicService::sincronizza() const
{
    // The function writes the invoices it brings into the register itself, and
    // names them: the next list of them reads those again.
    const Value risposta = co_await ScrittiFunzione::chiama(QStringLiteral("ficSync"), kScritteDaSync, ValueMap());
    if (!risposta.isMap())
        throw FicException(QStringLiteral("Risposta di Fatture in Cloud non riconosciuta."));
    const ValueMap m = risposta.toMap();
    auto conteggio = [&m](QStringView chiave) -> int {
        const Value v = m.value(chiave);
        if (v.isNull())
            return 0;
        if (!v.isNumber())
            throw FicException(QStringLiteral("Risposta di Fatture in Cloud non riconosciuta."));
        return int(v.toInt(0));
    };
    const int emesse = conteggio(u"emesse");
    const int ricevute = conteggio(u"ricevute");
    co_return std::make_pair(emesse, ricevute);
}

std::unique_ptr<LiveStream<std::optional<ValueMap>>> FicService::watchUtente() const
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid)
        return LiveStream<std::optional<ValueMap>>::once(std::nullopt);
    const QString path = percorsoUtente(*uid);
    return restStream<std::optional<ValueMap>>({path}, [path]() -> QCoro::Task<std::optional<ValueMap>> {
        try {
            co_return co_await RestBackend::instance().db().getDoc(path);
        } catch (const std::exception& e) {
            qWarning().noquote() << "[fic] documento utente non letto:" << errorText(e);
        }
        co_return std::nullopt;
    });
}

QCoro::Task<> FicService::salvaFonteFatture(QString valore) const
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid)
        co_return;
    ValueMap dati;
    dati.insert(QStringLiteral("fonteFatture"), valore);
    co_await RestBackend::instance().db().setDoc(percorsoUtente(*uid), dati, true);
}

bool FicService::nonCollegato(const std::exception& e)
{
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e))
        if (f->code() == QStringLiteral("failed-precondition"))
            return true;
    return errorText(e).contains(QLatin1String("failed-precondition"));
}
