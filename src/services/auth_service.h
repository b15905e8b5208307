#pragma once

#include <QString>
#include <QCoroTask>

#include <optional>

// The account as screens and services see it, read from the backend's session at each call.
class AuthService
{
public:
    static AuthService& instance();

    std::optional<QString> uid() const;
    std::optional<QString> email() const;
    QCoro::Task<> signOut();
    // Deletes the account in the backend, then ends the session.
    QCoro::Task<> deleteAccount();
    QCoro::Task<> cambiaPassword(QString oldPassword, QString newPassword);
    QCoro::Task<> sendPasswordReset(QString email);

private:
    AuthService() = default;
};
