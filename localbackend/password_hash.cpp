/*
 * Turns passwords into strings that carry their own scheme, rounds and salt, so that matches() can
 * repeat the derivation from the stored string alone.
 */
#include "localbackend/password_hash.h"

#include "localbackend/crypto.h"

#include <QStringList>

namespace PasswordHash {
namespace {
// Applies to new hashes only; matches() takes the rounds from the stored string, so older hashes
// still work after a change here.
constexpr int iterations = 100000;
constexpr int hashLength = 32;
const QLatin1StringView scheme("pbkdf2_sha256");
} // namespace

QString make(const QString& password)
{
    const QByteArray salt = Crypto::randomBytes(16);
    const QByteArray hash = Crypto::pbkdf2Sha256(password.toUtf8(), salt, iterations, hashLength);
    return QStringList{scheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(hash.toBase64())}
        .join(u'$');
}

bool matches(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != scheme)
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    if (!ok || rounds < 1 || rounds > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // An empty hash is refused, because a derivation of zero bytes would equal it for whatever
    // password was given.
    if (expected.isEmpty())
        return false;
    return Crypto::equalConstantTime(Crypto::pbkdf2Sha256(password.toUtf8(), salt, rounds, int(expected.size())),
                                     expected);
}

void matchesNothing(const QString& password)
{
    static const QByteArray salt(16, '\0');
    // Only the time counts, so rounds and length are those make() uses.
    const QByteArray hash = Crypto::pbkdf2Sha256(password.toUtf8(), salt, iterations, hashLength);
    Q_UNUSED(hash);
}

} // namespace PasswordHash
