#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Database;

// What an id token says about its holder.
struct IdTokenClaims
{
    QString uid;
    QString email;
    QString displayName;
    qint64 issuedAt = 0; // seconds since the epoch
    qint64 expiresAt = 0;
    qint64 authTime = 0;
};

// Firebase-shaped id tokens (JWT, HS256) signed with a secret kept in the data
// folder's database, so tokens survive a restart and no two folders share one.
class IdTokenSigner
{
public:
    static constexpr qint64 lifetimeSeconds = 3600;

    enum class Check { Valid, Expired, Invalid };

    IdTokenSigner(Database& db, QString projectId);

    // issuedAt: seconds since the epoch; now when negative.
    QString mint(const QString& uid, const QString& email, const QString& displayName, qint64 authTime,
                 qint64 issuedAt = -1) const;
    // Valid gives the claims; Expired and Invalid give nothing.
    Check verify(const QString& token, IdTokenClaims* claims) const;

private:
    QByteArray m_secret;
    QString m_projectId;
};
