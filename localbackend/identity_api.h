#pragma once

#include "localbackend/api_request.h"

#include "core/value.h"

class AccountStore;
class IdTokenSigner;
class LoginThrottle;
class Outbox;
struct Account;

// Identity Toolkit v1 (accounts:signUp, :signInWithPassword, :lookup, :update,
// :sendOobCode) and Secure Token v1 (token), with the replies and error codes
// of the real services. Any API key is accepted, as the Firebase emulators do.
class IdentityApi
{
public:
    IdentityApi(AccountStore& accounts, const IdTokenSigner& signer, LoginThrottle& throttle, Outbox& outbox,
                QString projectId);

    // What a sign-up, a sign-in or a password change spends its time on (the
    // password's hash), worked out beforehand on a worker thread.
    struct Prepared
    {
        QString madeHash;    // PasswordHash::make of the body's password
        QString checkedHash; // the stored hash the password was checked against
        bool matches = false;
        bool checkedUnknown = false; // no account has the address: a hash of nothing was made
    };
    // Who a request with a password to hash is for (its own key, for the limit
    // per user), or empty for the other requests.
    QString slowUser(const QString& method, const ApiRequest& request) const;
    // Any thread; reads under a ReadScope of its own.
    Prepared prepare(const QString& method, const ApiRequest& request) const;

    // `method` is the part after "accounts:" ("signUp", ...).
    ApiReply handleAccounts(const QString& method, const ApiRequest& request, const Prepared* prepared = nullptr);
    ApiReply handleToken(const ApiRequest& request);

private:
    ValueMap signUp(const ValueMap& body);
    ValueMap signIn(const ValueMap& body);
    ValueMap lookup(const ValueMap& body);
    ValueMap update(const ValueMap& body);
    ValueMap sendOobCode(const ValueMap& body);
    ValueMap refresh(const ValueMap& form);

    Account accountOfIdToken(const Value& idToken) const;
    void addTokens(ValueMap& reply, const Account& account);
    QString actionLink(const QString& mode) const;

    AccountStore& m_accounts;
    const IdTokenSigner& m_signer;
    LoginThrottle& m_throttle;
    Outbox& m_outbox;
    QString m_projectId;
    const Prepared* m_prepared = nullptr;
};
