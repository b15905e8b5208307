/*
 * Starts a backend process and sends it hand-built HTTP requests, checking only the status code of
 * each answer. The table rows give the Host and Origin lines with placeholders for the ports;
 * withPorts() fills these in and status() sends the result over a plain socket. The paths asked
 * for in the table do not exist, so 404 shows that a request got past the check and 403 that it
 * was refused. The last test sends account requests as a foreign page would, then signs in through
 * the ordinary client to see that they had no effect.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Which requests the loopback listeners take: those named for them (Host) and
// sent by no web page, or by the backend's own pages (Origin). A page in the
// developer's browser, or a name of its own rebound to 127.0.0.1, is refused.
class TestLocalBackendOrigin : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    // Held by pointer because the client needs the base URL, whose port is read from the started
    // process.
    std::unique_ptr<BackendHttp> m_http;

    // One request on a connection of its own, with the head lines given; the status answered.
    static int status(quint16 port, const QByteArray& method, const QByteArray& path, const QByteArray& headLines,
                      const QByteArray& body = {})
    {
        // A plain socket sends just the bytes given. An HTTP client would fill in a Host line of
        // its own, and the row without one could not be tested.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(5000))
            return -1;
        // Each head line given must end in CRLF, as the next is appended straight after it. The
        // blank line that ends the head is added at the write.
        QByteArray request = method + ' ' + path + " HTTP/1.1\r\n" + headLines + "Connection: close\r\n";
        // A browser page may post text/plain to another origin without asking first by a
        // preflight, so this is the type such a request would arrive with, even when the body is
        // JSON.
        if (!body.isEmpty())
            request += "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        socket.write(request + "\r\n" + body);
        QByteArray answer;
        // Only the status line is needed. The ten seconds count for each wait, not for the whole
        // answer, and a closed connection ends the loop too.
        while (!answer.contains("\r\n") && socket.waitForReadyRead(10000))
            answer += socket.readAll();
        // "HTTP/1.1 404 Not Found" splits into "HTTP/1.1", "404" and the rest, so the second piece
        // is the code. An empty answer has a single piece and gives 0, which differs from the -1
        // of a failed connection.
        const QList<QByteArray> first = answer.left(answer.indexOf("\r\n")).split(' ');
        return first.size() >= 2 ? first[1].toInt() : 0;
    }

    // "%A" and "%S" stand for the ports of the API and of the sandbox pages.
    QByteArray withPorts(QByteArray text) const
    {
        return text.replace("%A", QByteArray::number(m_backend.baseUrl().port()))
            .replace("%S", QByteArray::number(m_backend.sandboxUrl().port()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    void hostAndOrigin_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<QByteArray>("headLines");
        QTest::addColumn<int>("expected");
        const QByteArray ours = "Host: 127.0.0.1:%A\r\n";
        QTest::newRow("the address and port") << false << ours << 404;
        QTest::newRow("the name and port") << false << QByteArray("Host: localhost:%A\r\n") << 404;
        QTest::newRow("the name in capitals") << false << QByteArray("Host: LOCALHOST:%A\r\n") << 404;
        // Host may leave the port out, but a port that is given must be the listener's own:
        // compare the row with port 1.
        QTest::newRow("the address without port") << false << QByteArray("Host: 127.0.0.1\r\n") << 404;
        QTest::newRow("no host, as HTTP/1.0 clients") << false << QByteArray() << 404;
        QTest::newRow("a rebound name") << false << QByteArray("Host: attacco.example:%A\r\n") << 403;
        // Would pass if the host were compared by its beginning only.
        QTest::newRow("a name that starts like ours")
            << false << QByteArray("Host: 127.0.0.1.attacco.example:%A\r\n") << 403;
        QTest::newRow("another port") << false << QByteArray("Host: 127.0.0.1:1\r\n") << 403;
        QTest::newRow("a single-label name") << false << QByteArray("Host: x\r\n") << 403;
        QTest::newRow("a foreign page") << false << ours + "Origin: http://attacco.example\r\n" << 403;
        QTest::newRow("another local server") << false << ours + "Origin: http://localhost:3000\r\n" << 403;
        // "null" is a value that is present and matches no origin of ours; it must not count as a
        // missing Origin.
        QTest::newRow("a sandboxed frame or a file") << false << ours + "Origin: null\r\n" << 403;
        QTest::newRow("https on our port") << false << ours + "Origin: https://127.0.0.1:%A\r\n" << 403;
        QTest::newRow("our own origin") << false << ours + "Origin: http://127.0.0.1:%A\r\n" << 404;
        // The API takes the sandbox pages' origin although the port differs, yet the pages'
        // listener refuses the API's host in the last row.
        QTest::newRow("the sandbox pages' origin") << false << ours + "Origin: http://127.0.0.1:%S\r\n" << 404;
        const QByteArray pages = "Host: 127.0.0.1:%S\r\n";
        QTest::newRow("pages: their own origin") << true << pages + "Origin: http://127.0.0.1:%S\r\n" << 404;
        QTest::newRow("pages: a foreign page") << true << pages + "Origin: http://attacco.example\r\n" << 403;
        QTest::newRow("pages: a rebound name") << true << QByteArray("Host: attacco.example:%S\r\n") << 403;
        QTest::newRow("pages: the API's host") << true << QByteArray("Host: 127.0.0.1:%A\r\n") << 403;
    }
    void hostAndOrigin()
    {
        QFETCH(bool, pages);
        QFETCH(QByteArray, headLines);
        QFETCH(int, expected);
        const quint16 port = quint16((pages ? m_backend.sandboxUrl() : m_backend.baseUrl()).port());
        const QByteArray path = pages ? "/p/nessuno" : "/nessuno";
        // GET and POST must agree: the check does not depend on the method.
        QCOMPARE(status(port, "GET", path, withPorts(headLines)), expected);
        QCOMPARE(status(port, "POST", path, withPorts(headLines), "azione=firma"), expected);
    }

    // What a page would do once it found the port: make an account, or lock one out.
    void aForeignPageChangesNoAccount()
    {
        const quint16 port = quint16(m_backend.baseUrl().port());
        const TestUser u = m_http->newUser();
        // The Host is the right one, so the 403 can come only from the Origin.
        const QByteArray foreign = withPorts("Host: 127.0.0.1:%A\r\nOrigin: http://attacco.example\r\n");
        const QByteArray signUp = Json::write(ValueMap{{"email", "da.pagina@example.com"}, {"password", "segreta-1"}});
        QCOMPARE(status(port, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=k", foreign, signUp),
                 403);
        const QByteArray wrong = Json::write(ValueMap{{"email", u.email}, {"password", "sbagliata"}});
        // Had the refused attempts still been counted as wrong passwords, the sign-in with the
        // right password at the end could fail.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(status(port, "POST", "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=k",
                            foreign, wrong),
                     403);
        // No account was made, and the real one is not locked.
        const HttpResult made = m_http->identity(QStringLiteral("signInWithPassword"),
                                                 ValueMap{{"email", "da.pagina@example.com"},
                                                          {"password", "segreta-1"}});
        // A sign-up carried out before the refusal would let this sign-in succeed, so the 403
        // alone would not be proof enough.
        QCOMPARE(made.json().value(u"error").toMap().value(u"message").toString(),
                 QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
        QCOMPARE(m_http
                     ->identity(QStringLiteral("signInWithPassword"),
                                ValueMap{{"email", u.email}, {"password", u.password}, {"returnSecureToken", true}})
                     .status,
                 200);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendOrigin)
#include "test_localbackend_origin.moc"
