/*
 * Drives AuthService against a local backend reached through a recording proxy, and checks that
 * the session it reports agrees with the one RestAuth holds. A typical test signs up a throwaway
 * account, calls the service, then compares the uid, the emitted states, the stored values or the
 * recorded requests. Failures are provoked by scripting the proxy's answers or by making the
 * secure store refuse removals. The backend fixture and the list of states are shared by the whole
 * class, so both are reset before each test.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_firestore.h"
#include "core/errors.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "services/accesso/auth_error.h"
#include "services/accesso/auth_service.h"
#include "services/notifiche/notifications_service.h"

#include <QTest>

class TestAuthService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QFAIL inside initTestCase makes Qt Test skip the test functions, so a backend that did
        // not start gives one clear failure instead of one for each test.
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // This listens to RestAuth, the layer below AuthService, and is connected once for the
        // whole run. AuthService's own signal is checked separately in
        // sessionSignalAndStateFollowTheSession.
        connect(&RestBackend::instance().auth(), &RestAuth::authState, this,
                [this](const std::optional<QString>& uid) { states << uid; });
    }
    void init()
    {
        f.reset();
        // Cleared after the reset, so that a state emitted while the previous session is torn down
        // is not counted in the next test.
        states.clear();
    }
    void cleanupTestCase() { f.stop(); }

    void readsTheSession()
    {
        QVERIFY(!AuthService::instance().uid());
        const QString uid = f.signUp();
        QCOMPARE(AuthService::instance().uid(), uid);
        QCOMPARE(AuthService::instance().email(), RestBackend::instance().auth().email());
        // Signing up emits a state of its own. Dropping it here lets the last comparison demand
        // exactly one emission, the empty one from signing out.
        states.clear();
        TestWait::waitFor(AuthService::instance().signOut());
        QVERIFY(!AuthService::instance().uid());
        QVERIFY(!AuthService::instance().email());
        QCOMPARE(states, QList<std::optional<QString>>{std::nullopt});
    }

    void uidSurvivesARestoreWhoseRefreshFailed()
    {
        const QString uid = f.signUp();
        // A server error on the token endpoint says nothing about whether the session is still
        // valid, so the stored user must still be there after init. Only the uid is checked,
        // because no fresh token could be had.
        f.proxy->script("POST", "/v1/token", {500, "{\"error\":{\"message\":\"BACKEND_ERROR\"}}"});
        TestWait::waitFor(RestBackend::instance().init());
        QCOMPARE(AuthService::instance().uid(), uid);
    }

    void signOutReportsAStoreThatKeptItsKey()
    {
        f.signUp();
        // The store now refuses to delete. Signing out must report that, since a key was left
        // behind, and must still drop the uid: the two checks below hold together, so the session
        // ends even when the cleanup fails.
        f.secure->failRemoves = true;
        QVERIFY(failureOf<SecureStoreException>(AuthService::instance().signOut()));
        QVERIFY(!AuthService::instance().uid());
    }

    void deletionEndsTheSession()
    {
        // Registered by hand instead of with f.signUp(), because the test needs the e-mail and
        // password again to try a sign-in after the deletion.
        const QString email = f.newEmail();
        TestWait::waitFor(
            RestBackend::instance().auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        const QString uid = *AuthService::instance().uid();
        states.clear();
        TestWait::waitFor(AuthService::instance().deleteAccount());
        // The call carries no uid or other argument, only the empty data object, so the account to
        // delete is not named in the body.
        QCOMPARE(f.proxy->last("deleteMyAccount").body, QByteArray("{\"data\":{}}"));
        QVERIFY(!AuthService::instance().uid());
        QCOMPARE(states, QList<std::optional<QString>>{std::nullopt});
        QVERIFY(f.secure->values.isEmpty());
        QVERIFY(f.prefs->values.isEmpty());
        // Empty local stores would not prove that the account is gone. A sign-in with credentials
        // that worked before must now be refused by the backend.
        QVERIFY(
            failureOf<RestAuthException>(RestBackend::instance().auth().signIn(email, QStringLiteral("segreta-1"))));
        QVERIFY(!uid.isEmpty());
    }

    void failedDeletionKeepsTheUserSignedIn()
    {
        const QString uid = f.signUp();
        f.proxy->script("POST", "deleteMyAccount",
                        {500, "{\"error\":{\"message\":\"Errore\",\"status\":\"INTERNAL\"}}"});
        states.clear();
        const auto failure = failureOf<RestFunctionsException>(AuthService::instance().deleteAccount());
        QVERIFY(failure);
        // The status arrives as INTERNAL in upper case and is exposed as the lower-case code
        // "internal".
        QCOMPARE(failure->code(), QStringLiteral("internal"));
        QCOMPARE(AuthService::instance().uid(), uid);
        // A failed deletion must change nothing locally: the refresh token and the stored values
        // stay and no state is emitted, so the user can simply try again.
        QVERIFY(RestBackend::instance().auth().refreshToken());
        QVERIFY(!f.secure->values.isEmpty());
        QVERIFY(states.isEmpty());
    }

    void deletionWithoutSessionIsNoSession()
    {
        QCOMPARE(failureOf<RestAuthException>(AuthService::instance().deleteAccount())->message(),
                 QStringLiteral("NO_SESSION"));
        // The empty request list shows that the missing session is noticed before anything is
        // sent.
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void passwordOperationsForwardToTheSession()
    {
        const QString email = f.newEmail();
        TestWait::waitFor(
            RestBackend::instance().auth().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        // The wrong current password comes first, while "segreta-1" is still the valid one. The
        // failure is typed as AuthError for callers, and its text still names the backend cause,
        // which errorText shows.
        const auto sbagliata = failureOf<AuthError>(
            AuthService::instance().cambiaPassword(QStringLiteral("sbagliata"), QStringLiteral("nuova-segreta")));
        QVERIFY(sbagliata);
        QCOMPARE(sbagliata->tipo(), AuthError::Tipo::CredenzialiErrate);
        QCOMPARE(errorText(*sbagliata), QStringLiteral("RestAuthException(INVALID_LOGIN_CREDENTIALS)"));
        TestWait::waitFor(
            AuthService::instance().cambiaPassword(QStringLiteral("segreta-1"), QStringLiteral("nuova-segreta")));
        // The reset mail is asked for after signing out, because someone who forgot the password
        // has no session.
        TestWait::waitFor(AuthService::instance().signOut());
        TestWait::waitFor(AuthService::instance().sendPasswordReset(email));
        QVERIFY(f.proxy->last("accounts:sendOobCode").body.contains("PASSWORD_RESET"));
    }

    void signInAndRegistrationFailuresAreTyped_data()
    {
        QTest::addColumn<bool>("registra");
        QTest::addColumn<QString>("email"); // "esistente": an account made first
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("tipo");
        QTest::newRow("wrong password") << false << "esistente"
                                        << "sbagliata" << int(AuthError::Tipo::CredenzialiErrate);
        QTest::newRow("no password") << false << "esistente"
                                     << "" << int(AuthError::Tipo::PasswordMancante);
        QTest::newRow("e-mail in use") << true << "esistente"
                                       << "segreta-2" << int(AuthError::Tipo::EmailGiaRegistrata);
        // "nuova" is replaced by an unused address, so the three-character password is the only
        // thing left to refuse. "non-un-indirizzo" in the next row is no placeholder and reaches
        // the service as written.
        QTest::newRow("weak password") << true << "nuova"
                                       << "123" << int(AuthError::Tipo::PasswordDebole);
        QTest::newRow("bad e-mail") << true << "non-un-indirizzo"
                                    << "segreta-2" << int(AuthError::Tipo::EmailNonValida);
    }

    void signInAndRegistrationFailuresAreTyped()
    {
        QFETCH(bool, registra);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, tipo);
        const QString esistente = f.newEmail();
        TestWait::waitFor(
            RestBackend::instance().auth().registerAccount(esistente, QStringLiteral("segreta-1"), QString()));
        // The setup leaves a session open. It is closed here so that the final sessioneAttiva
        // check shows that the failed call opened none.
        TestWait::waitFor(AuthService::instance().signOut());
        if (email == QLatin1String("esistente"))
            email = esistente;
        else if (email == QLatin1String("nuova"))
            email = f.newEmail();
        AuthService& auth = AuthService::instance();
        const auto errore = registra ? failureOf<AuthError>(auth.registerAccount(email, password, QString()))
                                     : failureOf<AuthError>(auth.signIn(email, password));
        QVERIFY(errore);
        QCOMPARE(int(errore->tipo()), tipo);
        QVERIFY(errorText(*errore).startsWith(QLatin1String("RestAuthException(")));
        QVERIFY(!auth.sessioneAttiva());
    }

    void sessionSignalAndStateFollowTheSession()
    {
        QList<std::optional<QString>> visti;
        // visti is a local captured by reference, while the context object lives as long as the
        // test class. Without the disconnect at the end, sign-ins in later tests would append to a
        // list that no longer exists.
        connect(&AuthService::instance(), &AuthService::authState, this,
                [&visti](const std::optional<QString>& uid) { visti << uid; });
        const QString email = f.newEmail();
        TestWait::waitFor(AuthService::instance().registerAccount(email, QStringLiteral("segreta-1"), QString()));
        QVERIFY(AuthService::instance().sessioneAttiva());
        const QString uid = *AuthService::instance().uid();
        TestWait::waitFor(AuthService::instance().signOut());
        QVERIFY(!AuthService::instance().sessioneAttiva());
        TestWait::waitFor(AuthService::instance().signIn(email, QStringLiteral("segreta-1")));
        QCOMPARE(AuthService::instance().uid(), uid);
        // Registering gives the uid, signing out gives nullopt and signing in gives the same uid
        // again. The comparison is exact, so a repeated emission would fail too.
        QCOMPARE(visti, (QList<std::optional<QString>>{uid, std::nullopt, uid}));
        disconnect(&AuthService::instance(), &AuthService::authState, this, nullptr);
    }

    // The user document read once is held for its user; what may have changed it lets it go.
    void theUserDocumentIsHeldTillItMayHaveChanged_data()
    {
        QTest::addColumn<QString>("cosa");
        QTest::addColumn<bool>("tenuto");
        QTest::newRow("a write of another document keeps it") << "altro" << true;
        QTest::newRow("a write of the user document lets it go") << "documento" << false;
        QTest::newRow("signing out lets it go") << "uscita" << false;
    }
    void theUserDocumentIsHeldTillItMayHaveChanged()
    {
        QFETCH(QString, cosa);
        QFETCH(bool, tenuto);
        const QString uid = f.signUp();
        RestFirestore db = RestBackend::instance().db();
        const QString percorso = QStringLiteral("users/") + uid;
        TestWait::waitFor(db.setDoc(percorso, ValueMap{{"displayName", Value("Mario")}}, true));
        // Writing the document does not fill the held copy; only reading it through
        // documentoUtente does.
        QVERIFY(!AuthService::instance().documentoTenuto());
        const std::optional<ValueMap> letto = TestWait::waitFor(AuthService::instance().documentoUtente());
        QVERIFY(letto);
        QCOMPARE(AuthService::instance().documentoTenuto(), letto);
        // The writes go through a RestFirestore handle and not through AuthService, so the held
        // copy must react to writes made elsewhere. The other document lies below the user's own
        // path, at users/<uid>/meta/altro, so comparing paths by prefix alone would wrongly let
        // the copy go.
        if (cosa == u"altro")
            TestWait::waitFor(db.setDoc(percorso + QStringLiteral("/meta/altro"), ValueMap{{"x", Value(1)}}, true));
        else if (cosa == u"documento")
            TestWait::waitFor(db.setDoc(percorso, ValueMap{{"displayName", Value("Luca")}}, true));
        else
            TestWait::waitFor(AuthService::instance().signOut());
        QCOMPARE(AuthService::instance().documentoTenuto().has_value(), tenuto);
        if (cosa == u"documento") {
            // Read again, it holds what was written.
            TestWait::waitFor(AuthService::instance().documentoUtente());
            QCOMPARE(AuthService::instance().documentoTenuto()->value(u"displayName").toString(),
                     QStringLiteral("Luca"));
        }
    }

    // The customer-code function writes the document: the one held takes the code of its
    // answer, as a read would find it; a failed call leaves nothing held.
    void theHeldDocumentTakesTheAssignedCode_data()
    {
        QTest::addColumn<bool>("fallisce");
        QTest::newRow("assigned") << false;
        QTest::newRow("failed") << true;
    }
    void theHeldDocumentTakesTheAssignedCode()
    {
        QFETCH(bool, fallisce);
        const QString uid = f.signUp();
        TestWait::waitFor(RestBackend::instance().db().setDoc(QStringLiteral("users/") + uid,
                                                              ValueMap{{"displayName", Value("Mario")}}, true));
        TestWait::waitFor(AuthService::instance().documentoUtente());
        QVERIFY(AuthService::instance().documentoTenuto());
        if (fallisce) {
            f.proxy->script("POST", "/assegnaCodiceCliente", {500, "{\"error\":{\"status\":\"INTERNAL\"}}"});
            QVERIFY(failureOf<std::exception>(AuthService::instance().assegnaCodiceCliente()));
            // After a 500 the caller cannot tell whether the function had already written the
            // code, so the old copy may be stale and is dropped.
            QVERIFY(!AuthService::instance().documentoTenuto());
            return;
        }
        const Value risposta = TestWait::waitFor(AuthService::instance().assegnaCodiceCliente());
        const QString codice = risposta.toMap().value(u"codiceCliente").toString();
        QVERIFY(!codice.isEmpty());
        const std::optional<ValueMap> tenuto = AuthService::instance().documentoTenuto();
        QVERIFY(tenuto);
        QCOMPARE(tenuto->value(u"codiceCliente").toString(), codice);
        // The code is merged into the held document: the name that was read earlier is still
        // beside it.
        QCOMPARE(tenuto->value(u"displayName").toString(), QStringLiteral("Mario"));
        // What the backend stored is what is held.
        const std::optional<ValueMap> letto = TestWait::waitFor(AuthService::instance().documentoUtente());
        QCOMPARE(letto->value(u"codiceCliente").toString(), codice);
    }

    void pushTokenRemovalIsANoOpOnTheDesktop()
    {
        f.signUp();
        // Signing up sends requests of its own, which would hide whether the removal sent one.
        f.proxy->requests.clear();
        auto task = NotificationsService::instance().rimuoviTokenUtenteCorrente();
        // The task is finished on return, without the event loop having run, so callers on the
        // desktop never wait for it.
        QVERIFY(task.isReady());
        QVERIFY(f.proxy->requests.isEmpty());
    }

private:
    BackendFixture f;
    QList<std::optional<QString>> states;
};

// The guiless main creates a QCoreApplication, which the event loop needs, without a display. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAuthService)
#include "test_auth_service.moc"
