/*
 * Answers sign-up, sign-in, lookup, update, mail-link and token-refresh requests in the reply
 * shapes of Google's Identity Toolkit. handleAccounts() picks a member function by method name and
 * handleToken() serves refresh(); both turn a thrown ApiError into an error reply, so the
 * functions below them simply throw. Password hashing is slow, so slowUser() tells which requests
 * call for it and prepare() does it ahead, only reading the accounts. The result reaches the
 * handler through m_prepared, and signIn() checks that it still fits the stored account before
 * relying on it.
 */
#include "localbackend/identity_api.h"

#include "core/json.h"
#include "localbackend/account_store.h"
#include "localbackend/api_error.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/id_token.h"
#include "localbackend/login_throttle.h"
#include "localbackend/outbox.h"
#include "localbackend/password_hash.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QRegularExpression>

namespace {

// The code travels as the error's message, which is where identityErrorBody() looks for it. Being
// noreturn, it can end a switch case or a function without a return after it.
[[noreturn]] void fail(const QString& code)
{
    throw ApiError(400, QStringLiteral("INVALID_ARGUMENT"), code);
}

const QString weakPassword = QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters");
const QString tooManyAttempts = QStringLiteral(
    "TOO_MANY_ATTEMPTS_TRY_LATER : Access to this account has been temporarily disabled due to many failed login "
    "attempts. You can immediately restore it by resetting your password or you can try again later.");

bool validEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s.]+$"));
    return email.size() <= 256 && pattern.match(email).hasMatch();
}

// A missing or null field is no error here, and callers test for empty text to report their own
// code. A number, list or other type throws.
QString text(const ValueMap& body, QStringView key)
{
    const Value v = body.value(key);
    if (!v.isNull() && !v.isString())
        throw ApiError::invalidArgument(
            QStringLiteral("Invalid value at '%1' (TYPE_STRING), %2").arg(key.toString(), v.textForm()));
    return v.toString();
}

ValueMap providerInfo(const Account& a)
{
    ValueMap p{{"providerId", "password"}, {"federatedId", a.email}, {"email", a.email}, {"rawId", a.email}};
    if (!a.displayName.isEmpty())
        p.insert(QStringLiteral("displayName"), a.displayName);
    return p;
}

// Identity Toolkit's error body: {"error":{"code","message","errors":[…]}}.
QByteArray identityErrorBody(const ApiError& e)
{
    ValueMap inner{{"code", e.httpStatus()}, {"message", e.message()}};
    inner.insert(QStringLiteral("errors"),
                 ValueList{ValueMap{{"message", e.message()}, {"domain", "global"}, {"reason", "invalid"}}});
    // Service codes ("EMAIL_EXISTS", "WEAK_PASSWORD : …") come without a status;
    // malformed requests carry one, as Google's front end answers them.
    static const QRegularExpression code(QStringLiteral("^[A-Z_]+( : |$)"));
    // Capitals must run to the end or to " : ", so "Not found." fails at its second letter and
    // gets a status.
    if (!code.match(e.message()).hasMatch())
        inner.insert(QStringLiteral("status"), e.status());
    return Json::write(ValueMap{{"error", inner}});
}

ValueMap parseBody(const ApiRequest& request)
{
    try {
        return Json::parseObject(request.body);
    } catch (const JsonError&) {
        throw ApiError::invalidArgument(QStringLiteral("Invalid JSON payload received."));
    }
}

// Form fields of an application/x-www-form-urlencoded body.
ValueMap parseForm(const QByteArray& body)
{
    ValueMap out;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // A pair without "=" becomes a key with an empty value.
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs must go before the percent decoding, or an encoded plus would become a space
        // too: "a%2Bb+c" gives "a+b c".
        key.replace('+', ' ');
        value.replace('+', ' ');
        out.insert(QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value));
    }
    return out;
}

} // namespace

IdentityApi::IdentityApi(AccountStore& accounts, const IdTokenSigner& signer, LoginThrottle& throttle, Outbox& outbox,
                         QString projectId)
    : m_accounts(accounts), m_signer(signer), m_throttle(throttle), m_outbox(outbox), m_projectId(std::move(projectId))
{}

// Gives a key for the account whose password work the request calls for, or an empty string when
// there is none. Malformed input also gives the empty string rather than an error, because the
// handler parses the request again and reports what is wrong.
QString IdentityApi::slowUser(const QString& method, const ApiRequest& request) const
{
    if (request.method != "POST")
        return {};
    ValueMap body;
    try {
        body = Json::parseObject(request.body);
    } catch (const JsonError&) {
        return {};
    }
    const Value password = body.value(u"password");
    if (!password.isString() || password.toString().isEmpty())
        return {};
    if (method == QLatin1StringView("signUp") || method == QLatin1StringView("signInWithPassword")) {
        const Value email = body.value(u"email");
        // The normal form is used so that spellings normalEmail() maps together share one key. The
        // prefix keeps these keys apart from the uids that update gives.
        return email.isString() && !email.toString().isEmpty()
                   ? QStringLiteral("email:") + AccountStore::normalEmail(email.toString())
                   : QString();
    }
    if (method == QLatin1StringView("update")) {
        IdTokenClaims claims;
        const Value token = body.value(u"idToken");
        // Only a Valid token fills the claims, so a bad or expired one names nobody and calls for
        // no hashing.
        if (token.isString() && m_signer.verify(token.toString(), &claims) == IdTokenSigner::Check::Valid)
            return claims.uid;
    }
    return {};
}

// Does the costly password work without changing an account. An empty Prepared is a valid answer
// too: the handler then meets the same input and refuses it or does the work itself.
IdentityApi::Prepared IdentityApi::prepare(const QString& method, const ApiRequest& request) const
{
    Prepared p;
    ValueMap body;
    try {
        body = Json::parseObject(request.body);
    } catch (const JsonError&) {
        return p;
    }
    const QString password = body.value(u"password").toString();
    // signUp() and update() refuse a password this short, so a hash for it would be wasted.
    // signIn() has no such rule, and its check must run whatever the length.
    if (password.size() < 6 && method != QLatin1StringView("signInWithPassword"))
        return p;
    if (method == QLatin1StringView("signInWithPassword")) {
        std::optional<Account> account;
        {
            // The scope closes before the hashing starts, so the read is not held open during the
            // slow part.
            Database::ReadScope scope(m_accounts.database());
            account = m_accounts.byEmail(body.value(u"email").toString());
        }
        if (account) {
            // Kept beside the result so that signIn() can tell whether the password was changed in
            // between.
            p.checkedHash = account->passwordHash;
            p.matches = PasswordHash::matches(password, p.checkedHash);
        } else {
            // Spends the hashing time for an address without an account; the flag keeps signIn()
            // from spending it a second time.
            PasswordHash::matchesNothing(password);
            p.checkedUnknown = true;
        }
    } else {
        p.madeHash = PasswordHash::make(password);
    }
    return p;
}

// The method name is settled before the body is parsed, so an unknown method is reported as such
// even when its JSON is broken. Only ApiError becomes a reply here; any other exception goes on to
// the caller.
ApiReply IdentityApi::handleAccounts(const QString& method, const ApiRequest& request, const Prepared* prepared)
{
    // Points at the caller's object, which must outlive this call. The guard clears it on every
    // way out, throws included, so one request's hash cannot serve the next. As it is a member,
    // two calls on the same object must not overlap.
    m_prepared = prepared;
    const auto forget = qScopeGuard([this] { m_prepared = nullptr; });
    try {
        if (request.method != "POST")
            throw ApiError::notFound(QStringLiteral("Not found."));
        ValueMap (IdentityApi::*handler)(const ValueMap&) = nullptr;
        if (method == QLatin1StringView("signUp"))
            handler = &IdentityApi::signUp;
        else if (method == QLatin1StringView("signInWithPassword"))
            handler = &IdentityApi::signIn;
        else if (method == QLatin1StringView("lookup"))
            handler = &IdentityApi::lookup;
        else if (method == QLatin1StringView("update"))
            handler = &IdentityApi::update;
        else if (method == QLatin1StringView("sendOobCode"))
            handler = &IdentityApi::sendOobCode;
        else
            throw ApiError::notFound(QStringLiteral("Method not found."));
        const ValueMap body = parseBody(request);
        return ApiReply::json(Json::write((this->*handler)(body)));
    } catch (const ApiError& e) {
        return ApiReply::json(identityErrorBody(e), e.httpStatus());
    }
}

ApiReply IdentityApi::handleToken(const ApiRequest& request)
{
    try {
        if (request.method != "POST")
            throw ApiError::notFound(QStringLiteral("Not found."));
        // Matching only the start lets "application/json; charset=utf-8" count as JSON; anything
        // else, a missing type included, is read as a form.
        const ValueMap form = request.contentType.startsWith("application/json") ? parseBody(request)
                                                                                 : parseForm(request.body);
        return ApiReply::json(Json::write(refresh(form)));
    } catch (const ApiError& e) {
        return ApiReply::json(googleErrorBody(e), e.httpStatus());
    }
}

// Each call issues a new refresh token beside the id token, and takes the present moment as the
// time of authentication. Clients get expiresIn as a string, "3600", not a number.
void IdentityApi::addTokens(ValueMap& reply, const Account& account)
{
    reply.insert(QStringLiteral("idToken"),
                 m_signer.mint(account.uid, account.email, account.displayName, QDateTime::currentSecsSinceEpoch()));
    reply.insert(QStringLiteral("refreshToken"), m_accounts.issueRefreshToken(account.uid));
    reply.insert(QStringLiteral("expiresIn"), QString::number(IdTokenSigner::lifetimeSeconds));
}

// The order of the checks decides which code a client sees when several things are wrong: the
// address is judged before the password, and the store is asked only once both are well formed.
ValueMap IdentityApi::signUp(const ValueMap& body)
{
    const QString typed = text(body, u"email");
    const QString email = AccountStore::normalEmail(typed);
    const QString password = text(body, u"password");
    if (email.isEmpty())
        fail(QStringLiteral("MISSING_EMAIL"));
    if (!validEmail(email))
        fail(QStringLiteral("INVALID_EMAIL"));
    if (password.isEmpty())
        fail(QStringLiteral("MISSING_PASSWORD"));
    if (password.size() < 6)
        fail(weakPassword);
    if (m_accounts.byEmail(typed))
        fail(QStringLiteral("EMAIL_EXISTS"));
    // Without a Prepared the hash passed is empty, so the password itself goes along with it.
    const Account account = m_accounts.create(email, password, QString(),
                                              m_prepared ? m_prepared->madeHash : QString());
    // refresh() takes its auth_time from the account's last login, so a sign-up has to count as
    // one.
    m_accounts.recordLogin(account.uid);
    ValueMap reply{{"kind", "identitytoolkit#SignupNewUserResponse"}};
    addTokens(reply, account);
    reply.insert(QStringLiteral("email"), account.email);
    reply.insert(QStringLiteral("localId"), account.uid);
    return reply;
}

ValueMap IdentityApi::signIn(const ValueMap& body)
{
    const QString typed = text(body, u"email");
    const QString email = AccountStore::normalEmail(typed);
    const QString password = text(body, u"password");
    if (!validEmail(email))
        fail(QStringLiteral("INVALID_EMAIL"));
    if (password.isEmpty())
        fail(QStringLiteral("MISSING_PASSWORD"));
    // Tested before the outcome of the password check is used, so even the right password is
    // refused while the lock lasts.
    if (m_throttle.isLocked(email))
        fail(tooManyAttempts);
    const std::optional<Account> account = m_accounts.byEmail(typed);
    // The check made beforehand counts if it was made against the hash stored now.
    const bool matches = account && (m_prepared && !m_prepared->checkedHash.isEmpty() &&
                                             m_prepared->checkedHash == account->passwordHash
                                         ? m_prepared->matches
                                         : PasswordHash::matches(password, account->passwordHash));
    // An unknown address costs the same hash as a known one, so the time taken tells nothing.
    if (!account && !(m_prepared && m_prepared->checkedUnknown))
        PasswordHash::matchesNothing(password);
    if (!matches) {
        // Failures count for unknown addresses as well and end in the same code, so neither the
        // reply nor a later lock sets them apart from known ones.
        m_throttle.recordFailure(email);
        fail(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    }
    m_throttle.recordSuccess(email);
    m_accounts.recordLogin(account->uid);
    ValueMap reply{{"kind", "identitytoolkit#VerifyPasswordResponse"},
                   {"localId", account->uid},
                   {"email", account->email},
                   {"displayName", account->displayName}};
    addTokens(reply, *account);
    reply.insert(QStringLiteral("registered"), true);
    return reply;
}

// A good signature is not enough: the account may be gone, or its password changed, since the
// token was minted. What comes back is the stored account, so callers answer with its present name
// and address rather than the token's.
Account IdentityApi::accountOfIdToken(const Value& idToken) const
{
    if (!idToken.isString() || idToken.toString().isEmpty())
        fail(QStringLiteral("INVALID_ID_TOKEN"));
    IdTokenClaims claims;
    // No case runs into the next, because fail() throws; only Valid goes on, and only then are the
    // claims filled.
    switch (m_signer.verify(idToken.toString(), &claims)) {
    case IdTokenSigner::Check::Expired:
        fail(QStringLiteral("TOKEN_EXPIRED"));
    case IdTokenSigner::Check::Invalid:
        fail(QStringLiteral("INVALID_ID_TOKEN"));
    case IdTokenSigner::Check::Valid:
        break;
    }
    const std::optional<Account> account = m_accounts.byUid(claims.uid);
    if (!account)
        fail(QStringLiteral("USER_NOT_FOUND"));
    // A token from before the last password change no longer speaks for the account.
    if (account->issuedBeforeValidSince(claims.issuedAt))
        fail(QStringLiteral("TOKEN_EXPIRED"));
    return *account;
}

ValueMap IdentityApi::lookup(const ValueMap& body)
{
    const Account a = accountOfIdToken(body.value(u"idToken"));
    ValueMap user{{"localId", a.uid}, {"email", a.email}};
    if (!a.displayName.isEmpty())
        user.insert(QStringLiteral("displayName"), a.displayName);
    user.insert(QStringLiteral("emailVerified"), a.emailVerified);
    user.insert(QStringLiteral("passwordUpdatedAt"), a.passwordUpdatedAtMs);
    user.insert(QStringLiteral("providerUserInfo"), ValueList{providerInfo(a)});
    // Units and types differ by field: validSince is text in seconds, lastLoginAt and createdAt
    // are text in milliseconds, and passwordUpdatedAt above goes out in milliseconds without being
    // turned into text.
    user.insert(QStringLiteral("validSince"), QString::number(a.validSinceSecs));
    user.insert(QStringLiteral("lastLoginAt"), QString::number(a.lastLoginAtMs));
    user.insert(QStringLiteral("createdAt"), QString::number(a.createdAtMs));
    return ValueMap{{"kind", "identitytoolkit#GetAccountInfoResponse"}, {"users", ValueList{user}}};
}

ValueMap IdentityApi::update(const ValueMap& body)
{
    Account a = accountOfIdToken(body.value(u"idToken"));
    // The mere presence of the key is refused, even when it repeats the current address.
    if (body.contains(u"email"))
        fail(QStringLiteral("OPERATION_NOT_ALLOWED : changing the e-mail is not available on this backend"));
    // Presence decides here too: a null or empty password is refused as weak rather than taken as
    // no change.
    const bool changesPassword = body.contains(u"password");
    const QString password = text(body, u"password");
    if (changesPassword && password.size() < 6)
        fail(weakPassword);
    {
        // Name and password are committed together. A displayName of the wrong type throws inside
        // this block, and commit() is then never reached. The block also ends the transaction
        // before any new tokens are issued.
        Transaction tx(m_accounts.database());
        if (body.contains(u"displayName")) {
            // The local copy changes along with the stored one, because the reply and the new id
            // token below are made from it.
            a.displayName = text(body, u"displayName");
            m_accounts.setDisplayName(a.uid, a.displayName);
        }
        if (changesPassword)
            m_accounts.setPassword(a.uid, password, m_prepared ? m_prepared->madeHash : QString());
        tx.commit();
    }
    ValueMap reply{{"kind", "identitytoolkit#SetAccountInfoResponse"}, {"localId", a.uid}, {"email", a.email}};
    if (!a.displayName.isEmpty())
        reply.insert(QStringLiteral("displayName"), a.displayName);
    reply.insert(QStringLiteral("providerUserInfo"), ValueList{providerInfo(a)});
    reply.insert(QStringLiteral("emailVerified"), a.emailVerified);
    // Issued after the commit, so the new token's issue time is not earlier than the password
    // change. Tokens from before that change are turned away by accountOfIdToken(), so a client
    // needs these to carry on.
    if (body.value(u"returnSecureToken").toBool())
        addTokens(reply, a);
    return reply;
}

QString IdentityApi::actionLink(const QString& mode) const
{
    return QStringLiteral("https://%1.firebaseapp.com/__/auth/action?mode=%2&oobCode=%3&lang=it")
        .arg(m_projectId, mode, Crypto::randomId(40));
}

ValueMap IdentityApi::sendOobCode(const ValueMap& body)
{
    const QString type = text(body, u"requestType");
    if (type.isEmpty())
        fail(QStringLiteral("MISSING_REQ_TYPE"));
    if (type == QLatin1StringView("VERIFY_EMAIL")) {
        // The address comes from the token's account, not from the body, so a caller can have this
        // message written only to its own address.
        const Account a = accountOfIdToken(body.value(u"idToken"));
        const QString link = actionLink(QStringLiteral("verifyEmail"));
        m_outbox.write(type, a.email, QStringLiteral("Verifica il tuo indirizzo email per Brivana"),
                       QStringLiteral(
                           "Ciao,\n\nsegui questo link per verificare il tuo indirizzo email.\n\n%1\n\n"
                           "Se non hai chiesto di verificare questo indirizzo, puoi ignorare questa email.\n\n"
                           "Grazie,\n\nIl team di Brivana")
                           .arg(link),
                       link);
        return ValueMap{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", a.email}};
    }
    if (type == QLatin1StringView("PASSWORD_RESET")) {
        const QString email = text(body, u"email");
        if (email.isEmpty())
            fail(QStringLiteral("MISSING_EMAIL"));
        if (!validEmail(email))
            fail(QStringLiteral("INVALID_EMAIL"));
        // An unknown address gets the same answer and no message, so the reply
        // does not tell which addresses have an account.
        if (const auto a = m_accounts.byEmail(email)) {
            const QString link = actionLink(QStringLiteral("resetPassword"));
            // Both values go into a single arg() call, which fills the places in one pass. With
            // chained calls, a "%2" inside the address, which validEmail() allows, would be taken
            // for the link's place.
            m_outbox.write(type, a->email, QStringLiteral("Reimposta la password per Brivana"),
                           QStringLiteral("Ciao,\n\nsegui questo link per reimpostare la password di Brivana per il "
                                          "tuo account %1.\n\n%2\n\nSe non hai chiesto di reimpostare la password, "
                                          "puoi ignorare questa email.\n\nGrazie,\n\nIl team di Brivana")
                               .arg(a->email, link),
                           link);
        }
        // Echoes the address as typed, in lower case, not as stored: the stored spelling would
        // show that the account exists.
        return ValueMap{{"kind", "identitytoolkit#GetOobConfirmationCodeResponse"}, {"email", email.toLower()}};
    }
    fail(QStringLiteral("INVALID_REQ_TYPE"));
}

ValueMap IdentityApi::refresh(const ValueMap& form)
{
    const QString grant = form.value(u"grant_type").toString();
    if (grant.isEmpty())
        fail(QStringLiteral("MISSING_GRANT_TYPE"));
    if (grant != QLatin1StringView("refresh_token"))
        fail(QStringLiteral("INVALID_GRANT_TYPE"));
    const QString token = form.value(u"refresh_token").toString();
    if (token.isEmpty())
        fail(QStringLiteral("MISSING_REFRESH_TOKEN"));
    QString uid;
    // The uid is used only after Unknown is ruled out. The account is looked up before Revoked is
    // reported, so a revoked token whose account is gone gives USER_NOT_FOUND, not TOKEN_EXPIRED.
    const AccountStore::RefreshCheck check = m_accounts.checkRefreshToken(token, &uid);
    if (check == AccountStore::RefreshCheck::Unknown)
        fail(QStringLiteral("INVALID_REFRESH_TOKEN"));
    const std::optional<Account> account = m_accounts.byUid(uid);
    if (!account)
        fail(QStringLiteral("USER_NOT_FOUND"));
    if (check == AccountStore::RefreshCheck::Revoked)
        fail(QStringLiteral("TOKEN_EXPIRED"));
    // Refreshing is not a login: auth_time stays at the last one, cut from milliseconds to seconds
    // (5999 gives 5), while the issue time defaults to now.
    const QString idToken = m_signer.mint(account->uid, account->email, account->displayName,
                                          account->lastLoginAtMs / 1000);
    // The client gets back the refresh token it sent, not a new one, and the same id token under
    // two names.
    return ValueMap{{"access_token", idToken},  {"expires_in", QString::number(IdTokenSigner::lifetimeSeconds)},
                    {"token_type", "Bearer"},   {"refresh_token", token},
                    {"id_token", idToken},      {"user_id", account->uid},
                    {"project_id", m_projectId}};
}
