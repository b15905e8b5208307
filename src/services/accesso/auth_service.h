#pragma once

#include "core/value.h"

#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The account as screens and services see it, read from the backend's session
// at each call. Screens sign in, register and watch the session through it;
// the session calls fail with AuthError.
class AuthService : public QObject
{
    Q_OBJECT
public:
    static AuthService& instance();

    std::optional<QString> uid() const;
    std::optional<QString> email() const;
    // Signed in with a session that can be renewed: a user id and a refresh token.
    bool sessioneAttiva() const;

    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> registerAccount(QString email, QString password, QString name);
    QCoro::Task<> signOut();
    // Deletes the account in the backend, then ends the session.
    QCoro::Task<> deleteAccount();
    QCoro::Task<> cambiaPassword(QString oldPassword, QString newPassword);
    QCoro::Task<> sendPasswordReset(QString email);

    // The user document users/<uid>; nothing when signed out or when it does not exist.
    QCoro::Task<std::optional<ValueMap>> documentoUtente();
    // Asks the backend for the user's customer code; its answer as given.
    QCoro::Task<Value> assegnaCodiceCliente();

Q_SIGNALS:
    // The uid after every sign-in, registration, restore; nothing at sign-out.
    void authState(const std::optional<QString>& uid);

private:
    AuthService();
};
