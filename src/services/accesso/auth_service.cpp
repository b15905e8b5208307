#include "services/accesso/auth_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_functions.h"
#include "core/errors.h"
#include "services/accesso/auth_error.h"
#include "services/notifiche/notifications_service.h"

#include <QDebug>

namespace {
RestAuth& session()
{
    return RestBackend::instance().auth();
}

// The session call's failure as the screens tell it apart.
QCoro::Task<> tradotto(QCoro::Task<> chiamata)
{
    try {
        co_await std::move(chiamata);
    } catch (const std::exception& e) {
        throw AuthError::da(e);
    }
}
} // namespace

AuthService::AuthService()
{
    connect(&session(), &RestAuth::authState, this, &AuthService::authState);
}

AuthService& AuthService::instance()
{
    static AuthService service;
    return service;
}

std::optional<QString> AuthService::uid() const
{
    return session().uid();
}

std::optional<QString> AuthService::email() const
{
    return session().email();
}

bool AuthService::sessioneAttiva() const
{
    return session().uid() && session().refreshToken();
}

QCoro::Task<> AuthService::signIn(QString email, QString password)
{
    return tradotto(session().signIn(std::move(email), std::move(password)));
}

QCoro::Task<> AuthService::registerAccount(QString email, QString password, QString name)
{
    return tradotto(session().registerAccount(std::move(email), std::move(password), std::move(name)));
}

QCoro::Task<> AuthService::signOut()
{
    try {
        co_await NotificationsService::instance().rimuoviTokenUtenteCorrente();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] push token not removed:" << errorText(e);
    }
    co_await session().signOut();
}

QCoro::Task<> AuthService::deleteAccount()
{
    co_await callFn(QStringLiteral("deleteMyAccount"));
    try {
        co_await session().signOut();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] account deleted; sign-out left a stored key:" << errorText(e);
    }
}

QCoro::Task<> AuthService::cambiaPassword(QString oldPassword, QString newPassword)
{
    return tradotto(session().cambiaPassword(std::move(oldPassword), std::move(newPassword)));
}

QCoro::Task<> AuthService::sendPasswordReset(QString email)
{
    return tradotto(session().sendPasswordReset(std::move(email)));
}

QCoro::Task<std::optional<ValueMap>> AuthService::documentoUtente()
{
    const std::optional<QString> id = uid();
    if (!id)
        co_return std::nullopt;
    co_return co_await RestBackend::instance().db().getDoc(QStringLiteral("users/") + *id);
}

QCoro::Task<Value> AuthService::assegnaCodiceCliente()
{
    co_return co_await callFn(QStringLiteral("assegnaCodiceCliente"));
}
