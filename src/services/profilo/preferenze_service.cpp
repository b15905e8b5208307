/*
 * Keeps one preference of the signed-in user, the activity id, in that user's own document. Both
 * directions trim the id and treat a blank one as none, so a caller gets either a non-blank id or
 * nothing.
 */
#include "services/profilo/preferenze_service.h"

#include "backend/rest_backend.h"
#include "services/comuni/utente_corrente.h"

namespace {

QString preferenzePath(const QString& uid)
{
    return UtenteCorrente::percorso(uid, QStringLiteral("meta/preferenze"));
}

ValueMap datiPreferenze(const QString& attivita)
{
    ValueMap m;
    m.append(QStringLiteral("attivitaDefault"), attivita);
    m.append(QStringLiteral("updatedAt"), RestServerTime{});
    return m;
}

} // namespace

PreferenzeService& PreferenzeService::instance()
{
    static PreferenzeService service;
    return service;
}

QCoro::Task<std::optional<QString>> PreferenzeService::attivitaDefault()
{
    const std::optional<QString> u = UtenteCorrente::uid();
    if (!u)
        co_return std::nullopt;
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(preferenzePath(*u));
    // A missing document becomes a null value, then an empty id, and comes back as none, just like
    // an id of spaces.
    const Value v = doc ? doc->value(u"attivitaDefault") : Value();
    const QString id = v.isNull() ? QString() : v.textForm().trimmed();
    co_return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QCoro::Task<> PreferenzeService::setAttivitaDefault(QString id)
{
    const std::optional<QString> u = UtenteCorrente::uid();
    const QString pulito = id.trimmed();
    // A blank id is dropped without a write, so the stored activity can be changed here but not
    // cleared.
    if (!u || pulito.isEmpty())
        co_return;
    co_await RestBackend::instance().db().setDoc(preferenzePath(*u), datiPreferenze(pulito), true);
}
