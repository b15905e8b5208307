#pragma once

#include "localbackend/access_rules.h"

#include <QByteArray>

class AccountStore;
class IdTokenSigner;

// Who sent a request, from its Authorization header ("Bearer <id token>"; the
// storage API also takes Firebase's own "Firebase <id token>").
class RequestAuth
{
public:
    RequestAuth(const IdTokenSigner& signer, const AccountStore& accounts);

    // Nobody without the header. Throws ApiError(UNAUTHENTICATED) for a token
    // that does not verify, has expired, or whose account is gone.
    // `issuedAt`, when given, receives the token's issue time (seconds since the epoch).
    Caller caller(const QByteArray& authorization, bool firebaseScheme = false, qint64* issuedAt = nullptr) const;

private:
    const IdTokenSigner& m_signer;
    const AccountStore& m_accounts;
};
