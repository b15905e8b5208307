/*
 * Sends malformed, oversized and broken requests to one backend process shared by the tests, and
 * checks that each gets its expected status and that the process lives on. The table-driven tests
 * write their paths with the placeholders DOCS and UID, which are swapped for the real document
 * root and user id just before sending. Qt Test runs the slots in the order they are declared, and
 * the closing read depends on that: it fetches a document stored by the one accepted row of the
 * first table.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Malformed and hostile requests get a Google-shaped 4xx and the server goes on.
class TestLocalBackendBadInput : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

private Q_SLOTS:
    // start() hands back the base address, empty when the process did not come up. A failure here
    // makes Qt Test skip the test slots, so none of them meets a null m_http.
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    // A row with an empty errorStatus is expected to succeed. DOCS and UID are placeholders,
    // filled in by refused().
    void refused_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");
        const QString doc = QStringLiteral("DOCS/users/UID/prove/x");
        // The brackets balance, so the syntax is complete and only the depth is extreme: 5000
        // levels in 10,000 bytes. A parser that recursed without a limit could run out of stack
        // here, which the running check after the request would show.
        const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
        // Each of the 300 rounds opens three objects and is closed by three braces. With the two
        // outer objects and the null value that makes 903 nested JSON objects for 300 nested map
        // values.
        QByteArray deepMap = "{\"fields\":{\"a\":";
        for (int i = 0; i < 300; ++i)
            deepMap += "{\"mapValue\":{\"fields\":{\"a\":";
        deepMap += "{\"nullValue\":null}";
        for (int i = 0; i < 300; ++i)
            deepMap += "}}}";
        deepMap += "}}";
        QTest::newRow("not JSON") << QByteArray("PATCH") << doc << QByteArray("{fields:") << 400 << "INVALID_ARGUMENT";
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The JSON
        // around it is well formed.
        QTest::newRow("invalid UTF-8") << QByteArray("PATCH") << doc
                                       << QByteArray("{\"fields\":{\"a\":{\"stringValue\":\"\xc3\x28\"}}}") << 400
                                       << "INVALID_ARGUMENT";
        QTest::newRow("array body") << QByteArray("PATCH") << doc << QByteArray("[]") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("fields not an object")
            << QByteArray("PATCH") << doc << QByteArray("{\"fields\":\"x\"}") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("unknown document key")
            << QByteArray("PATCH") << doc << QByteArray("{\"campi\":{}}") << 400 << "INVALID_ARGUMENT";
        // Integers travel as text in this format, so the JSON is fine and the refusal must come
        // from reading "1e5" as an integer.
        QTest::newRow("bad typed value") << QByteArray("PATCH") << doc
                                         << QByteArray("{\"fields\":{\"a\":{\"integerValue\":\"1e5\"}}}") << 400
                                         << "INVALID_ARGUMENT";
        QTest::newRow("too deep to parse") << QByteArray("PATCH") << doc << deep << 400 << "INVALID_ARGUMENT";
        QTest::newRow("bad mask path") << QByteArray("PATCH") << doc + QStringLiteral("?updateMask.fieldPaths=a%20b")
                                       << QByteArray("{}") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("reserved mask path")
            << QByteArray("PATCH") << doc + QStringLiteral("?updateMask.fieldPaths=__name__") << QByteArray("{}") << 400
            << "INVALID_ARGUMENT";
        QTest::newRow("bad query body") << QByteArray("POST") << QStringLiteral("DOCS/users/UID:runQuery")
                                        << QByteArray("{") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("query without structuredQuery")
            << QByteArray("POST") << QStringLiteral("DOCS/users/UID:runQuery") << QByteArray("{}") << 400
            << "INVALID_ARGUMENT";
        // The query itself is well formed; what is wrong is the parent, which names a collection
        // instead of a document.
        QTest::newRow("query on a collection parent")
            << QByteArray("POST") << QStringLiteral("DOCS/users:runQuery")
            << QByteArray("{\"structuredQuery\":{\"from\":[{\"collectionId\":\"x\"}]}}") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("writes not a list") << QByteArray("POST") << QStringLiteral("DOCS:commit")
                                           << QByteArray("{\"writes\":\"x\"}") << 400 << "INVALID_ARGUMENT";
        // %2E%2E decodes to "..", which must be refused as a path segment and not resolved to a
        // parent.
        QTest::newRow("encoded dots") << QByteArray("GET") << QStringLiteral("DOCS/users/%2E%2E/x") << QByteArray()
                                      << 400 << "INVALID_ARGUMENT";
        QTest::newRow("unknown database operation")
            << QByteArray("POST") << QStringLiteral("DOCS:listen") << QByteArray("{}") << 404 << "NOT_FOUND";
        QTest::newRow("unknown address") << QByteArray("GET") << QStringLiteral("/qualcosa") << QByteArray() << 404
                                         << "NOT_FOUND";
        QTest::newRow("identity body not JSON")
            << QByteArray("POST") << QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp")
            << QByteArray("email=x") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("identity e-mail not text")
            << QByteArray("POST") << QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword")
            << QByteArray("{\"email\":5,\"password\":\"x\"}") << 400 << "INVALID_ARGUMENT";
        QTest::newRow("unknown identity method")
            << QByteArray("POST") << QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:hack")
            << QByteArray("{}") << 404 << "NOT_FOUND";
        // Deep but legal values are taken.
        QTest::newRow("deep maps are fine") << QByteArray("PATCH") << doc << deepMap << 200 << "";
    }

    void refused()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        // DOCS goes first, then UID, so that one pass over the path serves rows with either, both
        // or neither.
        path.replace(QStringLiteral("DOCS"), m_http->docs()).replace(QStringLiteral("UID"), m_user.uid);
        const HttpResult r = m_http->send(method, path, body, BackendHttp::bearer(m_user.idToken));
        QCOMPARE(r.status, status);
        // Accepted rows carry no error object. For the others the HTTP status must also be
        // repeated as the code inside the body.
        if (!errorStatus.isEmpty()) {
            QCOMPARE(r.errorStatus(), errorStatus);
            QCOMPARE(r.json().value(u"error").toMap().value(u"code").toInt(), status);
        }
        QVERIFY(m_backend.isRunning());
    }

    // One row for each kind of endpoint, so that the size limit is checked on documents, uploads,
    // identity calls and functions alike.
    void bodiesOverTenMebibytes_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::newRow("document") << QByteArray("PATCH") << "DOCS/users/UID/prove/grande";
        QTest::newRow("upload") << QByteArray("POST") << "/v0/b/b/o?uploadType=media&name=users%2FUID%2Fgrande.pdf";
        QTest::newRow("identity") << QByteArray("POST") << "/identitytoolkit.googleapis.com/v1/accounts:signUp";
        QTest::newRow("function") << QByteArray("POST") << "/demo-brivana/europe-west1/assegnaCodiceCliente";
    }

    void bodiesOverTenMebibytes()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        path.replace(QStringLiteral("DOCS"), m_http->docs()).replace(QStringLiteral("UID"), m_user.uid);
        // The text alone is 10 * 1024 * 1024 = 10,485,760 bytes; the 35 bytes of JSON around it
        // carry the body just past ten mebibytes.
        const QByteArray big = "{\"fields\":{\"a\":{\"stringValue\":\"" + QByteArray(10 * 1024 * 1024, 'x') + "\"}}}";
        const HttpResult r = m_http->send(method, path, big, BackendHttp::bearer(m_user.idToken));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
        // Just under the limit is taken by the storage.
        const QByteArray fits(10 * 1024 * 1024, 'y');
        // Only the upload row gets here, as a media upload takes raw bytes and needs no JSON. The
        // payload is exactly 10,485,760 bytes, so a body of that size must still be accepted.
        if (method == "POST" && path.startsWith(QStringLiteral("/v0/")))
            QCOMPARE(m_http->send(method, path, fits, BackendHttp::bearer(m_user.idToken, QByteArray())).status, 200);
    }

    void brokenHttp_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not HTTP") << QByteArray("GARBAGE\r\n\r\n");
        // The length is given because the data starts with a zero byte: without it QByteArray
        // would stop there and the row would send nothing.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe\r\n\r\n", 7);
        QTest::newRow("bad escapes in the path") << QByteArray("GET /%ZZ%00/\xff HTTP/1.1\r\nHost: x\r\n\r\n");
        // Announces 500 bytes and sends four, so the server is left with an unfinished request
        // when the socket is dropped.
        QTest::newRow("body cut short") << QByteArray(
            "PATCH /v1/x HTTP/1.1\r\nHost: x\r\nContent-Length: 500\r\n\r\n{\"a\"");
    }

    // Writes the bytes on a plain socket, since an HTTP client would not send such requests.
    void brokenHttp()
    {
        QFETCH(QByteArray, bytes);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_backend.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        // The result is ignored on purpose: a reply is allowed but not required, and the cut-off
        // body may well get none within the half second.
        socket.waitForReadyRead(500);
        socket.abort();
        QVERIFY(m_backend.isRunning());
        // A process can be alive and yet stuck, so an ordinary request must still be answered,
        // here with the 404 of an unknown address.
        QCOMPARE(m_http->send("GET", QStringLiteral("/nessuno")).status, 404);
    }

    // The document exists only because the "deep maps are fine" row of refused() wrote it. Run
    // alone, without that row, this test would find nothing to read.
    void stillServing()
    {
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/prove/x").arg(m_user.uid), m_user.idToken).status, 200);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendBadInput)
#include "test_localbackend_bad_input.moc"
