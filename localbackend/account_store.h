#pragma once

#include <QString>

#include <optional>

class Database;

struct Account
{
    QString uid;
    QString email; // normalEmail() of the address
    QString displayName;
    QString passwordHash;
    bool emailVerified = false;
    qint64 createdAtMs = 0;
    qint64 lastLoginAtMs = 0;
    qint64 passwordUpdatedAtMs = 0;
    qint64 validSinceSecs = 0;

    // An id token issued (seconds since the epoch) before the account's sessions were last revoked.
    bool issuedBeforeValidSince(qint64 issuedAtSecs) const { return issuedAtSecs < validSinceSecs; }
};

// E-mail and password accounts and their refresh tokens. Refresh tokens are
// kept only as SHA-256 digests; revoking marks them, so a revoked one can be
// told from one that never existed.
class AccountStore
{
public:
    enum class RefreshCheck { Valid, Unknown, Revoked };

    explicit AccountStore(Database& db);

    // The one spelling of an address that accounts are kept and looked up by:
    // NFKC (full-width letters and composed accents fold in) and lower case, so
    // two addresses that read alike are one account.
    static QString normalEmail(const QString& email);

    std::optional<Account> byUid(const QString& uid) const;
    std::optional<Account> byEmail(const QString& email) const;
    // A new account; a random uid when none is given. `passwordHash`, when given,
    // is PasswordHash::make(password) made beforehand.
    Account create(const QString& email, const QString& password, const QString& uid = QString(),
                   const QString& passwordHash = QString());
    void setDisplayName(const QString& uid, const QString& name);
    // Also revokes every refresh token of the account.
    void setPassword(const QString& uid, const QString& password, const QString& passwordHash = QString());
    void recordLogin(const QString& uid);
    // The account and its tokens.
    void remove(const QString& uid);

    QString issueRefreshToken(const QString& uid);
    RefreshCheck checkRefreshToken(const QString& token, QString* uid) const;
    void revokeRefreshTokens(const QString& uid);

    Database& database() const { return m_db; }

private:
    void normaliseStoredEmails();

    Database& m_db;
};
