#include "localbackend/request_auth.h"

#include "localbackend/account_store.h"
#include "localbackend/api_error.h"
#include "localbackend/id_token.h"

RequestAuth::RequestAuth(const IdTokenSigner& signer, const AccountStore& accounts)
    : m_signer(signer), m_accounts(accounts)
{}

Caller RequestAuth::caller(const QByteArray& authorization, bool firebaseScheme, qint64* issuedAt) const
{
    const QByteArray header = authorization.trimmed();
    if (header.isEmpty())
        return std::nullopt;
    QByteArray token;
    if (header.startsWith("Bearer "))
        token = header.mid(7).trimmed();
    else if (firebaseScheme && header.startsWith("Firebase "))
        token = header.mid(9).trimmed();
    else
        throw ApiError::unauthenticated();
    IdTokenClaims claims;
    if (m_signer.verify(QString::fromLatin1(token), &claims) != IdTokenSigner::Check::Valid)
        throw ApiError::unauthenticated();
    if (!m_accounts.byUid(claims.uid))
        throw ApiError::unauthenticated();
    if (issuedAt)
        *issuedAt = claims.issuedAt;
    return claims.uid;
}
