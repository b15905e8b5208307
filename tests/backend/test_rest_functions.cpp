/*
 * Checks how a remote function's reply turns into a value or an exception. The first tests hand a
 * status and a body straight to RestFunctions::result; the later ones go through callFn or
 * RestHttp::send and look at what the recording proxy received. One backend fixture serves the
 * whole class: it is started once, reset before each test together with the change counter, and
 * searched for leaked secrets after each test. A test that needs a session signs up by itself,
 * since a call without one is refused.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "backend/rest_http.h"
#include "core/errors.h"
#include "core/json.h"

#include <QTest>

using namespace std::chrono_literals;

class TestRestFunctions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // When initTestCase fails, Qt Test runs none of the test functions, so a backend that does
        // not start is reported once, with its own error text.
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // Connected once here and not in init(): a connection made before each test would add up,
        // and one change would then be counted several times.
        connect(&RestBackend::instance(), &RestBackend::changes, this, [this] { ++changes; });
    }
    void init()
    {
        f.reset();
        changes = 0;
    }
    // Qt Test runs this after each test function and each data row, so a leak is reported against
    // the test that caused it. The second string is the key that failuresNeverShowTheQuery puts in
    // its URLs.
    void cleanup()
    {
        const QStringList leaks = f.leakedSecrets({QStringLiteral("segreta-1"), QStringLiteral("chiave-segreta-77")});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
    }
    void cleanupTestCase() { f.stop(); }

    void successReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Value>("result");
        // An empty body gives an empty map, while an explicit null result in the next row gives a
        // null value. Callers can tell the two apart.
        QTest::newRow("empty body") << QByteArray() << Value(ValueMap());
        QTest::newRow("result null") << QByteArray("{\"result\":null}") << Value();
        QTest::newRow("result map") << QByteArray("{\"result\":{\"url\":\"https://x\"}}")
                                    << Value(ValueMap{{"url", "https://x"}});
        // An object without a "result" key is returned whole; only when the key is present is its
        // value taken out.
        QTest::newRow("no result") << QByteArray("{\"ok\":true,\"n\":2}") << Value(ValueMap{{"ok", true}, {"n", 2}});
        QTest::newRow("list") << QByteArray("[1,\"a\"]") << Value(ValueList{1, "a"});
        QTest::newRow("text") << QByteArray("\"fatto\"") << Value("fatto");
        QTest::newRow("number") << QByteArray("2.5") << Value(2.5);
    }
    void successReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(Value, result);
        QCOMPARE(RestFunctions::result(QStringLiteral("f"), 200, body), result);
    }

    void errorReplies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        // The code comes from the status text in the body, lower-cased and with hyphens for
        // underscores: NOT_FOUND becomes "not-found". The HTTP number does not supply it, as the
        // 500 and 502 rows have no code.
        QTest::newRow("message and status")
            << 404 << QByteArray("{\"error\":{\"message\":\"Fattura non trovata\",\"status\":\"NOT_FOUND\"}}")
            << "fatturaOriginale: Fattura non trovata"
            << "not-found";
        QTest::newRow("two-word status")
            << 429 << QByteArray("{\"error\":{\"message\":\"Troppe\",\"status\":\"RESOURCE_EXHAUSTED\"}}")
            << "fatturaOriginale: Troppe"
            << "resource-exhausted";
        QTest::newRow("plain text error")
            << 400 << QByteArray("{\"error\":\"Fattura non collegato\"}") << "fatturaOriginale: Fattura non collegato"
            << "";
        // With no message to show, the error object itself is printed, in map notation without
        // quotes. The next row has no "error" key at all, and there the whole body appears as JSON
        // text.
        QTest::newRow("error without message") << 400 << QByteArray("{\"error\":{\"status\":\"INVALID_ARGUMENT\"}}")
                                               << "fatturaOriginale: {status: INVALID_ARGUMENT}"
                                               << "invalid-argument";
        QTest::newRow("object without error")
            << 500 << QByteArray("{\"detail\":\"boom\"}") << "fatturaOriginale: {\"detail\":\"boom\"}"
            << "";
        QTest::newRow("not an object") << 502 << QByteArray("[\"x\"]") << "fatturaOriginale: [\"x\"]"
                                       << "";
        // An empty body is read as an empty object here too, so the message still has something
        // after the function name.
        QTest::newRow("empty body") << 503 << QByteArray() << "fatturaOriginale: {}"
                                    << "";
    }
    void errorReplies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(QString, code);
        try {
            RestFunctions::result(QStringLiteral("fatturaOriginale"), status, body);
            // QFAIL returns from the test, so a reply that raises nothing cannot pass unnoticed.
            QFAIL("no failure");
        } catch (const RestFunctionsException& e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.code().value_or(QString()), code);
            // value_or in the line above makes a missing code look like an empty one. This line
            // tells them apart: where the row expects no code, the optional must hold nothing.
            QCOMPARE(e.code().has_value(), !code.isEmpty());
            QCOMPARE(e.toString(), QStringLiteral("RestFunctionsException(") + message + u')');
        }
    }

    void bodyThatIsNotJsonFails()
    {
        // Text that cannot be parsed raises JsonError whatever the status, so a 500 with a plain
        // text body does not become a RestFunctionsException.
        QVERIFY_THROWS_EXCEPTION(JsonError, RestFunctions::result(QStringLiteral("f"), 200, "<html>"));
        QVERIFY_THROWS_EXCEPTION(JsonError, RestFunctions::result(QStringLiteral("f"), 500, "Internal error"));
    }

    void callWithoutArgumentsSendsAnEmptyData()
    {
        const QString uid = f.signUp();
        // Cleared again after signing up, so that changes raised by the sign-up itself do not
        // count against the function call.
        changes = 0;
        const Value result = TestWait::waitFor(callFn(QStringLiteral("assegnaCodiceCliente")));
        const RecordingProxy::Request r = f.proxy->last("/europe-west1/");
        QVERIFY(r.target.endsWith("/demo-brivana/europe-west1/assegnaCodiceCliente"));
        // Arguments travel wrapped in "data", and a call without arguments still sends the wrapper
        // with an empty map.
        QCOMPARE(r.body, QByteArray("{\"data\":{}}"));
        QVERIFY(r.headers.value("authorization").startsWith("Bearer "));
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
        QVERIFY(!result.isNull());
        // Functions raise no change event, even when they write.
        QCOMPARE(changes, 0);
        QVERIFY(!uid.isEmpty());
    }

    void serverErrorBecomesAFunctionsException()
    {
        f.signUp();
        // No reply is scripted for this name, so the failure comes from the backend behind the
        // proxy. The body check further down also fixes the order of the arguments: "anno" stays
        // before "note".
        const auto failure = failureOf<RestFunctionsException>(
            callFn(QStringLiteral("nonEsiste"), ValueMap{{"anno", 2026}, {"note", "prova"}}));
        QVERIFY(failure);
        QVERIFY(failure->message().startsWith(QStringLiteral("nonEsiste: ")));
        QCOMPARE(failure->code(), QStringLiteral("not-found"));
        QCOMPARE(f.proxy->last("nonEsiste").body, QByteArray("{\"data\":{\"anno\":2026,\"note\":\"prova\"}}"));
    }

    void withoutSessionNothingIsSent()
    {
        QCOMPARE(failureOf<RestAuthException>(callFn(QStringLiteral("assegnaCodiceCliente")))->message(),
                 QStringLiteral("NO_SESSION"));
        // An empty request list shows that the refusal comes before anything reaches the network,
        // not from a server reply.
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void noAnswerInTimeIsATimeout()
    {
        f.signUp();
        // The reply is a good one but comes after 900 ms, three times the 300 ms the call allows.
        // It therefore fails on time alone.
        f.proxy->script("POST", "/lenta", {200, "{\"result\":1}", false, 900});
        const auto failure = failureOf<RestTimeoutException>(callFn(QStringLiteral("lenta"), std::nullopt, 300ms));
        QVERIFY(failure);
        QVERIFY(failure->toString().startsWith(QStringLiteral("TimeoutException(")));
        // A time-out is also a RestConnectionException, so code that catches the wider type
        // handles it as well.
        QVERIFY(dynamic_cast<const RestConnectionException*>(&*failure));
        // The late answer, once the proxy gives it, changes nothing.
        QVERIFY(f.proxy->waitIdle());
    }

    void unreachableBackendIsANetworkError()
    {
        f.signUp();
        const BackendSettings saved = BackendSettings::current();
        BackendSettings down = saved;
        down.functionsBase = QStringLiteral("http://127.0.0.1:1/demo-brivana/europe-west1");
        BackendSettings::setCurrent(down);
        const auto failure = failureOf<RestNetworkException>(callFn(QStringLiteral("assegnaCodiceCliente")));
        // The settings are shared by the whole process. They go back before the checks, because a
        // failing QVERIFY returns at once and would leave later tests pointing at the dead
        // address.
        BackendSettings::setCurrent(saved);
        QVERIFY(failure);
        QVERIFY(failure->toString().startsWith(QStringLiteral("NetworkException(")));
    }

    void failuresNeverShowTheQuery()
    {
        RestRequest request;
        request.method = "POST";
        // The key stands in the query string, the part of a URL that must not reach an error
        // message. The same holds for the second request below, which fails for another reason.
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/lenta?key=chiave-segreta-77"));
        request.timeout = 200ms;
        f.proxy->script("POST", "/lenta", {200, "{}", true});
        const auto timeout = failureOf<RestTimeoutException>(RestHttp::send(request));
        QVERIFY(timeout && !timeout->message().contains(QStringLiteral("chiave")));
        // The .invalid top-level domain is reserved and never resolves, so this request ends in a
        // network failure and not in a reply.
        request.url = QUrl(QStringLiteral("http://nessun-host.invalid/v1/x?key=chiave-segreta-77"));
        const auto network = failureOf<RestNetworkException>(RestHttp::send(request));
        QVERIFY(network && !network->message().contains(QStringLiteral("chiave")));
    }

private:
    BackendFixture f;
    // Change signals received from the backend since init() or since a test last cleared it.
    int changes = 0;
};

QTEST_GUILESS_MAIN(TestRestFunctions)
#include "test_rest_functions.moc"
