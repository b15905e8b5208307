/*
 * Wraps OpenSSL's random, hash, HMAC and key derivation calls in functions that take and return Qt
 * types and keep no state between calls. Where a call's result is checked, failure throws
 * BrivanaError, so no half-filled buffer is returned. Only fromBase64Url() reports bad input by an
 * empty optional instead.
 */
#include "localbackend/crypto.h"

#include "core/errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace Crypto {

QByteArray randomBytes(int count)
{
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw BrivanaError(QStringLiteral("no random bytes from OpenSSL"));
    return out;
}

QString randomId(int length)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    out.reserve(length);
    // A round may fall short, as 8 of the 256 byte values are rejected, so bytes are drawn until
    // the id is full. Byte 65 gives 65 % 62 = 3, the letter D; without the rejection, 248 to 255
    // would give A to H one more chance than the others.
    while (out.size() < length) {
        const QByteArray bytes = randomBytes(length);
        for (char c : bytes) {
            const auto u = static_cast<unsigned char>(c);
            // 248 = 4 * 62: rejecting the rest keeps every letter equally likely.
            if (u < 248 && out.size() < length)
                out += QLatin1Char(alphabet[u % 62]);
        }
    }
    return out;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& data)
{
    // Large enough for any digest OpenSSL offers; the result is cut to the length HMAC reports, 32
    // raw bytes for SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
              size_t(data.size()), out, &len))
        throw BrivanaError(QStringLiteral("HMAC failed"));
    return QByteArray(reinterpret_cast<const char*>(out), int(len));
}

QByteArray sha256(const QByteArray& data)
{
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), out);
    return QByteArray(reinterpret_cast<const char*>(out), SHA256_DIGEST_LENGTH);
}

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    // A count or length below 1 ends in the same error as a failed derivation, before any buffer
    // is made.
    if (iterations < 1 || length < 1)
        throw BrivanaError(QStringLiteral("PBKDF2 failed"));
    QByteArray out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw BrivanaError(QStringLiteral("PBKDF2 failed"));
    return out;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    // The size test also keeps CRYPTO_memcmp from reading past the shorter input. Differing
    // lengths return at once, so only the contents are compared in constant time.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::optional<QByteArray> fromBase64Url(const QByteArray& text)
{
    // Without the abort flag Qt skips characters outside the alphabet, and damaged text would
    // decode to some bytes instead of failing.
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding |
                                                           QByteArray::AbortOnBase64DecodingErrors |
                                                           QByteArray::OmitTrailingEquals);
    if (!result)
        return std::nullopt;
    return *result;
}

} // namespace Crypto
