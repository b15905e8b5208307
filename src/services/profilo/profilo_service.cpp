#include "services/profilo/profilo_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_stream.h"
#include "core/errors.h"
#include "services/accesso/auth_service.h"

#include <QDebug>

namespace {

// Without a session nothing is sent: the read and the write fail with NO_SESSION.
QString restPath()
{
    const std::optional<QString> uid = AuthService::instance().uid();
    if (!uid)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    return QStringLiteral("users/") + *uid;
}

QCoro::Task<std::optional<ProfiloFiscale>> leggi()
{
    const QString path = restPath();
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(path);
    if (!doc)
        co_return std::nullopt;
    const Value profilo = doc->value(u"profilo");
    if (!profilo.isMap())
        co_return std::nullopt;
    co_return ProfiloFiscale::fromMap(profilo.toMap());
}

} // namespace

ProfiloService& ProfiloService::instance()
{
    static ProfiloService service;
    return service;
}

QCoro::Task<std::optional<ProfiloFiscale>> ProfiloService::loadOrThrow()
{
    return leggi();
}

QCoro::Task<std::optional<ProfiloFiscale>> ProfiloService::load()
{
    try {
        co_return co_await leggi();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[profilo] lettura non riuscita: " + errorText(e);
        co_return std::nullopt;
    }
}

std::unique_ptr<LiveStream<std::optional<ProfiloFiscale>>> ProfiloService::watch()
{
    return restStream<std::optional<ProfiloFiscale>>({QStringLiteral("users/*")}, [] { return leggi(); });
}

QCoro::Task<> ProfiloService::salva(ProfiloFiscale profilo)
{
    const QString path = restPath();
    co_await RestBackend::instance().db().setDoc(path, profilo.toMap(), true);
}
