/*
 * Drives the REST sign-in client against a backend started by the fixture and reached through a
 * recording proxy, then checks three traces of each operation: the requests sent, the keys left in
 * the secure store and preferences, and the auth states reported. The client is a process-wide
 * singleton, so the tests depend on the reset before each one to begin signed out. Scripted proxy
 * replies, a settable clock and switchable store failures produce the cases that a normal exchange
 * would not. Calls return pending results, which a test waits for, expects to fail, or leaves open
 * on purpose while something else happens.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"

#include <QDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

RestAuth& auth()
{
    return RestBackend::instance().auth();
}

// Tests compare parsed fields instead of raw JSON text, so the way a body is written out does not
// matter.
ValueMap bodyOf(const RecordingProxy::Request& r)
{
    return Json::parseObject(r.body);
}

// The same key name serves both stores: the secure store in normal use, and the preferences where
// the legacy tests plant an older token.
const QString kRefreshKey = QStringLiteral("rest_auth_refresh_token");

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot with the same name before the suffix.
class TestRestAuth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests. If the fixture does not start, QFAIL returns before the
    // connection is made and Qt Test runs none of the test slots. The connection is made here and
    // not in init(), because repeating it for each test would record every state several times.
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
        connect(&auth(), &RestAuth::authState, this, [this](const std::optional<QString>& uid) { states << uid; });
    }
    // Runs before each test and before each data row. The list is cleared after the reset, so a
    // state reported by the reset itself is not counted against the test.
    void init()
    {
        f.reset();
        states.clear();
    }
    // Runs after each test or row. Only the passwords listed here are searched for, so a test that
    // brings in another one must add it to this list to have it covered.
    void cleanup()
    {
        const QStringList leaks = f.leakedSecrets(
            {QStringLiteral("segreta-1"), QStringLiteral("nuova-segreta-2"), QStringLiteral("sbagliata-9")});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
    }
    void cleanupTestCase() { f.stop(); }

    void registrationSignsInAndWritesTheUserDocument()
    {
        const QString email = f.newEmail();
        // The blanks around the address and the name must be gone from the requests and the stored
        // values checked below.
        TestWait::waitFor(auth().registerAccount(QStringLiteral("  ") + email + QStringLiteral(" "),
                                                 QStringLiteral("segreta-1"), QStringLiteral("  Mario Rossi  ")));
        const std::optional<QString> uid = auth().uid();
        QVERIFY(uid && !uid->isEmpty());
        // Comparing the whole list also proves that registration reports the sign-in exactly once,
        // even though it sends several requests.
        QCOMPARE(states, QList<std::optional<QString>>{uid});
        QCOMPARE(auth().email(), email);

        const ValueMap signUp = bodyOf(f.proxy->last("accounts:signUp"));
        // The whole body is compared, so an extra field would fail here as well as a missing one.
        QCOMPARE(signUp, (ValueMap{{"email", email}, {"password", "segreta-1"}, {"returnSecureToken", true}}));
        QVERIFY(f.proxy->last("accounts:signUp").target.contains("key=local-test-key-5f1c9a"));
        const ValueMap update = bodyOf(f.proxy->last("accounts:update"));
        QCOMPARE(update.value(u"displayName"), Value("Mario Rossi"));
        // Setting the name asks for no new tokens, while the password change further down sends
        // true here.
        QCOMPARE(update.value(u"returnSecureToken"), Value(false));
        QCOMPARE(bodyOf(f.proxy->last("accounts:sendOobCode")).value(u"requestType"), Value("VERIFY_EMAIL"));

        // Stored keys, then the user document as the client wrote it.
        QCOMPARE(f.secure->values.value(kRefreshKey), *auth().refreshToken());
        QCOMPARE(f.prefs->getString(QStringLiteral("rest_auth_uid")), uid);
        QCOMPARE(f.prefs->getString(QStringLiteral("rest_auth_email")), email);
        const auto doc = TestWait::waitFor(RestBackend::instance().db().getDoc(QStringLiteral("users/") + *uid));
        QVERIFY(doc);
        // Both timestamps are compared with the fixture's clock, which has to stand still between
        // the registration and this line.
        const Value now = Value(RestTimestamp::fromDateTime(f.clock->now()));
        QCOMPARE(*doc, (ValueMap{{"email", email},
                                 {"displayName", "Mario Rossi"},
                                 {"role", "titolare"},
                                 {"appInstalledAt", now},
                                 {"updatedAt", now}}));
    }

    // A name made only of blanks counts as no name: no profile update is sent, and the user
    // document takes the e-mail as its display name.
    void registrationWithoutNameUsesTheEmail()
    {
        const QString email = f.newEmail();
        TestWait::waitFor(auth().registerAccount(email, QStringLiteral("segreta-1"), QStringLiteral("   ")));
        QCOMPARE(f.proxy->count("accounts:update"), 0);
        const auto doc = TestWait::waitFor(
            RestBackend::instance().db().getDoc(QStringLiteral("users/") + *auth().uid()));
        QCOMPARE(doc->value(u"displayName"), Value(email));
        QCOMPARE(doc->value(u"role"), Value("titolare"));
    }

    // Registration reads the user document before writing it. When that read fails, registration
    // still succeeds and writes the other fields, but leaves the role out.
    void registrationWhoseUserReadFailsWritesNoRole()
    {
        f.proxy->script("GET", "/documents/users/", {503, "{\"error\":{\"code\":503,\"status\":\"UNAVAILABLE\"}}"});
        TestWait::waitFor(auth().registerAccount(f.newEmail(), QStringLiteral("segreta-1"), QStringLiteral("Anna")));
        // The script would answer the test's own read with 503 as well, so it has to go first.
        f.proxy->clearScripts();
        const auto doc = TestWait::waitFor(
            RestBackend::instance().db().getDoc(QStringLiteral("users/") + *auth().uid()));
        QVERIFY(doc);
        QVERIFY(!doc->contains(u"role"));
        QCOMPARE(doc->value(u"displayName"), Value("Anna"));
        QCOMPARE(states.size(), 1);
    }

    void registrationFailuresCarryTheServerCode_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sameEmail");
        QTest::addColumn<QString>("codeStart");
        QTest::newRow("e-mail in use") << "segreta-1" << true << "EMAIL_EXISTS";
        QTest::newRow("weak password") << "abc" << false << "WEAK_PASSWORD";
    }
    void registrationFailuresCarryTheServerCode()
    {
        QFETCH(QString, password);
        QFETCH(bool, sameEmail);
        QFETCH(QString, codeStart);
        const QString email = f.newEmail();
        // The first registration makes the address taken. Signing out and clearing the list
        // afterwards lets the final checks show that the failed attempt neither reported a state
        // nor set a uid.
        if (sameEmail) {
            TestWait::waitFor(auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
            TestWait::waitFor(auth().signOut());
            states.clear();
        }
        const auto failure = failureOf<RestAuthException>(auth().registerAccount(email, password, QString()));
        QVERIFY(failure);
        // Only the start is compared, because the server may add an explanation after the code.
        QVERIFY2(failure->message().startsWith(codeStart), qPrintable(failure->message()));
        QCOMPARE(failure->toString(), QStringLiteral("RestAuthException(") + failure->message() + u')');
        QVERIFY(states.isEmpty());
        QVERIFY(!auth().uid());
    }

    // Blanks around a password are part of it: the account is created with them, and signing in
    // must send them unchanged while the address is trimmed.
    void signInTrimsTheEmailAndKeepsThePassword()
    {
        const QString email = f.newEmail();
        TestWait::waitFor(auth().registerAccount(email, QStringLiteral(" segreta-1 "), QString()));
        const QString uid = *auth().uid();
        TestWait::waitFor(auth().signOut());
        // Dropping the requests of the registration makes the lookup count below belong to the
        // sign-in alone.
        f.proxy->requests.clear();
        states.clear();

        TestWait::waitFor(
            auth().signIn(QStringLiteral("\t") + email + QStringLiteral("  "), QStringLiteral(" segreta-1 ")));
        QCOMPARE(bodyOf(f.proxy->last("accounts:signInWithPassword")),
                 (ValueMap{{"email", email}, {"password", " segreta-1 "}, {"returnSecureToken", true}}));
        QCOMPARE(f.proxy->count("accounts:lookup"), 1);
        QCOMPARE(auth().uid(), uid);
        QCOMPARE(auth().email(), email);
        QCOMPARE(states, QList<std::optional<QString>>{uid});
        QCOMPARE(f.secure->values.value(kRefreshKey), *auth().refreshToken());
        QCOMPARE(f.prefs->getString(QStringLiteral("rest_auth_uid")), uid);
    }

    void signInFailures_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::newRow("wrong password") << "sbagliata-9"
                                        << "INVALID_LOGIN_CREDENTIALS";
        QTest::newRow("empty password") << ""
                                        << "MISSING_PASSWORD";
    }
    void signInFailures()
    {
        QFETCH(QString, password);
        QFETCH(QString, code);
        const QString email = f.newEmail();
        TestWait::waitFor(auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        TestWait::waitFor(auth().signOut());
        states.clear();
        const auto failure = failureOf<RestAuthException>(auth().signIn(email, password));
        QVERIFY(failure);
        QCOMPARE(failure->message(), code);
        QVERIFY(states.isEmpty());
        // Signing out removed the stored token, so finding none here shows that the failed sign-in
        // wrote nothing.
        QVERIFY(!f.secure->values.contains(kRefreshKey));
    }

    // An error reply that is valid JSON but has no message gives the fallback code AUTH_ERROR. A
    // body that is not JSON surfaces as a JsonError and not as an auth failure.
    void identityErrorWithoutMessageIsAuthError()
    {
        f.proxy->script("POST", "accounts:signInWithPassword", {400, "{\"error\":{\"code\":400}}"});
        QCOMPARE(failureOf<RestAuthException>(auth().signIn(f.newEmail(), QStringLiteral("x")))->message(),
                 QStringLiteral("AUTH_ERROR"));
        f.proxy->script("POST", "accounts:signInWithPassword", {500, "<html>Bad gateway</html>"});
        QVERIFY(failureOf<JsonError>(auth().signIn(f.newEmail(), QStringLiteral("x"))));
    }

    // The uid comes from localId and is reported even though the lookup that follows is refused.
    // With no refreshToken in the reply, none is held or stored.
    void signInReplyWithoutRefreshTokenLeavesNoSession()
    {
        f.proxy->script("POST", "accounts:signInWithPassword",
                        {200, "{\"idToken\":\"tok\",\"localId\":\"u-1\",\"email\":\"a@b.it\",\"expiresIn\":\"3600\"}"});
        f.proxy->script("POST", "accounts:lookup", {400, "{\"error\":{\"message\":\"INVALID_ID_TOKEN\"}}"});
        TestWait::waitFor(auth().signIn(QStringLiteral("a@b.it"), QStringLiteral("x")));
        QCOMPARE(auth().uid(), QStringLiteral("u-1"));
        QVERIFY(!auth().refreshToken());
        QVERIFY(!f.secure->values.contains(kRefreshKey));
        QCOMPARE(states, QList<std::optional<QString>>{QStringLiteral("u-1")});
    }

    // The recorded expiry lies one minute before the token's real end. A one-hour token issued at
    // 10:00 gets 10:59, so it is still used at 10:58:59.999 and replaced at 10:59:00 exactly.
    void tokenIsRefreshedFromOneMinuteBeforeItsEnd()
    {
        f.clock->setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
        f.signUp();
        // Counting from this value keeps the test independent of token requests made during
        // sign-up.
        const int refreshes = f.proxy->count("/v1/token");
        const std::optional<QString> first = TestWait::waitFor(auth().getIdToken());
        QVERIFY(first);
        f.clock->setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 58, 59, 999)));
        QCOMPARE(TestWait::waitFor(auth().getIdToken()), first);
        QCOMPARE(f.proxy->count("/v1/token"), refreshes);

        f.clock->setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 59)));
        const std::optional<QString> second = TestWait::waitFor(auth().getIdToken());
        QCOMPARE(f.proxy->count("/v1/token"), refreshes + 1);
        QVERIFY(second);
        // Renewed at 10:59 for 3600 seconds, less the 60 second margin: 10:59 plus 3540 seconds is
        // 11:58.
        QCOMPARE(*auth().expiry(), QDateTime(QDate(2026, 1, 15), QTime(11, 58)));
        // The refreshed session is stored again.
        QCOMPARE(f.secure->values.value(kRefreshKey), *auth().refreshToken());
        // Documents go out with the current token.
        TestWait::waitFor(RestBackend::instance().db().getDoc(QStringLiteral("users/") + *auth().uid()));
        QCOMPARE(f.proxy->last("/documents/users/").headers.value("authorization"), "Bearer " + second->toLatin1());
    }

    void refreshReplyWithoutOptionalFieldsKeepsTheOldOnes()
    {
        const QString uid = f.signUp();
        const QString refresh = *auth().refreshToken();
        // Two hours is past the end of the sign-up token, so the next call has to renew it.
        f.clock->advance(2h);
        f.proxy->script("POST", "/v1/token", {200, "{\"id_token\":\"nuovo-token\"}"});
        QCOMPARE(TestWait::waitFor(auth().getIdToken()), QStringLiteral("nuovo-token"));
        QCOMPARE(auth().refreshToken(), refresh);
        QCOMPARE(auth().uid(), uid);
        // The reply names no lifetime, so one hour is assumed: 3600 seconds less the 60 second
        // margin leaves 3540.
        QCOMPARE(*auth().expiry(), f.clock->now().addSecs(3540));
        // The form the refresh sent.
        QCOMPARE(f.proxy->last("/v1/token").headers.value("content-type"), "application/x-www-form-urlencoded");
        QVERIFY(f.proxy->last("/v1/token").body.startsWith("grant_type=refresh_token&refresh_token="));
    }

    // The rows cover a reply with a server code, which is passed on, and one without, which gives
    // the fallback REFRESH_ERROR.
    void failedRefreshKeepsTheSession_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("code");
        QTest::newRow("server code") << QByteArray("{\"error\":{\"message\":\"TOKEN_EXPIRED\"}}") << "TOKEN_EXPIRED";
        QTest::newRow("no message") << QByteArray("{}") << "REFRESH_ERROR";
    }
    void failedRefreshKeepsTheSession()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, code);
        const QString uid = f.signUp();
        const QString refresh = *auth().refreshToken();
        // One hour is enough, since renewal is due from 59 minutes on.
        f.clock->advance(1h);
        f.proxy->script("POST", "/v1/token", {400, reply});
        const auto failure = failureOf<RestAuthException>(auth().getIdToken());
        QVERIFY(failure);
        QCOMPARE(failure->message(), code);
        // A failed renewal must not sign the user out: the uid and the refresh token stay in
        // memory and in the store, so a later call can try again.
        QCOMPARE(auth().uid(), uid);
        QCOMPARE(auth().refreshToken(), refresh);
        QCOMPARE(f.secure->values.value(kRefreshKey), refresh);
        // Nothing goes out without a token.
        const int before = f.proxy->requests.size();
        // The script is still in force, so fetching a token for this read fails again and the
        // document request never leaves.
        QVERIFY(failureOf<RestAuthException>(RestBackend::instance().db().getDoc(QStringLiteral("users/") + uid)));
        QCOMPARE(f.proxy->requests.size(), before + 1); // the refresh only
    }

    // The missing session is noticed before anything goes to the network, both when a token is
    // asked for directly and when a database query needs one.
    void withoutSessionNothingIsSent()
    {
        const auto failure = failureOf<RestAuthException>(auth().getIdToken());
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("NO_SESSION"));
        QCOMPARE(
            failureOf<RestAuthException>(RestBackend::instance().db().query(QStringLiteral("app_config")))->message(),
            QStringLiteral("NO_SESSION"));
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void sessionIsRestoredFromTheStores()
    {
        const QString uid = f.signUp();
        const QString email = *auth().email();
        // A new start: nothing in memory but what the stores hold.
        states.clear();
        f.proxy->requests.clear();
        // Running init() again on the same singleton plays the part of a restart: it reads the
        // stores and renews the token once.
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(f.proxy->count("/v1/token"), 1);
        QCOMPARE(states, QList<std::optional<QString>>{uid});
        QCOMPARE(auth().uid(), uid);
        QCOMPARE(auth().email(), email);
        QVERIFY(TestWait::waitFor(RestBackend::instance().db().getDoc(QStringLiteral("users/") + uid)));
        // The token obtained by the restore is still valid, so reading the document caused no
        // second renewal.
        QCOMPARE(f.proxy->count("/v1/token"), 1);
    }

    void halfStoredSessionRestoresSignedOut_data()
    {
        QTest::addColumn<bool>("keepUid");
        QTest::newRow("uid without refresh token") << true;
        QTest::newRow("refresh token without uid") << false;
    }
    // Half a session is never renewed. With only the uid left, the restore still reports that uid
    // but holds no refresh token; with only the token left, it reports no user.
    void halfStoredSessionRestoresSignedOut()
    {
        QFETCH(bool, keepUid);
        const QString uid = f.signUp();
        if (keepUid)
            f.secure->values.remove(kRefreshKey);
        else
            f.prefs->remove(QStringLiteral("rest_auth_uid"));
        states.clear();
        f.proxy->requests.clear();
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(f.proxy->count("/v1/token"), 0);
        // The explicit optional gives both branches of the conditional a common type.
        QCOMPARE(states, QList<std::optional<QString>>{keepUid ? std::optional<QString>(uid) : std::nullopt});
        QVERIFY(!(auth().uid() && auth().refreshToken()));
    }

    // An error from the token endpoint during a restore is not passed on by init(). The stored
    // user is reported once and the refresh token is kept for a later attempt.
    void restoreWhoseRefreshFailsStaysSignedIn()
    {
        const QString uid = f.signUp();
        f.proxy->script("POST", "/v1/token", {503, "{\"error\":{\"message\":\"UNAVAILABLE\"}}"});
        states.clear();
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(states, QList<std::optional<QString>>{uid});
        QCOMPARE(auth().uid(), uid);
        QVERIFY(auth().refreshToken());
        // The next call tries again.
        f.proxy->clearScripts();
        QVERIFY(TestWait::waitFor(auth().getIdToken()));
    }

    // Same rule as above, but here the connection itself fails instead of the server answering
    // with an error.
    void restoreWithTheBackendUnreachableStaysSignedIn()
    {
        const QString uid = f.signUp();
        const BackendSettings saved = BackendSettings::current();
        BackendSettings down = saved;
        // Only the token address is changed, to a local port where no server is expected to
        // listen.
        down.secureTokenBase = QStringLiteral("http://127.0.0.1:1/securetoken.googleapis.com");
        BackendSettings::setCurrent(down);
        states.clear();
        TestWait::waitFor(RestBackend::instance().init());
        // The settings are global and a failing QCOMPARE returns at once, so they are put back
        // before the first check; otherwise later tests would inherit the dead address.
        BackendSettings::setCurrent(saved);
        QCOMPARE(states, QList<std::optional<QString>>{uid});
        QCOMPARE(auth().uid(), uid);
    }

    void legacyRefreshTokenMovesToTheSecureStore()
    {
        const QString uid = f.signUp();
        // Taking the token out of the secure store and planting it in the preferences recreates
        // the older layout.
        const QString refresh = f.secure->values.take(kRefreshKey);
        f.prefs->setString(kRefreshKey, refresh);
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(f.secure->values.value(kRefreshKey), refresh);
        // The token must be moved, not copied: no copy may stay in the preferences.
        QVERIFY(!f.prefs->getString(kRefreshKey));
        QCOMPARE(auth().uid(), uid);
        QVERIFY(auth().refreshToken());
    }

    // If the secure store rejects the write, the copy in the preferences is the only one left and
    // must not be deleted. That start goes on without a refresh token, so no renewal is sent.
    void legacyTokenStaysWhenTheSecureStoreRefusesIt()
    {
        f.signUp();
        const QString refresh = f.secure->values.take(kRefreshKey);
        f.prefs->setString(kRefreshKey, refresh);
        f.secure->failWrites = true;
        f.proxy->requests.clear();
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(f.prefs->getString(kRefreshKey), refresh);
        QVERIFY(!auth().refreshToken());
        QCOMPARE(f.proxy->count("/v1/token"), 0);
    }

    // A read error in the secure store does not make init() fail. One state is still reported, and
    // token requests then fail as they do without a session.
    void unreadableSecureStoreStartsSignedOut()
    {
        f.signUp();
        f.secure->failReads = true;
        states.clear();
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(states.size(), 1);
        QVERIFY(!auth().refreshToken());
        QCOMPARE(failureOf<RestAuthException>(auth().getIdToken())->message(), QStringLiteral("NO_SESSION"));
    }

    void passwordChange()
    {
        const QString email = f.newEmail();
        TestWait::waitFor(auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        const QString uid = *auth().uid();
        const QString oldRefresh = *auth().refreshToken();
        states.clear();

        // The current password is checked by the server first. A wrong one gives the same code as
        // a failed sign-in and leaves the session as it was.
        const auto wrong = failureOf<RestAuthException>(
            auth().cambiaPassword(QStringLiteral("sbagliata-9"), QStringLiteral("nuova-segreta-2")));
        QVERIFY(wrong);
        QCOMPARE(wrong->message(), QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        QCOMPARE(auth().refreshToken(), oldRefresh);

        TestWait::waitFor(auth().cambiaPassword(QStringLiteral("segreta-1"), QStringLiteral("nuova-segreta-2")));
        const ValueMap update = bodyOf(f.proxy->last("accounts:update"));
        QCOMPARE(update.value(u"password"), Value("nuova-segreta-2"));
        // New tokens are requested with the change, and the checks below expect the session in
        // memory and the stored token to agree afterwards.
        QCOMPARE(update.value(u"returnSecureToken"), Value(true));
        QCOMPARE(auth().uid(), uid);
        QVERIFY(auth().refreshToken());
        QCOMPARE(f.secure->values.value(kRefreshKey), *auth().refreshToken());
        // The user stays the same, so neither the refused attempt nor the successful change
        // reports a state.
        QVERIFY(states.isEmpty());

        TestWait::waitFor(auth().signOut());
        // Signing in with both passwords proves that the server took the change: the old one is
        // refused and the new one leads to the same uid.
        QCOMPARE(failureOf<RestAuthException>(auth().signIn(email, QStringLiteral("segreta-1")))->message(),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        TestWait::waitFor(auth().signIn(email, QStringLiteral("nuova-segreta-2")));
        QCOMPARE(auth().uid(), uid);
    }

    // With nobody signed in there is no address to check the current password against, so the call
    // fails before sending a request.
    void passwordChangeWithoutEmailIsNoSession()
    {
        QCOMPARE(
            failureOf<RestAuthException>(auth().cambiaPassword(QStringLiteral("a"), QStringLiteral("b")))->message(),
            QStringLiteral("NO_SESSION"));
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void passwordResetNeedsNoSession()
    {
        const QString email = f.newEmail();
        TestWait::waitFor(auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        TestWait::waitFor(auth().signOut());
        TestWait::waitFor(auth().sendPasswordReset(QStringLiteral("  ") + email + QStringLiteral(" ")));
        QCOMPARE(bodyOf(f.proxy->last("accounts:sendOobCode")),
                 (ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", email}}));
        const QStringList mails = QDir(f.backend.outboxDir()).entryList(QDir::Files);
        QVERIFY(!mails.isEmpty());
    }

    // Without a token this call finishes quietly and sends nothing, unlike getIdToken(), which
    // fails with NO_SESSION.
    void verificationEmailNeedsAToken()
    {
        TestWait::waitFor(auth().sendVerificationEmail());
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void signOutForgetsEverything()
    {
        f.signUp();
        // An older token is planted in the preferences so that sign-out has to clear that copy
        // too; the check for empty preferences would catch it.
        f.prefs->setString(kRefreshKey, QStringLiteral("vecchio"));
        states.clear();
        TestWait::waitFor(auth().signOut());
        QVERIFY(!auth().uid() && !auth().email() && !auth().refreshToken() && !auth().expiry());
        QVERIFY(f.secure->values.isEmpty());
        QVERIFY(f.prefs->values.isEmpty());
        QCOMPARE(states, QList<std::optional<QString>>{std::nullopt});
    }

    void signOutEndsSignedOutEvenWhenAKeyStays()
    {
        f.signUp();
        f.secure->failRemoves = true;
        states.clear();
        // The error from the secure store reaches the caller, yet by then memory is cleared and
        // the signed-out state has been reported.
        QVERIFY(failureOf<SecureStoreException>(auth().signOut()));
        QVERIFY(!auth().uid() && !auth().refreshToken());
        QCOMPARE(states, QList<std::optional<QString>>{std::nullopt});
        // Without the uid the leftover token restores no session.
        f.secure->failRemoves = false;
        f.proxy->requests.clear();
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(f.proxy->count("/v1/token"), 0);
        QVERIFY(!auth().uid());
    }

    void refreshAnsweredAfterSignOutDoesNotBringTheSessionBack()
    {
        const QString uid = f.signUp();
        f.clock->advance(2h);
        f.proxy->script("POST", "/v1/token",
                        {200, "{\"id_token\":\"t\",\"refresh_token\":\"r\",\"user_id\":\"" + uid.toLatin1() + "\"}",
                         false, 400});
        auto pending = auth().getIdToken();
        // Waits until the renewal has reached the proxy, so that the sign-out happens while the
        // reply is still outstanding.
        QTRY_COMPARE(f.proxy->count("/v1/token"), 1);
        TestWait::waitFor(auth().signOut());
        // The overtaken call ends with an empty result instead of an error, and the tokens in its
        // late reply are neither kept nor stored.
        QVERIFY(!TestWait::waitFor(std::move(pending)));
        QVERIFY(!auth().uid() && !auth().refreshToken());
        QVERIFY(f.secure->values.isEmpty());
        QVERIFY(f.prefs->values.isEmpty());
    }

    // A stored session still being read or renewed when the user signs in,
    // registers or signs out: the newer session stays, the stored one is dropped.
    void restoreLeavesANewerSessionAlone_data()
    {
        // The first column picks where the restore is held up, at the secure store read or at the
        // token renewal; the second picks what the user does meanwhile.
        QTest::addColumn<bool>("duranteIlRinnovo");
        QTest::addColumn<QString>("azione");
        QTest::newRow("sign-in while the keychain is read") << false << "accesso";
        QTest::newRow("registration while the keychain is read") << false << "registrazione";
        QTest::newRow("sign-out while the keychain is read") << false << "uscita";
        QTest::newRow("sign-in while the token is renewed") << true << "accesso";
        QTest::newRow("sign-out while the token is renewed") << true << "uscita";
    }
    void restoreLeavesANewerSessionAlone()
    {
        QFETCH(bool, duranteIlRinnovo);
        QFETCH(QString, azione);
        const QString altroEmail = f.newEmail();
        // This first account exists so that the sign-in rows have a user other than the stored one
        // to switch to.
        TestWait::waitFor(auth().registerAccount(altroEmail, QStringLiteral("segreta-1"), QString()));
        TestWait::waitFor(auth().signOut());
        const QString salvato = f.signUp(); // the stores now hold this user
        states.clear();
        if (duranteIlRinnovo) {
            f.proxy->script(
                "POST", "/v1/token",
                {200,
                 "{\"id_token\":\"id-rinnovato-4c1\",\"refresh_token\":\"rt-rinnovato-4c1\",\"user_id\":\"" +
                     salvato.toLatin1() + "\"}",
                 false, 300});
        } else {
            // The restore now waits at its read of the secure store until releaseReads() is
            // called.
            f.secure->holdReads();
        }
        // Not waited for here, since the restore has to stay under way while the user acts.
        auto ripristino = RestBackend::instance().init();
        if (duranteIlRinnovo)
            QTRY_COMPARE(f.proxy->count("/v1/token"), 1);

        // Stays empty for the sign-out rows, where the expected end is no user at all.
        std::optional<QString> atteso;
        if (azione == QLatin1String("accesso")) {
            TestWait::waitFor(auth().signIn(altroEmail, QStringLiteral("segreta-1")));
            atteso = auth().uid();
        } else if (azione == QLatin1String("registrazione")) {
            TestWait::waitFor(auth().registerAccount(f.newEmail(), QStringLiteral("segreta-1"), QString()));
            atteso = auth().uid();
        } else {
            TestWait::waitFor(auth().signOut());
        }
        // Has to come before the wait below, or a restore held at its read would never finish.
        f.secure->releaseReads();
        TestWait::waitFor(std::move(ripristino));

        QCOMPARE(auth().uid(), atteso);
        // Exactly one state, that of the user's own action: the overtaken restore must not report
        // anything.
        QCOMPARE(states, QList<std::optional<QString>>{atteso});
        if (atteso) {
            QVERIFY(*atteso != salvato);
            QCOMPARE(auth().refreshToken(), std::optional<QString>(f.secure->values.value(kRefreshKey)));
            // The token from the late renewal must not replace the one the newer sign-in obtained.
            QVERIFY(auth().refreshToken() != std::optional<QString>(QStringLiteral("rt-rinnovato-4c1")));
            QCOMPARE(f.prefs->getString(QStringLiteral("rest_auth_uid")), atteso);
        } else {
            QVERIFY(!auth().refreshToken());
            QVERIFY(f.secure->values.isEmpty());
        }
    }

    // The answer follows the session through its life: false before sign-up, true once a user is
    // stored, false again after sign-out.
    void storedUserTellsWhetherARestoreCanSignIn()
    {
        QVERIFY(!auth().haSessioneSalvata());
        f.signUp();
        QVERIFY(auth().haSessioneSalvata());
        TestWait::waitFor(auth().signOut());
        QVERIFY(!auth().haSessioneSalvata());
    }

private:
    // One fixture serves the whole run: started in initTestCase(), reset before each test and
    // stopped at the end.
    BackendFixture f;
    // Reported auth states in order, with an empty value for signed out. Tests clear it after
    // their preparation, so the comparison sees only the step being tested.
    QList<std::optional<QString>> states;
};

// The tests need an event loop for network and signals but no windows, so the main function
// creates no GUI application. The moc output is included below because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestRestAuth)
#include "test_rest_auth.moc"
