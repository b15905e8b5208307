// The login screen against the local backend: sign in, registration, the
// messages for the backend's codes, the busy state and the password reset.
#include "support/screens_fixture.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "screens/accesso/authed_gate.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "support/wait_for.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_snack.h"

#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// Drives the login screen with simulated keys and clicks, sending its requests through a recording
// proxy that can also give scripted answers. One account is created for the run, while init()
// builds a new gate before each test, so no test inherits another's widgets. Requests finish
// asynchronously: a test acts, waits for the busy state to end, an error to appear or the gate to
// change page, and then compares. Scripted replies and changed settings have to be in place before
// the click that sends the request.
const QString kPassword = QStringLiteral("segreta-1");
}

// Qt Test runs the private slots as tests, calling init() before each one and before each data
// row. A function ending in _data supplies the rows for the test of the same name.
class TestLoginScreen : public QObject
{
    Q_OBJECT

    ScreensFixture f;
    QString m_esistente; // an account made once for the whole run
    // Replaced by init() before each test and handed to f.mostra(); this class never deletes it.
    DesktopRestGate* m_root = nullptr;

    // Null as soon as the gate shows something other than the login, so it also serves as a check
    // of which page is up. Fetch it again after a sign-in or sign-out instead of keeping an old
    // pointer.
    DesktopRestLogin* login() const { return qobject_cast<DesktopRestLogin*>(m_root->corrente()); }
    RecordingProxy& proxy() { return *f.backend.proxy; }

    // Clears first because keyClicks() inserts at the cursor and would otherwise add to the old
    // text. An empty text leaves the field empty.
    void scrivi(BvCampo* campo, const QString& text)
    {
        campo->edit()->clear();
        QTest::keyClicks(campo->edit(), text);
    }

    // Makes the proxy answer an accounts call with status 400 and the given code: endpoint
    // "signUp" matches the path "accounts:signUp". A positive delayMs holds the answer back, which
    // keeps the screen busy long enough to inspect.
    void scriptIdentity(const QByteArray& endpoint, const QByteArray& code, int delayMs = 0)
    {
        RecordingProxy::Reply r;
        r.status = 400;
        // The code is pasted into the JSON unescaped, so it must not contain quotes or
        // backslashes.
        r.body = "{\"error\":{\"code\":400,\"message\":\"" + code + "\",\"errors\":[]}}";
        r.delayMs = delayMs;
        proxy().script("POST", "accounts:" + endpoint, r);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(f.start(), qPrintable(f.error));
        f.backend.signUp(kPassword);
        // The address is read back from the session that signUp() leaves open. Without a session
        // value_or() gives an empty string, and the next check stops the run before any test uses
        // it.
        m_esistente = RestBackend::instance().auth().email().value_or(QString());
        QVERIFY(!m_esistente.isEmpty());
    }

    void init()
    {
        // Comes before the gate is built, so that the gate starts with nobody signed in and shows
        // the login.
        f.reset();
        m_root = new DesktopRestGate;
        f.mostra(m_root);
        // The tests use login() without a null check; a failure here makes Qt Test skip the test
        // function instead of running it on a null pointer.
        QVERIFY(login());
    }

    void startsInSignInMode()
    {
        DesktopRestLogin* l = login();
        QCOMPARE(l->modo(), DesktopRestLogin::Modo::Accesso);
        QCOMPARE(l->sottotitolo(), QStringLiteral("il salvadanaio fiscale del forfettario"));
        QCOMPARE(l->principale()->text(), QStringLiteral("ACCEDI"));
        // The name field exists in both modes and is merely hidden here, which is why its text can
        // survive a change of mode.
        QVERIFY(!l->nome()->isVisible());
        QVERIFY(l->dimenticata()->isVisible());
        QCOMPARE(l->cambiaModo()->text(), QStringLiteral("Non hai un account? Registrati"));
        QCOMPARE(l->password()->edit()->echoMode(), QLineEdit::Password);
        QCOMPARE(l->email()->label(), QStringLiteral("Email"));
        QCOMPARE(l->password()->label(), QStringLiteral("Password"));
        f.screenshot(QStringLiteral("login_accesso"));
    }

    // Each row is one failed attempt. With scripted left empty the backend itself has to produce
    // the error from the inputs; otherwise the proxy supplies the code, even though the
    // credentials are right.
    void messages_data()
    {
        QTest::addColumn<bool>("registra");
        QTest::addColumn<QString>("email"); // "@" stands for the account that exists
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("scripted"); // a code the proxy answers with instead of the backend
        QTest::addColumn<QString>("message");

        // Registers the existing account's address a second time.
        QTest::newRow("EMAIL_EXISTS") << true << "@" << kPassword << QByteArray()
                                      << "Email già registrata: accedi, oppure usa \"Password dimenticata?\".";
        // "abc" has 3 characters, below the 6 that the message asks for.
        QTest::newRow("WEAK_PASSWORD with its explanation")
            << true << "nuovo.debole@example.com"
            << "abc" << QByteArray() << "Password troppo debole (almeno 6 caratteri).";
        QTest::newRow("INVALID_LOGIN_CREDENTIALS")
            << false << "@"
            << "sbagliata-9" << QByteArray()
            << "Email o password non corretti. Se non hai ancora un account, premi \"Registrati\".";
        // The empty password is still submitted, so the message comes from the error and not from
        // a check before sending.
        QTest::newRow("MISSING_PASSWORD") << false << "@"
                                          << "" << QByteArray() << "Scrivi la password.";
        QTest::newRow("INVALID_EMAIL") << false << "non-una-email" << kPassword << QByteArray()
                                       << "Indirizzo email non valido.";
        // Expects the same text as INVALID_LOGIN_CREDENTIALS, so the user isn't told whether the
        // address or the password was wrong.
        QTest::newRow("EMAIL_NOT_FOUND") << false << "@" << kPassword << QByteArray("EMAIL_NOT_FOUND")
                                         << "Email o password non corretti. Se non hai ancora un account, premi "
                                            "\"Registrati\".";
        QTest::newRow("USER_DISABLED") << false << "@" << kPassword << QByteArray("USER_DISABLED")
                                       << "Questo account è disattivato.";
        // The code arrives with " : " and free text behind it, so the message must be chosen by
        // the leading part and not by comparing the whole string.
        QTest::newRow("TOO_MANY_ATTEMPTS with its suffix")
            << false << "@" << kPassword << QByteArray("TOO_MANY_ATTEMPTS_TRY_LATER : Riprova più tardi")
            << "Troppi tentativi. Attendi qualche minuto e riprova.";
        // An unlisted code falls back to a general sentence, followed on a new line by the
        // exception's own text in parentheses.
        QTest::newRow("a code the table does not list")
            << false << "@" << kPassword << QByteArray("OPERATION_NOT_ALLOWED")
            << "Accesso non riuscito. Riprova.\n(RestAuthException(OPERATION_NOT_ALLOWED))";
    }
    void messages()
    {
        QFETCH(bool, registra);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QByteArray, scripted);
        QFETCH(QString, message);
        DesktopRestLogin* l = login();
        if (registra) {
            QTest::mouseClick(l->cambiaModo(), Qt::LeftButton);
            scrivi(l->nome(), QStringLiteral("Mario Rossi"));
        }
        // Must precede the click, and the endpoint follows the mode, since registration and
        // sign-in call different ones.
        if (!scripted.isEmpty())
            scriptIdentity(registra ? "signUp" : "signInWithPassword", scripted);
        scrivi(l->email(), email == QLatin1String("@") ? m_esistente : email);
        scrivi(l->password(), password);
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        // Relies on the click setting the busy state before it returns. If that happened later,
        // this wait would pass at once and errore() would be read before the answer.
        QTRY_VERIFY(!l->occupato());
        QCOMPARE(l->errore(), std::optional<QString>(message));
        // errore() is the stored value; this checks that the text also appears on the screen.
        QVERIFY(TestUi::testo(l, message));
        // A failed attempt must leave no session behind.
        QVERIFY(!RestBackend::instance().auth().uid());
        if (QByteArray(QTest::currentDataTag()) == "INVALID_LOGIN_CREDENTIALS")
            f.screenshot(QStringLiteral("login_errore"));
    }

    void noConnection()
    {
        // Nothing listens on the identity address.
        const BackendSettings saved = BackendSettings::current();
        BackendSettings off = saved;
        // Port 1 on the loopback address refuses at once, so the test doesn't have to sit through
        // a time-out.
        off.identityBase = QStringLiteral("http://127.0.0.1:1/identitytoolkit.googleapis.com");
        BackendSettings::setCurrent(off);
        DesktopRestLogin* l = login();
        scrivi(l->email(), m_esistente);
        scrivi(l->password(), kPassword);
        // Return in the password field submits just as the main button does.
        QTest::keyClick(l->password()->edit(), Qt::Key_Return);
        QTRY_VERIFY(!l->occupato());
        // Restored before the comparison because a failing QCOMPARE returns from the function, and
        // the settings are shared with the tests that follow.
        BackendSettings::setCurrent(saved);
        QCOMPARE(l->errore(),
                 std::optional<QString>(QStringLiteral("Nessuna connessione: controlla la rete e riprova.")));
    }

    void timeOutReadsAsNoConnection()
    {
        // The 25-second time-out of the session's requests ends in this error.
        const RestTimeoutException e(QStringLiteral("nessuna risposta dal server entro 25 secondi"));
        // Calls the static mapping directly with a made exception, which avoids a real 25-second
        // wait.
        QCOMPARE(DesktopRestLogin::messaggio(e), QStringLiteral("Nessuna connessione: controlla la rete e riprova."));
    }

    void emptyInputsAreSentToo()
    {
        DesktopRestLogin* l = login();
        // Taken beforehand so that the check below measures this click alone.
        const int before = proxy().count("accounts:signInWithPassword");
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        QTRY_VERIFY(!l->occupato());
        QCOMPARE(proxy().count("accounts:signInWithPassword"), before + 1);
        QVERIFY(l->errore().has_value());
    }

    void busyBlocksEveryControl()
    {
        DesktopRestLogin* l = login();
        // The 800 ms delay is the window in which the busy checks and the blocked clicks below
        // must run.
        scriptIdentity("signInWithPassword", "INVALID_LOGIN_CREDENTIALS", 800);
        scrivi(l->email(), m_esistente);
        scrivi(l->password(), QStringLiteral("sbagliata-9"));
        QTest::keyClick(l->password()->edit(), Qt::Key_Return);
        // A plain QVERIFY, without retries: the screen must be busy as soon as the key event
        // returns.
        QVERIFY(l->occupato());
        QVERIFY(!l->principale()->isEnabled());
        QVERIFY(l->principale()->text().isEmpty()); // the small spinner stands in for the label
        QVERIFY(!l->dimenticata()->isEnabled());
        QVERIFY(!l->cambiaModo()->isEnabled());
        // Three attempts to get past the busy state: submit by key, submit by button, change mode.
        // None may have an effect.
        QTest::keyClick(l->password()->edit(), Qt::Key_Return);
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        QTest::mouseClick(l->cambiaModo(), Qt::LeftButton);
        QCOMPARE(l->modo(), DesktopRestLogin::Modo::Accesso);
        QTRY_VERIFY(!l->occupato());
        // Counted after the answer has come; had the second Return or the click got through, this
        // would be 2.
        QCOMPARE(proxy().count("accounts:signInWithPassword"), 1);
        QCOMPARE(l->principale()->text(), QStringLiteral("ACCEDI"));
        QVERIFY(l->principale()->isEnabled());
    }

    void switchingModeClearsTheErrorAndKeepsTheInputs()
    {
        DesktopRestLogin* l = login();
        scrivi(l->email(), m_esistente);
        scrivi(l->password(), QStringLiteral("sbagliata-9"));
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        // Waits for the error itself, because the point of the test is that it exists before the
        // mode changes.
        QTRY_VERIFY(l->errore().has_value());
        QTest::mouseClick(l->cambiaModo(), Qt::LeftButton);
        QCOMPARE(l->modo(), DesktopRestLogin::Modo::Registrazione);
        QVERIFY(!l->errore());
        QCOMPARE(l->email()->text(), m_esistente);
        QCOMPARE(l->password()->text(), QStringLiteral("sbagliata-9"));
        QCOMPARE(l->sottotitolo(), QStringLiteral("Crea il tuo account"));
        QCOMPARE(l->principale()->text(), QStringLiteral("CREA ACCOUNT"));
        QVERIFY(l->nome()->isVisible());
        QCOMPARE(l->nome()->label(), QStringLiteral("Nome e cognome"));
        QVERIFY(!l->dimenticata()->isVisible());
        QCOMPARE(l->cambiaModo()->text(), QStringLiteral("Hai già un account? Accedi"));
        scrivi(l->nome(), QStringLiteral("Giulia Bianchi"));
        f.screenshot(QStringLiteral("login_registrazione"));
        QTest::mouseClick(l->cambiaModo(), Qt::LeftButton);
        QCOMPARE(l->modo(), DesktopRestLogin::Modo::Accesso);
        // The name typed during registration is kept while its field is hidden in sign-in mode.
        QCOMPARE(l->nome()->text(), QStringLiteral("Giulia Bianchi"));
    }

    void signingInOpensTheGate()
    {
        DesktopRestLogin* l = login();
        // Two spaces before and one after: the sign-in succeeds only if the address is trimmed
        // before sending.
        scrivi(l->email(), QStringLiteral("  ") + m_esistente + QStringLiteral(" "));
        scrivi(l->password(), kPassword);
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        // Success shows as the gate changing page, so the login pointer must not be used from here
        // on.
        QTRY_VERIFY(qobject_cast<AuthedGate*>(m_root->corrente()));
        QVERIFY(!m_root->mostraLogin());
        QCOMPARE(RestBackend::instance().auth().email(), std::optional<QString>(m_esistente));
    }

    // The login is up while the stored session is still being read from the
    // keychain, and the user signs in: they stay signed in as themselves.
    void signingInWhileTheKeychainIsReadWins_data()
    {
        QTest::addColumn<bool>("altroSalvato");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("another user stored") << true;
    }
    void signingInWhileTheKeychainIsReadWins()
    {
        QFETCH(bool, altroSalvato);
        const QString chiave = QStringLiteral("rest_auth_refresh_token");
        RestAuth& auth = RestBackend::instance().auth();
        if (altroSalvato) {
            // Another user's session in the stores and nobody in memory, as at a start.
            const QString altro = f.backend.signUp(kPassword);
            // Read before signOut() and put back after it, together with the uid, so that the
            // stores describe a session that memory doesn't have.
            const QString token = f.backend.secure->values.value(chiave);
            TestWait::waitFor(auth.signOut());
            f.backend.secure->values.insert(chiave, token);
            f.backend.prefs->setString(QStringLiteral("rest_auth_uid"), altro);
        }
        // Signing up and out above may have moved the gate away from the login, so wait until it
        // is back.
        QTRY_VERIFY(login());
        // Must come before init(), whose read of the stored token then stays pending while the
        // user signs in.
        f.backend.secure->holdReads();
        // Kept and not awaited here: waiting now would block on the held read.
        auto ripristino = RestBackend::instance().init();

        DesktopRestLogin* l = login();
        scrivi(l->email(), m_esistente);
        scrivi(l->password(), kPassword);
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AuthedGate*>(m_root->corrente()));
        // Remembered to prove later that the late restore neither replaced nor rebuilt the page.
        QWidget* gate = m_root->corrente();
        const std::optional<QString> uid = auth.uid();

        // The old read completes only now, after the sign-in, and its result must be dropped.
        f.backend.secure->releaseReads();
        TestWait::waitFor(std::move(ripristino));
        QCOMPARE(m_root->corrente(), gate);
        QCOMPARE(auth.uid(), uid);
        QCOMPARE(auth.email(), std::optional<QString>(m_esistente));
        // Memory and store must agree on the token, so that the next start restores the user who
        // signed in and not the one stored before.
        QCOMPARE(auth.refreshToken(), std::optional<QString>(f.backend.secure->values.value(chiave)));
        QCOMPARE(f.backend.prefs->getString(QStringLiteral("rest_auth_uid")), uid);
    }

    void registeringOpensTheGateWithTheTrimmedName()
    {
        DesktopRestLogin* l = login();
        QTest::mouseClick(l->cambiaModo(), Qt::LeftButton);
        scrivi(l->nome(), QStringLiteral("  Anna Verdi  "));
        const QString email = f.backend.newEmail();
        scrivi(l->email(), email);
        scrivi(l->password(), kPassword);
        QTest::mouseClick(l->principale(), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<AuthedGate*>(m_root->corrente()));
        const QString uid = RestBackend::instance().auth().uid().value_or(QString());
        // Reads the profile document as soon as the gate has opened, so the name must have been
        // written by then.
        const auto doc = TestWait::waitFor(RestBackend::instance().db().getDoc(QStringLiteral("users/") + uid));
        QVERIFY(doc);
        QCOMPARE(doc->value(u"displayName").toString(), QStringLiteral("Anna Verdi"));
    }

    void passwordReset()
    {
        DesktopRestLogin* l = login();
        scrivi(l->email(), QStringLiteral("  ") + m_esistente + QStringLiteral("  "));
        QTest::mouseClick(l->dimenticata(), Qt::LeftButton);
        auto* dialog = qobject_cast<BvDialog*>(TestUi::overlay(l));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Reimposta password"));
        auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("resetEmail"));
        // The dialog starts with the trimmed address, while the field behind it keeps its spaces,
        // as the last check confirms.
        QCOMPARE(input->text(), m_esistente);
        QCOMPARE(input->placeholderText(), QStringLiteral("Email"));
        f.screenshot(QStringLiteral("login_reset"));
        QTest::mouseClick(TestUi::pulsante(l->window(), QStringLiteral("Invia")), Qt::LeftButton);
        QTRY_VERIFY(BvSnack::current(l));
        QCOMPARE(BvSnack::current(l)->text(), QStringLiteral("Email di reset inviata a ") + m_esistente +
                                                  QStringLiteral(" (controlla anche lo spam)."));
        QCOMPARE(proxy().count("accounts:sendOobCode"), 1);
        // The screen's inputs are left as they were.
        QCOMPARE(l->email()->text(), QStringLiteral("  ") + m_esistente + QStringLiteral("  "));
    }

    // Two ways to close the dialog without a request: "Invia" with an empty address, and "Annulla"
    // with a filled one.
    void passwordResetWithNothingToSend()
    {
        DesktopRestLogin* l = login();
        QTest::mouseClick(l->dimenticata(), Qt::LeftButton);
        QVERIFY(TestUi::overlay(l));
        QTest::mouseClick(TestUi::pulsante(l->window(), QStringLiteral("Invia")), Qt::LeftButton);
        QTRY_VERIFY(!TestUi::overlay(l));
        // "Annulla" with an address sends nothing either.
        scrivi(l->email(), m_esistente);
        QTest::mouseClick(l->dimenticata(), Qt::LeftButton);
        QTest::mouseClick(TestUi::pulsante(l->window(), QStringLiteral("Annulla")), Qt::LeftButton);
        QTRY_VERIFY(!TestUi::overlay(l));
        // A count of zero proves something only once the proxy has gone quiet; a request still on
        // its way would be missed.
        QVERIFY(proxy().waitIdle());
        QCOMPARE(proxy().count("accounts:sendOobCode"), 0);
        QVERIFY(!BvSnack::current(l));
    }

    void passwordResetFailure()
    {
        DesktopRestLogin* l = login();
        // The scripted refusal makes the failure independent of how the backend treats an unknown
        // address.
        scriptIdentity("sendOobCode", "EMAIL_NOT_FOUND");
        scrivi(l->email(), QStringLiteral("nessuno@example.com"));
        QTest::mouseClick(l->dimenticata(), Qt::LeftButton);
        QTest::mouseClick(TestUi::pulsante(l->window(), QStringLiteral("Invia")), Qt::LeftButton);
        QTRY_VERIFY(BvSnack::current(l));
        QCOMPARE(BvSnack::current(l)->text(), QStringLiteral("Impossibile inviare l'email. Verifica l'indirizzo."));
        QCOMPARE(BvSnack::current(l)->duration(), 4000ms);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestLoginScreen)
#include "test_login_screen.moc"
