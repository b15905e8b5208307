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
    // What it reads is held for its user until a write of the document or a change of user.
    QCoro::Task<std::optional<ValueMap>> documentoUtente();
    // The user document last read for the signed-in user, while nothing has written it since;
    // none when nothing is held.
    std::optional<ValueMap> documentoTenuto() const;
    // Asks the backend for the user's customer code; its answer as given. The function
    // writes the code into the user document: the one held takes the code of the answer.
    QCoro::Task<Value> assegnaCodiceCliente();

Q_SIGNALS:
    // The uid after every sign-in, registration, restore; nothing at sign-out.
    void authState(const std::optional<QString>& uid);

private:
    AuthService();
    void lasciaDocumento();

    struct DocumentoTenuto
    {
        QString uid;
        ValueMap documento;
    };
    std::optional<DocumentoTenuto> m_documento;
    quint64 m_generazioneDocumento = 0; // moved on by each let-go: a read begun before it keeps nothing
};
