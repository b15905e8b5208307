/*
 * Forwards account requests to the session held by RestBackend and fixes the order of steps when a
 * user leaves. It keeps no copy of the uid or the email.
 */
#include "services/auth_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_functions.h"
#include "core/errors.h"
#include "services/notifications_service.h"

#include <QDebug>

namespace {
RestAuth& session()
{
    return RestBackend::instance().auth();
}
} // namespace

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

QCoro::Task<> AuthService::signOut()
{
    // Tried before the session ends, because the token belongs to the current user. A failure is
    // just logged, so it cannot block the sign-out.
    try {
        co_await NotificationsService::instance().rimuoviTokenUtenteCorrente();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] push token not removed:" << errorText(e);
    }
    co_await session().signOut();
}

QCoro::Task<> AuthService::deleteAccount()
{
    // Outside the try: when the deletion fails, the caller gets the exception and the session
    // stays open.
    co_await callFn(QStringLiteral("deleteMyAccount"));
    // The account is already gone here, so a sign-out error must not look like a failed deletion.
    try {
        co_await session().signOut();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[auth] account deleted; sign-out left a stored key:" << errorText(e);
    }
}

QCoro::Task<> AuthService::cambiaPassword(QString oldPassword, QString newPassword)
{
    co_await session().cambiaPassword(std::move(oldPassword), std::move(newPassword));
}

QCoro::Task<> AuthService::sendPasswordReset(QString email)
{
    co_await session().sendPasswordReset(std::move(email));
}
