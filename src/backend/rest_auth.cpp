/*
 * Holds one user's session with the identity service: tokens, expiry, uid and e-mail. Sign-in,
 * registration and password change post credentials, take the session from the reply and write it
 * to the stores; getIdToken then serves the cached token and renews it once its time is up.
 * restore rebuilds the session from the stores, and signOut clears both memory and stores. Because
 * these coroutines can overlap at each wait, m_generation counts session changes, and a renewal or
 * restore that finds the count moved on drops its answer.
 */
#include "backend/rest_auth.h"

#include "backend/backend_settings.h"
#include "backend/firestore_path.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_firestore.h"
#include "backend/rest_http.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

const QString kRefreshKey = QStringLiteral("rest_auth_refresh_token");
const QString kUidKey = QStringLiteral("rest_auth_uid");
const QString kEmailKey = QStringLiteral("rest_auth_email");
// Same text as kRefreshKey but used with the preferences, where restore looks for a token to move
// into the secure store.
const QString kLegacyRefreshKey = QStringLiteral("rest_auth_refresh_token");

// An absent key and an explicit null both give nullopt, so callers can keep what they hold; a
// value that is not a string is given in its text form.
std::optional<QString> textOf(const ValueMap& m, QStringView key)
{
    const Value* v = m.find(key);
    if (!v || v->isNull())
        return std::nullopt;
    return v->isString() ? v->toString() : v->textForm();
}

// The lifetime in seconds may come as a number or as text such as "3600"; when it is missing or
// unreadable, an hour is assumed.
int lifetimeOf(const ValueMap& m, QStringView key)
{
    const Value v = m.value(key);
    if (v.isInt())
        return int(v.toInt());
    bool ok = false;
    const int seconds = v.toString().toInt(&ok);
    return ok ? seconds : 3600;
}

QUrl withKey(const QString& address)
{
    QUrl url(address);
    QUrlQuery q;
    // The key is encoded by hand because QUrlQuery leaves some characters, such as '+', as they
    // are.
    q.addQueryItem(QStringLiteral("key"),
                   QString::fromLatin1(QUrl::toPercentEncoding(BackendSettings::current().webApiKey)));
    url.setQuery(q);
    return url;
}

// The identity service's error code, when its reply carries one.
std::optional<QString> errorMessage(const ValueMap& reply)
{
    const Value error = reply.value(u"error");
    if (!error.isMap())
        return std::nullopt;
    return textOf(error.toMap(), u"message");
}

ValueMap parseReply(const QByteArray& body)
{
    return Json::parseObject(body);
}

} // namespace

RestAuth::RestAuth(QObject* parent) : QObject(parent) {}

// The arguments are taken by value: the coroutine is suspended while the request runs, and a
// reference could outlive what it refers to.
QCoro::Task<ValueMap> RestAuth::post(QString endpoint, ValueMap body)
{
    RestRequest request;
    request.method = "POST";
    request.url = withKey(BackendSettings::current().identityBase + QStringLiteral("/v1/accounts:") + endpoint);
    request.body = Json::write(Value(std::move(body)));
    request.timeout = std::chrono::seconds(25);
    const RestResponse response = co_await RestHttp::send(std::move(request));
    // Parsed before the status is looked at, because a refusal carries its error code in the body
    // too.
    const ValueMap reply = parseReply(response.body);
    if (response.status < 400)
        co_return reply;
    const QString code = errorMessage(reply).value_or(QStringLiteral("AUTH_ERROR"));
    qWarning().noquote() << "[rest] accounts:" + endpoint << "failed:" << response.status << code;
    throw RestAuthException(code);
}

// Only sends the exchange and changes no member, so that callers can compare generations before
// they let applyToken touch the session.
QCoro::Task<RestResponse> RestAuth::richiestaToken(QString refreshToken)
{
    RestRequest request;
    request.method = "POST";
    request.url = withKey(BackendSettings::current().secureTokenBase + QStringLiteral("/v1/token"));
    request.contentType = "application/x-www-form-urlencoded";
    // A refresh token can be spent again: a repeated exchange is harmless.
    request.repeatable = true;
    request.body = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(refreshToken);
    request.timeout = std::chrono::seconds(25);
    co_return co_await RestHttp::send(std::move(request));
}

// On an error status this throws before any member is assigned, so a refused renewal leaves the
// session as it was.
void RestAuth::applyToken(const RestResponse& response)
{
    const ValueMap reply = parseReply(response.body);
    if (response.status >= 400) {
        const QString code = errorMessage(reply).value_or(QStringLiteral("REFRESH_ERROR"));
        qWarning().noquote() << "[rest] token refresh failed:" << response.status << code;
        throw RestAuthException(code);
    }
    // The id token is replaced whatever the reply holds, while the refresh token and uid keep
    // their old values when the reply leaves them out.
    m_idToken = textOf(reply, u"id_token");
    if (auto rt = textOf(reply, u"refresh_token"))
        m_refreshToken = rt;
    if (auto uid = textOf(reply, u"user_id"))
        m_uid = uid;
    // The token counts as expired a minute early, so it does not run out on its way to the server:
    // a lifetime of 3600 seconds is used for 3540.
    m_expiry = Platform::clock().now().addSecs(lifetimeOf(reply, u"expires_in") - 60);
}

QCoro::Task<> RestAuth::refresh()
{
    if (!m_refreshToken)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    // Noted before the wait and compared after it. If the user signs out or in meanwhile, applying
    // the answer would put the old session's tokens over the new state.
    const quint64 generation = m_generation;
    const RestResponse response = co_await richiestaToken(*m_refreshToken);
    if (generation != m_generation) {
        qInfo().noquote() << "[rest] token refresh answered after the session changed: ignored";
        co_return;
    }
    applyToken(response);
    // The exchange may have brought a new refresh token, and the stored one must follow it.
    co_await persist();
}

void RestAuth::applyLogin(const ValueMap& reply)
{
    // Makes any renewal or restore still waiting for its answer discard it. Both tokens are then
    // replaced outright, unlike in applyToken, as they belong to a new login.
    ++m_generation;
    m_idToken = textOf(reply, u"idToken");
    m_refreshToken = textOf(reply, u"refreshToken");
    if (auto uid = textOf(reply, u"localId"))
        m_uid = uid;
    if (auto email = textOf(reply, u"email"))
        m_email = email;
    m_expiry = Platform::clock().now().addSecs(lifetimeOf(reply, u"expiresIn") - 60);
}

QCoro::Task<> RestAuth::persist()
{
    // Missing fields are skipped, not erased: clearing the stores is left to signOut.
    if (m_refreshToken)
        co_await Platform::secureStore().write(kRefreshKey, *m_refreshToken);
    if (m_uid)
        Platform::preferences().setString(kUidKey, *m_uid);
    if (m_email)
        Platform::preferences().setString(kEmailKey, *m_email);
}

QCoro::Task<std::optional<QString>> RestAuth::getIdToken()
{
    // A session without a token or an expiry, as after a restore that could not renew, goes to
    // refresh as well.
    if (m_idToken && m_expiry && Platform::clock().now() < *m_expiry)
        co_return std::as_const(m_idToken);
    co_await refresh();
    // If refresh dropped a late answer, this is whatever the newer session holds: its token, or
    // nothing after a sign-out. A failed refresh throws and does not get here.
    co_return std::as_const(m_idToken);
}

// Fills in uid and e-mail from the account record. Failures are only logged, since the sign-in has
// already succeeded and its reply may have given both.
QCoro::Task<> RestAuth::lookup()
{
    try {
        const ValueMap body{{"idToken", Value(m_idToken.value_or(QString()))}};
        const ValueMap reply = co_await post(QStringLiteral("lookup"), body);
        const ValueList users = reply.value(u"users").toList();
        if (users.isEmpty())
            co_return;
        const ValueMap first = users.first().toMap();
        if (auto uid = textOf(first, u"localId"))
            m_uid = uid;
        if (auto email = textOf(first, u"email"))
            m_email = email;
    } catch (const std::exception& e) {
        qInfo().noquote() << "[rest] account lookup after sign-in failed:" << errorText(e);
    }
}

QCoro::Task<> RestAuth::signIn(QString email, QString password)
{
    ++m_generation; // a stored session still on its way no longer applies
    const ValueMap body{{"email", Value(email.trimmed())},
                        {"password", Value(password)},
                        {"returnSecureToken", Value(true)}};
    // A wrong password throws here, before any token or stored value has changed.
    const ValueMap reply = co_await post(QStringLiteral("signInWithPassword"), body);
    // The order matters: lookup sends the id token that applyLogin sets, and persist must come
    // after lookup to store the uid and e-mail it may have updated.
    applyLogin(reply);
    co_await lookup();
    co_await persist();
    qInfo().noquote() << "[rest] signed in";
    Q_EMIT authState(m_uid);
}

QCoro::Task<> RestAuth::registerAccount(QString email, QString password, QString name)
{
    ++m_generation; // a stored session still on its way no longer applies
    const ValueMap body{{"email", Value(email.trimmed())},
                        {"password", Value(password)},
                        {"returnSecureToken", Value(true)}};
    const ValueMap reply = co_await post(QStringLiteral("signUp"), body);
    applyLogin(reply);
    // The account exists by now, so the session is stored before the steps that follow, whose
    // failures are logged without undoing the registration.
    co_await persist();

    const QString trimmedName = name.trimmed();
    if (!trimmedName.isEmpty()) {
        // No new tokens are requested, so the reply can be ignored and the session stays as
        // applyLogin left it.
        const ValueMap update{{"idToken", Value(m_idToken.value_or(QString()))},
                              {"displayName", Value(trimmedName)},
                              {"returnSecureToken", Value(false)}};
        try {
            co_await post(QStringLiteral("update"), update);
        } catch (const std::exception& e) {
            qInfo().noquote() << "[rest] display name not set:" << errorText(e);
        }
    }
    co_await assicuraDocumentoUtente(trimmedName);
    try {
        co_await sendVerificationEmail();
    } catch (const std::exception& e) {
        qInfo().noquote() << "[rest] verification e-mail not sent:" << errorText(e);
    }
    qInfo().noquote() << "[rest] registered";
    Q_EMIT authState(m_uid);
}

// Writes the user's document under "users", named by the uid. Its errors are logged and not passed
// on, so registration goes on without it.
QCoro::Task<> RestAuth::assicuraDocumentoUtente(QString name)
{
    if (!m_uid)
        co_return;
    try {
        const QString path = FirestorePath::join({QStringLiteral("users"), *m_uid});
        RestFirestore db(this);
        // Starts as true so that a failed read counts as an existing document: the role is written
        // only when the read answered that there is none.
        bool exists = true;
        try {
            exists = (co_await db.getDoc(path)).has_value();
        } catch (const std::exception& e) {
            qInfo().noquote() << "[rest] user document not readable, written without role:" << errorText(e);
        }
        ValueMap doc;
        doc.insert(QStringLiteral("email"), m_email ? Value(*m_email) : Value());
        // Without a name the e-mail stands in, and without that an empty text.
        doc.insert(QStringLiteral("displayName"), Value(!name.isEmpty() ? name : m_email.value_or(QString())));
        if (!exists)
            doc.insert(QStringLiteral("role"), Value("titolare"));
        doc.insert(QStringLiteral("appInstalledAt"), Value(RestServerTime()));
        doc.insert(QStringLiteral("updatedAt"), Value(RestServerTime()));
        co_await db.setDoc(path, std::move(doc));
    } catch (const std::exception& e) {
        qInfo().noquote() << "[rest] user document not written:" << errorText(e);
    }
}

QCoro::Task<> RestAuth::sendVerificationEmail()
{
    if (!m_idToken)
        co_return;
    const ValueMap body{{"requestType", Value("VERIFY_EMAIL")}, {"idToken", Value(*m_idToken)}};
    co_await post(QStringLiteral("sendOobCode"), body);
}

QCoro::Task<> RestAuth::sendPasswordReset(QString email)
{
    // Needs no token, only the address, so it works while signed out.
    const ValueMap body{{"requestType", Value("PASSWORD_RESET")}, {"email", Value(email.trimmed())}};
    co_await post(QStringLiteral("sendOobCode"), body);
}

QCoro::Task<> RestAuth::cambiaPassword(QString oldPassword, QString newPassword)
{
    if (!m_email)
        throw RestAuthException(QStringLiteral("NO_SESSION"));
    // The old password is proved by a fresh sign-in. Its token authorises the update but is not
    // applied to the session, so a wrong old password or a refused new one leaves the session
    // untouched.
    const ValueMap signInBody{{"email", Value(*m_email)},
                              {"password", Value(oldPassword)},
                              {"returnSecureToken", Value(true)}};
    const ValueMap check = co_await post(QStringLiteral("signInWithPassword"), signInBody);
    const ValueMap updateBody{{"idToken", Value(textOf(check, u"idToken").value_or(QString()))},
                              {"password", Value(newPassword)},
                              {"returnSecureToken", Value(true)}};
    const ValueMap reply = co_await post(QStringLiteral("update"), updateBody);
    // The session continues on the tokens of the update's reply. The user is the same, so no
    // authState is emitted.
    applyLogin(reply);
    co_await persist();
    qInfo().noquote() << "[rest] password changed";
}

QCoro::Task<> RestAuth::signOut()
{
    // Memory is cleared before the first wait, so getIdToken finds no session even while the
    // stores are still being emptied.
    ++m_generation;
    m_idToken.reset();
    m_refreshToken.reset();
    m_expiry.reset();
    m_uid.reset();
    m_email.reset();
    // Preferences first: without the uid a stored refresh token no longer restores a session.
    std::exception_ptr failure;
    // Each store has its own try, so that trouble with the preferences does not keep the token in
    // the secure store. The first failure is kept for the end.
    try {
        Platform::preferences().remove(kUidKey);
        Platform::preferences().remove(kEmailKey);
        Platform::preferences().remove(kLegacyRefreshKey);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await Platform::secureStore().remove(kRefreshKey);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        qWarning().noquote() << "[rest] signed out, but a stored key was not removed:" << errorText(failure);
    else
        qInfo().noquote() << "[rest] signed out";
    // Emitted before the rethrow: listeners learn of the sign-out even when a stored key could not
    // be removed.
    Q_EMIT authState(std::nullopt);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> RestAuth::restore()
{
    // Nothing of the stored session is applied before its last answer is in: a
    // sign-in, registration or sign-out begun meanwhile is newer than what the
    // stores hold, and the restore then leaves the session to it.
    const quint64 generation = ++m_generation;
    // With the cached token gone, getIdToken cannot hand it out while the stores are being read.
    m_idToken.reset();
    m_expiry.reset();
    // Asked after each wait that comes before the members are assigned; true means a newer session
    // owns them and the restore must stop.
    const auto superato = [this, generation] {
        if (generation == m_generation)
            return false;
        qInfo().noquote() << "[rest] stored session answered after a newer sign-in or sign-out: ignored";
        return true;
    };
    std::optional<QString> token;
    try {
        // A read that fails leaves the token empty, and the preferences are still tried below.
        token = co_await Platform::secureStore().read(kRefreshKey);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[rest] secure store not readable, starting signed out:" << errorText(e);
    }
    if (superato())
        co_return;
    if (!token) {
        if (auto legacy = Platform::preferences().getString(kLegacyRefreshKey)) {
            try {
                // Written to the new place before it is removed from the old one, so a failed
                // write does not lose the only copy. The token is used only once both steps have
                // succeeded.
                co_await Platform::secureStore().write(kRefreshKey, *legacy);
                Platform::preferences().remove(kLegacyRefreshKey);
                token = legacy;
                qInfo().noquote() << "[rest] refresh token moved to the secure store";
            } catch (const std::exception& e) {
                qWarning().noquote() << "[rest] refresh token not moved to the secure store:" << errorText(e);
            }
            if (superato())
                co_return;
        }
    }
    const std::optional<QString> uid = Platform::preferences().getString(kUidKey);
    std::optional<RestResponse> fresco;
    std::exception_ptr rifiuto;
    if (uid && token) {
        try {
            // Without both a uid and a token no request is made, and the session below is set from
            // what the stores gave.
            fresco = co_await richiestaToken(*token);
        } catch (...) {
            // Kept rather than handled at once, because whether the restore is still current has
            // to be settled first.
            rifiuto = std::current_exception();
        }
        if (superato())
            co_return;
    }
    // There is no wait from here to the signal, so no other coroutine on this thread sees a
    // half-restored session. The stored values go in first, since applyToken may replace the
    // refresh token and uid with newer ones.
    m_refreshToken = token;
    m_uid = uid;
    m_email = Platform::preferences().getString(kEmailKey);
    bool rinnovato = false;
    try {
        // Thrown again inside this try so that an unreachable service and a refused token end
        // alike: the stored uid and refresh token stay in place, and a later getIdToken can try to
        // renew.
        if (rifiuto)
            std::rethrow_exception(rifiuto);
        if (fresco) {
            applyToken(*fresco);
            rinnovato = true;
        }
    } catch (const std::exception& e) {
        qInfo().noquote() << "[rest] session restored without a fresh token:" << errorText(e);
    }
    // Told before the renewed token is stored: from here on the session is whole.
    Q_EMIT authState(m_uid);
    // Only a renewed session has something new to store. If storing fails, the session in memory
    // goes on.
    if (rinnovato) {
        try {
            co_await persist();
        } catch (const std::exception& e) {
            qInfo().noquote() << "[rest] renewed token not stored:" << errorText(e);
        }
    }
}

bool RestAuth::haSessioneSalvata() const
{
    // Looks only for the stored uid, which can be answered without waiting. It does not tell
    // whether a refresh token is stored or still accepted.
    return Platform::preferences().getString(kUidKey).has_value();
}
