#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The OpenSSL primitives the backend needs, in Qt types.
namespace Crypto {

QByteArray randomBytes(int count);
// Letters and digits only, as Firestore's automatic ids and Firebase uids are.
QString randomId(int length);
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data);
QByteArray sha256(const QByteArray& data);
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// Compares in time independent of where the inputs differ.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);

QByteArray base64Url(const QByteArray& bytes); // no padding
std::optional<QByteArray> fromBase64Url(const QByteArray& text);

} // namespace Crypto
