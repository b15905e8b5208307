#pragma once

#include "backend/rest_http.h"
#include "core/value.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The one signed-in session: e-mail and password accounts of the identity
// service, the id token refreshed on demand, the session kept between runs
// (refresh token in the secure store, uid and e-mail in the preferences).
class RestAuth : public QObject
{
    Q_OBJECT
public:
    explicit RestAuth(QObject* parent = nullptr);

    // A valid id token, refreshed first when it is missing or expired.
    QCoro::Task<std::optional<QString>> getIdToken();
    QCoro::Task<> signIn(QString email, QString password);
    QCoro::Task<> registerAccount(QString email, QString password, QString name);
    QCoro::Task<> sendVerificationEmail();
    QCoro::Task<> sendPasswordReset(QString email);
    QCoro::Task<> cambiaPassword(QString oldPassword, QString newPassword);
    // Always ends signed out and emits the absent uid; a store that failed to
    // forget a key is reported afterwards.
    QCoro::Task<> signOut();

    // Reads the stored session and refreshes it; emits the stored uid. A
    // sign-in, registration or sign-out begun before it has its answers wins.
    QCoro::Task<> restore();
    // A signed-in user is on record: without one, restore() ends signed out.
    bool haSessioneSalvata() const;

    const std::optional<QString>& uid() const { return m_uid; }
    const std::optional<QString>& email() const { return m_email; }
    const std::optional<QString>& refreshToken() const { return m_refreshToken; }
    const std::optional<QDateTime>& expiry() const { return m_expiry; }

Q_SIGNALS:
    // The uid after every sign-in, registration, restore; nothing at sign-out.
    void authState(const std::optional<QString>& uid);

private:
    QCoro::Task<ValueMap> post(QString endpoint, ValueMap body);
    QCoro::Task<> refresh();
    QCoro::Task<RestResponse> richiestaToken(QString refreshToken);
    // Takes the token service's answer, or throws its refusal.
    void applyToken(const RestResponse& response);
    void applyLogin(const ValueMap& reply);
    QCoro::Task<> lookup();
    QCoro::Task<> persist();
    QCoro::Task<> assicuraDocumentoUtente(QString name);

    std::optional<QString> m_idToken;
    std::optional<QString> m_refreshToken;
    std::optional<QDateTime> m_expiry;
    std::optional<QString> m_uid;
    std::optional<QString> m_email;
    // Bumped whenever the session is replaced, so a refresh that started
    // before a sign-out or a new sign-in cannot bring the old session back.
    quint64 m_generation = 0;
};
