/*
 * Keeps accounts and refresh tokens in two database tables, which the constructor creates when
 * absent before it brings stored addresses to their normal form. Lookups and inserts pass
 * addresses through the same normalisation, so the UNIQUE email column holds one account per
 * normal form. A refresh token leaves as plain text once, from the call that issues it; afterwards
 * it is found by hashing what the client presents. Changing the password or removing the account
 * revokes its tokens.
 */
#include "localbackend/account_store.h"

#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/password_hash.h"

#include <QDateTime>

namespace {

// The column order is what rowToAccount reads by index, so change both together. The trailing
// space lets a WHERE clause be appended directly.
constexpr const char* accountColumns =
    "SELECT uid, email, display_name, password_hash, email_verified, created_at, last_login_at, "
    "password_updated_at, valid_since FROM accounts ";

Account rowToAccount(const Statement& st)
{
    Account a;
    a.uid = st.text(0);
    a.email = st.text(1);
    a.displayName = st.text(2);
    a.passwordHash = st.text(3);
    a.emailVerified = st.integer(4) != 0;
    a.createdAtMs = st.integer(5);
    a.lastLoginAtMs = st.integer(6);
    a.passwordUpdatedAtMs = st.integer(7);
    a.validSinceSecs = st.integer(8);
    return a;
}

// Unsalted on purpose of lookup: the same token must give the same text, since the digest is the
// primary key it is searched by.
QString digest(const QString& token)
{
    return QString::fromLatin1(Crypto::sha256(token.toUtf8()).toHex());
}

} // namespace

AccountStore::AccountStore(Database& db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS accounts ("
              " uid TEXT PRIMARY KEY,"
              " email TEXT NOT NULL UNIQUE,"
              " display_name TEXT NOT NULL DEFAULT '',"
              " password_hash TEXT NOT NULL,"
              " email_verified INTEGER NOT NULL DEFAULT 0,"
              " created_at INTEGER NOT NULL,"
              " last_login_at INTEGER NOT NULL DEFAULT 0,"
              " password_updated_at INTEGER NOT NULL,"
              " valid_since INTEGER NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS refresh_tokens ("
              " digest TEXT PRIMARY KEY,"
              " uid TEXT NOT NULL,"
              " created_at INTEGER NOT NULL,"
              " revoked INTEGER NOT NULL DEFAULT 0)");
    m_db.exec("CREATE INDEX IF NOT EXISTS refresh_tokens_uid ON refresh_tokens (uid)");
    normaliseStoredEmails();
}

QString AccountStore::normalEmail(const QString& email)
{
    return email.normalized(QString::NormalizationForm_KC).toLower();
}

// Accounts made before addresses were normalised take their normal form, unless
// another account holds it already: that one keeps its address as it was typed,
// and signs in with exactly that spelling.
void AccountStore::normaliseStoredEmails()
{
    // Changes are gathered first and the SELECT statement goes out of scope before any row is
    // updated, so the scan never runs over rows being rewritten.
    QList<QPair<QString, QString>> changes;
    {
        Statement st = m_db.prepare("SELECT uid, email FROM accounts");
        while (st.step()) {
            const QString email = st.text(1);
            const QString normal = normalEmail(email);
            if (normal != email)
                changes.append({st.text(0), normal});
        }
    }
    if (changes.isEmpty())
        return;
    Transaction tx(m_db);
    for (const auto& [uid, normal] : changes) {
        Statement taken = m_db.prepare("SELECT 1 FROM accounts WHERE email = ?");
        taken.bind(1, normal);
        if (taken.step())
            continue;
        m_db.prepare("UPDATE accounts SET email = ? WHERE uid = ?").bind(1, normal).bind(2, uid).run();
    }
    tx.commit();
}

std::optional<Account> AccountStore::byUid(const QString& uid) const
{
    Statement st = m_db.prepare(QByteArray(QByteArray(accountColumns) + "WHERE uid = ?").constData());
    st.bind(1, uid);
    if (!st.step())
        return std::nullopt;
    return rowToAccount(st);
}

std::optional<Account> AccountStore::byEmail(const QString& email) const
{
    const QString normal = normalEmail(email);
    // An older account whose normal form another one held answers to its own spelling first.
    const QString typed = email.toLower();
    // When both forms agree, as for plain ASCII, the query below covers it. They differ for
    // full-width letters, for instance, which lower case keeps and NFKC folds.
    if (typed != normal) {
        Statement st = m_db.prepare(QByteArray(QByteArray(accountColumns) + "WHERE email = ?").constData());
        st.bind(1, typed);
        if (st.step())
            return rowToAccount(st);
    }
    Statement st = m_db.prepare(QByteArray(QByteArray(accountColumns) + "WHERE email = ?").constData());
    st.bind(1, normal);
    if (!st.step())
        return std::nullopt;
    return rowToAccount(st);
}

Account AccountStore::create(const QString& email, const QString& password, const QString& uid,
                             const QString& passwordHash)
{
    // The columns left out of the INSERT take table defaults equal to the struct's own, so the
    // returned account matches its new row.
    Account a;
    a.uid = uid.isEmpty() ? Crypto::randomId(28) : uid;
    a.email = normalEmail(email);
    a.passwordHash = passwordHash.isEmpty() ? PasswordHash::make(password) : passwordHash;
    a.createdAtMs = QDateTime::currentMSecsSinceEpoch();
    a.passwordUpdatedAtMs = a.createdAtMs;
    // Whole seconds, rounded down: created at 5999 ms gives 5, and an id token issued in second 5
    // passes because issuedBeforeValidSince compares strictly.
    a.validSinceSecs = a.createdAtMs / 1000;
    m_db.prepare("INSERT INTO accounts (uid, email, password_hash, created_at, password_updated_at, valid_since)"
                 " VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(a.uid, a.email, a.passwordHash, a.createdAtMs, a.passwordUpdatedAtMs, a.validSinceSecs)
        .run();
    return a;
}

void AccountStore::setDisplayName(const QString& uid, const QString& name)
{
    m_db.prepare("UPDATE accounts SET display_name = ? WHERE uid = ?").bind(1, name).bind(2, uid).run();
}

void AccountStore::setPassword(const QString& uid, const QString& password, const QString& passwordHash)
{
    // One reading of the clock serves both columns. Moving valid_since forward makes id tokens
    // from earlier seconds count as issued before it; refresh tokens carry no such check here and
    // are revoked separately below.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_db.prepare("UPDATE accounts SET password_hash = ?, password_updated_at = ?, valid_since = ? WHERE uid = ?")
        .bind(1, passwordHash.isEmpty() ? PasswordHash::make(password) : passwordHash)
        .bind(2, now)
        .bind(3, now / 1000)
        .bind(4, uid)
        .run();
    revokeRefreshTokens(uid);
}

void AccountStore::recordLogin(const QString& uid)
{
    m_db.prepare("UPDATE accounts SET last_login_at = ? WHERE uid = ?")
        .bind(1, QDateTime::currentMSecsSinceEpoch())
        .bind(2, uid)
        .run();
}

void AccountStore::remove(const QString& uid)
{
    m_db.prepare("DELETE FROM accounts WHERE uid = ?").bind(1, uid).run();
    // The digests stay, revoked, so a refresh can still say the user is gone.
    revokeRefreshTokens(uid);
}

QString AccountStore::issueRefreshToken(const QString& uid)
{
    // 48 bytes encode to 64 base64 characters with no remainder. Only the digest is stored, so a
    // lost token cannot be read back.
    const QString token = QString::fromLatin1(Crypto::base64Url(Crypto::randomBytes(48)));
    m_db.prepare("INSERT INTO refresh_tokens (digest, uid, created_at) VALUES (?, ?, ?)")
        .bind(1, digest(token))
        .bind(2, uid)
        .bind(3, QDateTime::currentMSecsSinceEpoch())
        .run();
    return token;
}

AccountStore::RefreshCheck AccountStore::checkRefreshToken(const QString& token, QString* uid) const
{
    Statement st = m_db.prepare("SELECT uid, revoked FROM refresh_tokens WHERE digest = ?");
    st.bind(1, digest(token));
    if (!st.step())
        return RefreshCheck::Unknown;
    // Filled in for revoked tokens too, so the caller can still look up whose it was; an unknown
    // token leaves it untouched.
    if (uid)
        *uid = st.text(0);
    return st.integer(1) ? RefreshCheck::Revoked : RefreshCheck::Valid;
}

void AccountStore::revokeRefreshTokens(const QString& uid)
{
    m_db.prepare("UPDATE refresh_tokens SET revoked = 1 WHERE uid = ?").bind(1, uid).run();
}
