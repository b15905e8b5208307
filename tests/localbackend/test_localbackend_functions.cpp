/*
 * Runs a local backend process and checks its callable functions over HTTP: the customer code,
 * account deletion and a sync switch. One server and one HTTP client are created before the first
 * test and serve the whole class, so the tests stay apart by making new users rather than by
 * resetting data. A test normally calls a function with a user's ID token, then reads documents
 * back through the REST interface to see what changed. One deletion test also opens the server's
 * SQLite file, because leftover rows can't be seen from outside.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"
#include "localbackend/database.h"

#include <QDir>
#include <QTest>

#include <memory>

class TestLocalBackendFunctions : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    // Created only after the server has started, since the client is built from the server's base
    // URL. Being declared after m_backend, it is also destroyed before it.
    std::unique_ptr<BackendHttp> m_http;

    // Takes the code from result.codiceCliente without looking at the HTTP status, so a caller
    // that wants to tell success from failure has to check the status or the text itself.
    QString codeOf(const HttpResult& r) const
    {
        return r.json().value(u"result").toMap().value(u"codiceCliente").toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // An empty return from start() means failure, and errorText() then gives the reason. Qt
        // Test runs no test function after a failed initTestCase, so the tests can use m_http
        // without a null check.
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    void protocolErrors_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");
        // This row and the next send a valid token and a well-formed body, which leaves the path
        // as the cause of the 404.
        QTest::newRow("unknown function") << "/demo-brivana/europe-west1/nonEsiste" << QByteArray("POST")
                                          << QByteArray("{\"data\":{}}") << true << 404 << "NOT_FOUND";
        // The function name exists under europe-west1; here only the region differs, so the region
        // counts as part of the address.
        QTest::newRow("other region") << "/demo-brivana/us-central1/assegnaCodiceCliente" << QByteArray("POST")
                                      << QByteArray("{\"data\":{}}") << true << 404 << "NOT_FOUND";
        QTest::newRow("no token") << "/demo-brivana/europe-west1/assegnaCodiceCliente" << QByteArray("POST")
                                  << QByteArray("{\"data\":{}}") << false << 401 << "UNAUTHENTICATED";
        // The body is valid JSON but lacks the data key. Together with the unparsable body in the
        // next row it shows that both kinds of bad input get the same INVALID_ARGUMENT.
        QTest::newRow("no data") << "/demo-brivana/europe-west1/assegnaCodiceCliente" << QByteArray("POST")
                                 << QByteArray("{}") << true << 400 << "INVALID_ARGUMENT";
        QTest::newRow("not JSON") << "/demo-brivana/europe-west1/assegnaCodiceCliente" << QByteArray("POST")
                                  << QByteArray("{data:") << true << 400 << "INVALID_ARGUMENT";
        // Path and token are right, so the method is at fault. The expected answer is 400 with
        // INVALID_ARGUMENT, not HTTP's usual 405.
        QTest::newRow("GET") << "/demo-brivana/europe-west1/assegnaCodiceCliente" << QByteArray("GET") << QByteArray()
                             << true << 400 << "INVALID_ARGUMENT";
    }

    void protocolErrors()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        const TestUser u = m_http->newUser();
        // A row without a token passes an empty string to bearer(). The user is created in any
        // case, so the rows differ only in what they send.
        const HttpResult r = m_http->send(method, path, body, BackendHttp::bearer(withToken ? u.idToken : QString()));
        QCOMPARE(r.status, status);
        const ValueMap error = r.json().value(u"error").toMap();
        QCOMPARE(error.value(u"status").toString(), errorStatus);
        // The wording of the message is left open; it only has to be there.
        QVERIFY(!error.value(u"message").toString().isEmpty());
    }

    void invalidTokenIsUnauthenticated()
    {
        // Three parts separated by dots, the outline of a JWT, so the refusal can't rest on the
        // number of parts alone.
        const HttpResult r = m_http->call(QStringLiteral("assegnaCodiceCliente"), ValueMap(), QStringLiteral("x.y.z"));
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json().value(u"error").toMap().value(u"status").toString(), QStringLiteral("UNAUTHENTICATED"));
    }

    void customerCodeIsStable()
    {
        const TestUser u = m_http->newUser();
        const HttpResult first = m_http->call(QStringLiteral("assegnaCodiceCliente"), ValueMap(), u.idToken);
        QCOMPARE(first.status, 200);
        const QString code = codeOf(first);
        // Two empty strings would compare equal below, so the code has to be shown non-empty
        // before it is used as the reference.
        QVERIFY(!code.isEmpty());
        // The second call passes a default Value instead of an empty map; the code must not depend
        // on that argument.
        QCOMPARE(codeOf(m_http->call(QStringLiteral("assegnaCodiceCliente"), Value(), u.idToken)), code);
        // The user document holds a copy, next to what the user wrote there.
        const ValueMap doc =
            m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken).json().value(u"fields").toMap();
        // Firestore's REST format wraps a field in a map keyed by its type, so the text sits one
        // level below the field name, under stringValue.
        QCOMPARE(doc.value(u"codiceCliente").toMap().value(u"stringValue").toString(), code);

        // Another user gets another code.
        const TestUser other = m_http->newUser();
        QVERIFY(codeOf(m_http->call(QStringLiteral("assegnaCodiceCliente"), ValueMap(), other.idToken)) != code);
    }

    void customerCodeKeepsTheDocument()
    {
        const TestUser u = m_http->newUser();
        // The document is written before the code is asked for, so the function meets existing
        // fields that it has to leave in place.
        m_http->patchDoc(QStringLiteral("users/") + u.uid,
                         {{"email", Typed::str(u.email)}, {"role", Typed::str("titolare")}}, u.idToken);
        const QString code = codeOf(m_http->call(QStringLiteral("assegnaCodiceCliente"), ValueMap(), u.idToken));
        const ValueMap doc =
            m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken).json().value(u"fields").toMap();
        // The comparison covers order as well as names: codiceCliente has to follow the two fields
        // the user wrote. A function that replaced the document would leave codiceCliente alone in
        // the list.
        QCOMPARE(doc.keys(), QStringList({"email", "role", "codiceCliente"}));
        // A code the user writes over the copy does not change the one given.
        m_http->patchDoc(QStringLiteral("users/%1?updateMask.fieldPaths=codiceCliente").arg(u.uid),
                         {{"codiceCliente", Typed::str("FALSO")}}, u.idToken);
        // The update mask above limits the write to codiceCliente, which now reads FALSO in the
        // user document. Getting the first code back shows that the function does not take its
        // answer from that copy.
        QCOMPARE(codeOf(m_http->call(QStringLiteral("assegnaCodiceCliente"), ValueMap(), u.idToken)), code);
    }

    void deleteMyAccountRemovesEverything()
    {
        const TestUser u = m_http->newUser();
        const TestUser other = m_http->newUser();
        // The paths lie at three depths: the user document, documents one collection below it, and
        // a row below an invoice. Deletion has to reach the deepest, not just the first level.
        for (const QString& path :
             QStringList{QStringLiteral("users/") + u.uid, QStringLiteral("users/%1/fatture/a").arg(u.uid),
                         QStringLiteral("users/%1/fatture/a/righe/1").arg(u.uid),
                         QStringLiteral("users/%1/meta/pagamento").arg(u.uid)})
            QCOMPARE(m_http->patchDoc(path, {{"v", Typed::integer(1)}}, u.idToken).status, 200);
        // Same invoice id, a, under the other user. It has to survive, which the last check of
        // this test confirms.
        m_http->patchDoc(QStringLiteral("users/%1/fatture/a").arg(other.uid), {{"v", Typed::integer(1)}},
                         other.idToken);
        // The object name contains slashes but travels as a query value, so it is percent-encoded
        // below.
        const QString file = QStringLiteral("users/%1/f24/f24_1.pdf").arg(u.uid);
        QCOMPARE(m_http
                     ->send("POST",
                            QStringLiteral("/v0/b/b/o?uploadType=media&name=") +
                                QString::fromLatin1(QUrl::toPercentEncoding(file)),
                            "x", BackendHttp::bearer(u.idToken, QByteArray()))
                     .status,
                 200);

        // The tokens and password held in u were issued before this call; the checks that follow
        // use them again on purpose.
        const HttpResult r = m_http->call(QStringLiteral("deleteMyAccount"), ValueMap(), u.idToken);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().contains(u"result"));

        // The account is gone: no sign-in, no refresh, and its token opens nothing.
        QCOMPARE(m_http
                     ->identity(QStringLiteral("signInWithPassword"),
                                ValueMap{{"email", u.email}, {"password", u.password}, {"returnSecureToken", true}})
                     .errorMessage(),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        const HttpResult refresh = m_http->send("POST", QStringLiteral("/securetoken.googleapis.com/v1/token"),
                                                "grant_type=refresh_token&refresh_token=" + u.refreshToken.toLatin1(),
                                                {{"Content-Type", "application/x-www-form-urlencoded"}});
        QCOMPARE(refresh.errorMessage(), QStringLiteral("USER_NOT_FOUND"));
        // The token was issued moments ago, so its age can't explain the 401. A 404 here would
        // mean that it was still accepted.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/") + u.uid, u.idToken).status, 401);

        // Its data are gone; a new account with the same e-mail finds nothing of them.
        const TestUser again = m_http->signUp(u.email, u.password);
        QVERIFY(again.uid != u.uid);
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/fatture/a").arg(again.uid), again.idToken).status, 404);
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/fatture/a").arg(other.uid), other.idToken).status, 200);
    }

    // Rows left under the old uid would be out of reach of an HTTP read, because the old token is
    // refused. This test therefore counts them in the database itself.
    void deletedDataAreGoneFromTheStore()
    {
        const TestUser u = m_http->newUser();
        // An empty document, and no document is written for its parent fatture/a. Deletion must
        // find it by its path, not by walking down from existing parents.
        m_http->patchDoc(QStringLiteral("users/%1/fatture/a/righe/1").arg(u.uid), {}, u.idToken);
        // The slashes are already written as %2F here, so the object is stored as users/, the uid
        // and /x.pdf, which the second count below looks for.
        m_http->send("POST",
                     QStringLiteral("/v0/b/b/o?uploadType=media&name=users%2F") + u.uid + QStringLiteral("%2Fx.pdf"),
                     "x", BackendHttp::bearer(u.idToken, QByteArray()));
        QCOMPARE(m_http->call(QStringLiteral("deleteMyAccount"), ValueMap(), u.idToken).status, 200);
        Database db(QDir(m_backend.dataDir()).filePath(QStringLiteral("backend.sqlite")));
        // A count(*) query yields one row even when nothing matches, so a single step() is enough
        // before reading column 0. Parameters are numbered from 1, columns from 0.
        const auto count = [&db](const char* sql, const QString& arg) {
            Statement st = db.prepare(sql);
            st.bind(1, arg);
            st.step();
            return st.integer(0);
        };
        // The trailing % makes this a prefix match, so it covers the user document itself as well
        // as what lies below it.
        QCOMPARE(count("SELECT count(*) FROM documents WHERE path LIKE ?", QStringLiteral("users/") + u.uid + u'%'), 0);
        QCOMPARE(count("SELECT count(*) FROM objects WHERE name LIKE ?", QStringLiteral("users/") + u.uid + u'%'), 0);
        QCOMPARE(count("SELECT count(*) FROM accounts WHERE uid = ?", u.uid), 0);
    }

    void theReceiptsSyncSwitchIsEachAccountsOwn()
    {
        const TestUser a = m_http->newUser();
        const TestUser b = m_http->newUser();
        // Both users read the same path, app_config/ondara_sync; only the token differs. Any
        // difference in the answer must therefore come from the account behind the token.
        const auto attivo = [&](const TestUser& u) {
            return m_http->getDoc(QStringLiteral("app_config/ondara_sync"), u.idToken)
                .json()
                .value(u"fields")
                .toMap()
                .value(u"attivo")
                .toMap()
                .value(u"booleanValue")
                .toBool();
        };
        QCOMPARE(m_http->call(QStringLiteral("ondaraSyncImposta"), ValueMap{{"attivo", true}}, a.idToken).status, 200);
        QVERIFY(attivo(a));
        QVERIFY(!attivo(b));
        // With b's switch off, the sync call still answers with a result, and disattivato says
        // that it was skipped for that reason.
        QCOMPARE(m_http->call(QStringLiteral("ondaraSyncOra"), ValueMap(), b.idToken)
                     .json()
                     .value(u"result")
                     .toMap()
                     .value(u"disattivato")
                     .toBool(),
                 true);
        // b's switch was off already, but writing false explicitly matters: with one shared value
        // it would overwrite the true that a has set.
        QCOMPARE(m_http->call(QStringLiteral("ondaraSyncImposta"), ValueMap{{"attivo", false}}, b.idToken).status, 200);
        QVERIFY(attivo(a));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

// Supplies a main() with a QCoreApplication and no GUI. The .moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLocalBackendFunctions)
#include "test_localbackend_functions.moc"
