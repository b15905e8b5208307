/*
 * Mints and checks signed tokens for one project. The secret is loaded or created once, in the
 * constructor, so mint() and verify() need no database afterwards. mint() joins header, payload
 * and signature with dots; verify() goes the other way, testing the signature before it parses any
 * JSON, then the claims, and the expiry last, so Expired is said only of a token that is otherwise
 * good.
 */
#include "localbackend/id_token.h"

#include "core/json.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"

#include <QDateTime>

namespace {

// The first run on a database stores 32 random bytes, later ones read them back. Changing the
// stored value makes every token signed before it Invalid once the signer is built anew.
QByteArray loadOrCreateSecret(Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS server_secrets (name TEXT PRIMARY KEY, value BLOB NOT NULL)");
    Statement read = db.prepare("SELECT value FROM server_secrets WHERE name = 'jwt'");
    if (read.step())
        return read.blob(0);
    const QByteArray secret = Crypto::randomBytes(32);
    db.prepare("INSERT INTO server_secrets (name, value) VALUES ('jwt', ?)").bindBlob(1, secret).run();
    return secret;
}

// Only the canonical form of a part: the base64url alphabet, no padding, and the
// text the decoded bytes encode back to, so one token has exactly one spelling.
std::optional<QByteArray> canonicalPart(const QByteArray& text)
{
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok)
            return std::nullopt;
    }
    const auto decoded = Crypto::fromBase64Url(text);
    // The last character can carry bits that belong to no byte: "QQ" and "QR" both stand for 0x41,
    // but only "QQ" is what 0x41 encodes to.
    if (!decoded || Crypto::base64Url(*decoded) != text)
        return std::nullopt;
    return decoded;
}

} // namespace

IdTokenSigner::IdTokenSigner(Database& db, QString projectId)
    : m_secret(loadOrCreateSecret(db)), m_projectId(std::move(projectId))
{}

QString IdTokenSigner::mint(const QString& uid, const QString& email, const QString& displayName, qint64 authTime,
                            qint64 issuedAt) const
{
    const qint64 now = issuedAt >= 0 ? issuedAt : QDateTime::currentSecsSinceEpoch();
    ValueMap header{{"alg", "HS256"}, {"kid", "local"}, {"typ", "JWT"}};
    ValueMap payload;
    if (!displayName.isEmpty())
        payload.insert(QStringLiteral("name"), displayName);
    payload.insert(QStringLiteral("iss"), QString(QStringLiteral("https://securetoken.google.com/") + m_projectId));
    payload.insert(QStringLiteral("aud"), m_projectId);
    payload.insert(QStringLiteral("auth_time"), authTime);
    payload.insert(QStringLiteral("user_id"), uid);
    payload.insert(QStringLiteral("sub"), uid);
    payload.insert(QStringLiteral("iat"), now);
    payload.insert(QStringLiteral("exp"), now + lifetimeSeconds);
    payload.insert(QStringLiteral("email"), email);
    payload.insert(QStringLiteral("email_verified"), false);
    payload.insert(QStringLiteral("firebase"),
                   ValueMap{{"identities", ValueMap{{"email", ValueList{email}}}}, {"sign_in_provider", "password"}});
    // The signature covers the encoded text, dot included, so verify() can check it without
    // writing the JSON again.
    const QByteArray signingInput = Crypto::base64Url(Json::write(header)) + '.' +
                                    Crypto::base64Url(Json::write(payload));
    return QString::fromLatin1(signingInput + '.' + Crypto::base64Url(Crypto::hmacSha256(m_secret, signingInput)));
}

IdTokenSigner::Check IdTokenSigner::verify(const QString& token, IdTokenClaims* claims) const
{
    const QByteArray text = token.toLatin1();
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() != 3 || token.size() > 8192)
        return Check::Invalid;
    const auto signature = canonicalPart(parts[2]);
    // Compared in constant time, so the time taken does not show how many leading bytes of a
    // guessed signature were right.
    if (!signature || !Crypto::equalConstantTime(*signature, Crypto::hmacSha256(m_secret, parts[0] + '.' + parts[1])))
        return Check::Invalid;
    ValueMap header;
    ValueMap payload;
    try {
        const auto h = canonicalPart(parts[0]);
        const auto p = canonicalPart(parts[1]);
        if (!h || !p)
            return Check::Invalid;
        header = Json::parseObject(*h);
        payload = Json::parseObject(*p);
    } catch (const JsonError&) {
        return Check::Invalid;
    }
    // Audience and issuer tie the token to this project id: one minted under another id fails here
    // even with the same secret.
    if (header.value(u"alg").toString() != QLatin1StringView("HS256") ||
        payload.value(u"aud").toString() != m_projectId ||
        payload.value(u"iss").toString() != QStringLiteral("https://securetoken.google.com/") + m_projectId ||
        payload.value(u"sub").toString().isEmpty() || !payload.value(u"exp").isInt())
        return Check::Invalid;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The second named by exp is already too late: a token issued at 1000 is Valid at 4599 and
    // Expired at 4600.
    if (payload.value(u"exp").toInt() <= now)
        return Check::Expired;
    // Callers that want only the verdict may pass null; on the other verdicts the struct is left
    // untouched.
    if (claims) {
        claims->uid = payload.value(u"sub").toString();
        claims->email = payload.value(u"email").toString();
        claims->displayName = payload.value(u"name").toString();
        claims->issuedAt = payload.value(u"iat").toInt();
        claims->expiresAt = payload.value(u"exp").toInt();
        claims->authTime = payload.value(u"auth_time").toInt();
    }
    return Check::Valid;
}
