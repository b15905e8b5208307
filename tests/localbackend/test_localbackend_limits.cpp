/*
 * Starts the backend as a separate process and sends it oversized bodies, heads without an end,
 * crowds of connections, slow clients and altered tokens, partly through an HTTP client and partly
 * over raw sockets. initTestCase leaves one running server, one client and one signed-in user,
 * which the later slots share. Many slots therefore end with, or run beside, a plain request that
 * must still get its usual answer. The slot on slow and idle connections starts a second server,
 * because it needs short time limits. Cases that differ only in their input are rows of a _data
 * slot, with the expected outcome in a column.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/errors.h"
#include "core/json.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

// Requests an attacker would send: bounded before they are buffered, refused
// with a Google-shaped error, and the server goes on serving everyone else.
class TestLocalBackendLimits : public QObject
{
    Q_OBJECT
private:
    // Far below what the unbounded server reached (429 MB for a 200 MB header),
    // far above what it needs.
    static constexpr qint64 peakBoundKb = 120 * 1024;

    // One process for the whole class, so its peak memory also includes what earlier slots made it
    // use.
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    // Owner of the users/<uid>/... paths asked for below; its idToken is what admits those
    // requests.
    TestUser m_user;

    qint64 serverPid() const { return m_backend.serverPid(); }

    // Peak resident memory of the server since it started (VmHWM), in KiB.
    qint64 serverPeakKb() const { return m_backend.serverMemoryKb("VmHWM:"); }

    // Writes the head and then filler for as long as the server reads it, up to
    // `cap` bytes, and gives what the server answered.
    QByteArray sendEndlessly(const QByteArray& head, qint64 cap)
    {
        // Works in two phases: write until an answer's head has arrived, the connection is gone or
        // `cap` is reached, then only read. An empty result means that there was no connection or
        // no answer.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_backend.port());
        if (!socket.waitForConnected(5000))
            return {};
        // One MiB without a line break, so that a header line it is appended to never ends.
        const QByteArray filler(1 << 20, 'a');
        QByteArray answer;
        qint64 sent = socket.write(head);
        while (socket.state() == QAbstractSocket::ConnectedState && !answer.contains("\r\n\r\n") && sent < cap) {
            // A new block is queued only while less than one is waiting. The client's own buffer
            // thus stays below two blocks when the server stops reading, and `sent` stays close to
            // what was really taken.
            if (socket.bytesToWrite() < filler.size())
                sent += socket.write(filler);
            // Moves data without an event loop. The short wait matters when the server no longer
            // reads: the loop still comes round to look for an answer.
            socket.waitForBytesWritten(100);
            answer += socket.readAll();
        }
        while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
            answer += socket.readAll();
        // The body of the answer follows its head.
        while (socket.waitForReadyRead(200))
            answer += socket.readAll();
        return answer + socket.readAll();
    }

    static ValueMap answerBody(const QByteArray& answer)
    {
        // The 4 skips the blank line that ends the head. Text that does not parse as an object, an
        // empty answer included, gives an empty map, so the caller's checks on its values fail
        // instead of an exception leaving the test.
        try {
            return Json::parseObject(answer.mid(answer.indexOf("\r\n\r\n") + 4));
        } catch (const JsonError&) {
            return {};
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start gives the base URL, or an empty one when the server did not come up, in which case
        // errorText says why.
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
        QVERIFY(serverPid() > 0);
    }

    void tooManyKeysAreRefusedWhileOthersAreServed()
    {
        // The first three keys make a valid sign-up, so the number of keys is the only ground for
        // refusal: 200000 more, ten times the limit named in the error message.
        QByteArray body = "{\"email\":\"molte@chiavi.it\",\"password\":\"segreta-1\",\"returnSecureToken\":true";
        for (int i = 0; i < 200000; ++i)
            body += ",\"k" + QByteArray::number(i) + "\":0";
        body += '}';
        // Two managers, so that the small request has connections of its own and does not queue
        // behind the big one in the client.
        QNetworkAccessManager attacker;
        QNetworkAccessManager other;
        QNetworkRequest big(QUrl(m_backend.baseUrl().toString() +
                                 QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=x")));
        big.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkRequest small(
            QUrl(m_backend.baseUrl().toString() + m_http->docs(QStringLiteral("users/%1/prove/x").arg(m_user.uid))));
        small.setRawHeader("Authorization", "Bearer " + m_user.idToken.toLatin1());
        QNetworkReply* bigReply = attacker.post(big, body);
        QNetworkReply* smallReply = other.get(small);
        // Runs until both replies have finished, in whichever order. They can finish only while
        // events are processed, so connecting after the requests were sent misses nothing.
        QEventLoop loop;
        int finished = 0;
        for (QNetworkReply* r : {bigReply, smallReply})
            connect(r, &QNetworkReply::finished, &loop, [&] {
                if (++finished == 2)
                    loop.quit();
            });
        loop.exec();
        // The document was never written, so 404 is the normal answer to a request that was
        // admitted and served.
        QCOMPARE(smallReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(bigReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        const ValueMap error = Json::parseObject(bigReply->readAll()).value(u"error").toMap();
        QCOMPARE(error.value(u"status").toString(), QStringLiteral("INVALID_ARGUMENT"));
        QVERIFY2(error.value(u"message").toString().contains(QStringLiteral("limit is 20000")),
                 qPrintable(error.value(u"message").toString()));
        delete bigReply;
        delete smallReply;
        // Nothing of it was taken.
        const HttpResult signIn = m_http->identity(QStringLiteral("signInWithPassword"),
                                                   ValueMap{{"email", "molte@chiavi.it"}, {"password", "segreta-1"}});
        // Had the leading keys been acted on before the refusal, this account would exist and the
        // sign-in would succeed.
        QCOMPARE(signIn.status, 400);
    }

    // The first two rows stand on either side of the bound on fields, 20000 and 20001. The third
    // has very few fields, so only the bound on values in all can refuse it.
    void sizeCaps_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("listValues");
        QTest::addColumn<int>("status");
        QTest::newRow("as many fields as Firestore takes") << 20000 << 0 << 200;
        QTest::newRow("one field more") << 20001 << 0 << 400;
        QTest::newRow("too many values in all") << 1 << 500000 << 400;
    }
    void sizeCaps()
    {
        QFETCH(int, fields);
        QFETCH(int, listValues);
        QFETCH(int, status);
        QByteArray body = "{\"fields\":{";
        for (int i = 0; i < fields; ++i)
            body += (i ? ",\"f" : "\"f") + QByteArray::number(i) + "\":{\"integerValue\":\"1\"}";
        if (listValues > 0) {
            // The comma in front assumes at least one field before the list, which is why the row
            // with list values still asks for 1 field. The empty objects keep the body small for
            // the number of values it holds.
            body += ",\"lista\":{\"arrayValue\":{\"values\":[";
            for (int i = 0; i < listValues; ++i)
                body += i ? ",{}" : "{}";
            body += "]}}";
        }
        body += "}}";
        const HttpResult r = m_http->send("PATCH",
                                          m_http->docs(QStringLiteral("users/%1/prove/grande").arg(m_user.uid)), body,
                                          BackendHttp::bearer(m_user.idToken));
        QCOMPARE(r.status, status);
        if (status != 200)
            QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void unboundedRequestsAreCutShort_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("status");
        // The head stops in the middle of a header's value, and the filler goes on as that same
        // value.
        QTest::newRow("header that never ends") << QByteArray("GET /x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ") << 431;
        // A complete head that announces 300000000 bytes. sendEndlessly stops soon after 256 MiB,
        // 268435456 bytes, so the announced body never arrives in full and the refusal has to come
        // from the announced length.
        QTest::newRow("length over the limit")
            << QByteArray("POST /identitytoolkit.googleapis.com/v1/accounts:signUp HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/json\r\nContent-Length: 300000000\r\n\r\n")
            << 400;
    }
    void unboundedRequestsAreCutShort()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, status);
        const QByteArray answer = sendEndlessly(head, qint64(256) << 20);
        QVERIFY2(answer.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status) + ' ')),
                 answer.left(200).constData());
        const ValueMap error = answerBody(answer).value(u"error").toMap();
        QCOMPARE(error.value(u"code").toInt(), status);
        QVERIFY(!error.value(u"message").toString().isEmpty());
        // AddressSanitizer's shadow memory and quarantine count in the server's
        // peak, so the bound says nothing there; the answers above still hold.
#ifndef __SANITIZE_ADDRESS__
        const qint64 peak = serverPeakKb();
        // Filler held in memory up to the cap of 256 MiB would go well past the bound of 122880
        // KiB. The check for more than 0 keeps a peak that could not be read from passing as a low
        // one.
        QVERIFY2(peak > 0 && peak < peakBoundKb, qPrintable(QStringLiteral("peak %1 KiB").arg(peak)));
#endif
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/prove/x").arg(m_user.uid), m_user.idToken).status, 404);
    }

    void openConnectionsAreBounded()
    {
        // More connections than the bound, each asking once and then holding on:
        // the ones past it are served in place of the ones that have held theirs
        // longest, which are closed, or answered "busy"; never more than the bound are open.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        // An answer of 404 counts as served, since nothing lives at the path asked for. A socket
        // that got neither answer is in neither count, and the sum of 140 below then fails.
        int served = 0;
        int busy = 0;
        for (int i = 0; i < 140; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket& s = *held.back();
            s.connectToHost(QHostAddress::LocalHost, m_backend.port());
            QVERIFY(s.waitForConnected(5000));
            s.write("GET /nessuno HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QByteArray answer;
            while (!answer.contains("\r\n\r\n") && s.waitForReadyRead(5000))
                answer += s.readAll();
            if (answer.startsWith("HTTP/1.1 404 "))
                ++served;
            else if (answer.startsWith("HTTP/1.1 503 ") && answer.contains("UNAVAILABLE"))
                ++busy;
        }
        QVERIFY2(served >= 120, qPrintable(QString::number(served)));
        QCOMPARE(served + busy, 140);
        // A socket learns that the server closed it only when it processes its events, so each
        // gets a millisecond to do so before its state is read. The check is repeated until the
        // closures have arrived.
        const auto stillOpen = [&] {
            return std::count_if(held.cbegin(), held.cend(), [](const std::unique_ptr<QTcpSocket>& s) {
                s->waitForReadyRead(1);
                return s->state() == QAbstractSocket::ConnectedState;
            });
        };
        // This test's own client holds a few connections of its own.
        QTRY_VERIFY2_WITH_TIMEOUT(stillOpen() <= 128, qPrintable(QString::number(stillOpen())), 10000);
        held.clear();
        // Freed slots serve again.
        QTRY_COMPARE_WITH_TIMEOUT(m_http->send("GET", QStringLiteral("/nessuno")).status, 404, 10000);
        // A second client, so that the last request does not rest on a connection m_http may have
        // kept.
        BackendHttp again(m_backend.baseUrl());
        QCOMPARE(again.send("GET", QStringLiteral("/nessuno")).status, 404);
    }

    void aNewClientIsAnsweredBesideSilentConnections_data()
    {
        QTest::addColumn<bool>("pages");
        QTest::addColumn<bool>("trickle");
        QTest::newRow("API, silent") << false << false;
        QTest::newRow("API, head never finished") << false << true;
        QTest::newRow("pages, silent") << true << false;
        QTest::newRow("pages, head never finished") << true << true;
    }
    // 200 held connections are more than the 128 that openConnectionsAreBounded allows, so the new
    // client can be served only if the server makes room. `held` keeps the client ends open until
    // the slot returns.
    void aNewClientIsAnsweredBesideSilentConnections()
    {
        QFETCH(bool, pages);
        QFETCH(bool, trickle);
        const QUrl base = pages ? m_backend.sandboxUrl() : m_backend.baseUrl();
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 200; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->connectToHost(QHostAddress::LocalHost, quint16(base.port()));
            QVERIFY(held.back()->waitForConnected(5000));
            if (trickle) {
                // There is no blank line at the end, so the server is left with a request whose
                // head is not complete. The flush sends it at once, as no event loop runs here.
                held.back()->write("GET /nessuno HTTP/1.1\r\nHost: x\r\n");
                held.back()->flush();
            }
        }
        if (trickle) {
            // Another header line on each connection, so that they have all sent something lately
            // and still have not finished.
            for (auto& s : held)
                s->write("X-Ancora: 1\r\n");
        }
        BackendHttp fresh(base);
        QCOMPARE(fresh.send("GET", pages ? QStringLiteral("/p/nessuno") : QStringLiteral("/nessuno")).status, 404);
    }

    void aSlowHeadIsCutAndAnIdleConnectionClosed_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("head trickled line by line") << "trickle" << QByteArray("HTTP/1.1 408 ");
        QTest::newRow("nothing sent") << "silent" << QByteArray();
        QTest::newRow("idle after an answer") << "idle" << QByteArray("HTTP/1.1 404 ");
    }
    void aSlowHeadIsCutAndAnIdleConnectionClosed()
    {
        QFETCH(QString, client);
        QFETCH(QByteArray, answer);
        // The process takes over the environment when it starts, so the limits are set just before
        // and removed right after, and servers started later do not get them. The shared server
        // keeps its usual limits.
        qputenv("BRIVANA_HTTP_HEAD_MS", "400");
        qputenv("BRIVANA_HTTP_IDLE_MS", "400");
        LocalBackendProcess quick;
        const QUrl base = quick.start();
        qunsetenv("BRIVANA_HTTP_HEAD_MS");
        qunsetenv("BRIVANA_HTTP_IDLE_MS");
        QVERIFY2(!base.isEmpty(), qPrintable(quick.errorText()));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
        QVERIFY(socket.waitForConnected(5000));
        QByteArray got;
        // The wait below runs the event loop, so the answer is gathered through the signal as it
        // arrives, ahead of the close.
        connect(&socket, &QTcpSocket::readyRead, this, [&] { got += socket.readAll(); });
        QTimer lines;
        if (client == u"trickle") {
            socket.write("GET /nessuno HTTP/1.1\r\n");
            // A line every 50 ms is about eight within the limit of 400. The connection is never
            // silent for long, so only a limit on the head as a whole can cut it.
            connect(&lines, &QTimer::timeout, this, [&] { socket.write("X-Ancora: 1\r\n"); });
            lines.start(50);
        } else if (client == u"idle") {
            socket.write("GET /nessuno HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 20000);
        lines.stop();
        got += socket.readAll();
        // Every text starts with an empty one, so for the silent client the check is that nothing
        // at all was received.
        QVERIFY2(answer.isEmpty() ? got.isEmpty() : got.startsWith(answer), got.left(200).constData());
    }

    // 404 means the token was taken and the document does not exist; 401 means the token itself
    // was refused.
    void onlyTheCanonicalTokenIsTaken_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::newRow("as issued") << "none" << 404;
        QTest::newRow("padded signature") << "pad signature" << 401;
        QTest::newRow("padded payload") << "pad payload" << 401;
        QTest::newRow("standard alphabet") << "standard alphabet" << 401;
        QTest::newRow("stray low bits in the signature") << "low bits" << 401;
    }
    void onlyTheCanonicalTokenIsTaken()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        QList<QByteArray> parts = m_user.idToken.toLatin1().split('.');
        QCOMPARE(parts.size(), 3);
        // Base64url parts of a token are written without padding. A signature of 43 characters
        // becomes 44 with one '=', a length that a lenient decoder would accept.
        if (change == QLatin1StringView("pad signature"))
            parts[2] += '=';
        else if (change == QLatin1StringView("pad payload"))
            parts[1] += "==";
        else if (change == QLatin1StringView("standard alphabet")) {
            // The same bytes in the other alphabet; a part without '-' or '_' gets one by a fresh token.
            TestUser u = m_user;
            // Without either character the replacement below would change nothing and the token
            // would stay valid, so new users are made until one has it.
            while (!u.idToken.contains(u'-') && !u.idToken.contains(u'_'))
                u = m_http->newUser();
            parts = u.idToken.toLatin1().replace('-', '+').replace('_', '/').split('.');
        } else if (change == QLatin1StringView("low bits")) {
            // 32 bytes are 43 characters: the last one carries 2 unused bits.
            QCOMPARE(parts[2].size(), 43);
            const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
            // Flipping the lowest bit of the character's index, such as 'A' (0) to 'B' (1),
            // touches only the unused bits. The signature decodes to the same 32 bytes from a
            // different text.
            parts[2].back() = alphabet[alphabet.indexOf(parts[2].back()) ^ 1];
        }
        const QString token = QString::fromLatin1(parts.join('.'));
        const HttpResult r = m_http->getDoc(QStringLiteral("users/%1/prove/x").arg(m_user.uid), token);
        QCOMPARE(r.status, status);
        if (status == 401)
            QCOMPARE(r.errorStatus(), QStringLiteral("UNAUTHENTICATED"));
    }

    void cleanupTestCase()
    {
        // Runs after the last slot, as every slot before it needs the shared server.
        m_backend.stop();
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendLimits)
#include "test_localbackend_limits.moc"
