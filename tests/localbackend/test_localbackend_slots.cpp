#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

// Clients that hold a place without letting it go (a head and no body, one
// small request now and then) and clients that read none of their answers:
// neither keeps anyone else out, nor grows the server without bound.
class TestLocalBackendSlots : public QObject
{
    Q_OBJECT
private:
    // As many as the server lets one address hold.
    static constexpr int holders = 128;
    static constexpr int bodyMs = 1500;

    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    qint64 serverPid() const { return m_backend.serverPid(); }
    qint64 serverRssKb() const { return m_backend.serverMemoryKb("VmRSS:"); }

    QByteArray request(const QByteArray& method, const QString& path, const QByteArray& extra = {}) const
    {
        return method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
               m_user.idToken.toUtf8() + "\r\n" + extra + "\r\n";
    }

    static std::unique_ptr<QTcpSocket> connectTo(quint16 port)
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, port);
        return socket;
    }

    // Reads until the bytes hold `marker` or `ms` pass; gives what came.
    static QByteArray readUntil(QTcpSocket& socket, const QByteArray& marker, int ms)
    {
        QByteArray got;
        QElapsedTimer clock;
        clock.start();
        while (!got.contains(marker) && clock.elapsed() < ms) {
            if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(50))
                got += socket.readAll();
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
        }
        return got + socket.readAll();
    }

    // Status of one GET on a fresh connection.
    int probe(quint16 port, const QString& path) const
    {
        auto socket = connectTo(port);
        if (!socket->waitForConnected(5000))
            return -1;
        socket->write(request("GET", path, "Connection: close\r\n"));
        const QByteArray answer = readUntil(*socket, "\r\n\r\n", 5000);
        return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : -1;
    }

    int answersLogged(const QString& path) const { return int(m_backend.serverLog().count(path + u' ')); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("BRIVANA_HTTP_BODY_MS", QByteArray::number(bodyMs));
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        qunsetenv("BRIVANA_HTTP_BODY_MS");
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
        QVERIFY(serverPid() > 0);
    }

    void holdersLeaveRoomForAProbe_data()
    {
        QTest::addColumn<bool>("sandbox");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("heads without bodies") << false << true;
        QTest::newRow("one request, then silence") << false << false;
        QTest::newRow("sandbox: heads without bodies") << true << true;
    }

    void holdersLeaveRoomForAProbe()
    {
        QFETCH(bool, sandbox);
        QFETCH(bool, withBody);
        const quint16 port = quint16((sandbox ? m_backend.sandboxUrl() : m_backend.baseUrl()).port());
        const QString path = sandbox ? QStringLiteral("/")
                                     : m_http->docs(QStringLiteral("users/%1/prove/sonda").arg(m_user.uid));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < holders; ++i) {
            held.push_back(connectTo(port));
            QVERIFY(held.back()->waitForConnected(5000));
            // The server says it has the head by asking for the body, which never comes.
            held.back()->write(withBody ? request("POST", path,
                                                  "Content-Type: application/json\r\nContent-Length: 1000\r\n"
                                                  "Expect: 100-continue\r\n")
                                        : request("GET", path));
            const QByteArray got = readUntil(*held.back(), "\r\n\r\n", 5000);
            QVERIFY2(withBody ? got.startsWith("HTTP/1.1 100") : got.startsWith("HTTP/1.1 "), got.left(80).constData());
        }
        // Served, not refused for want of a place: the holders give way.
        const int status = probe(port, path);
        QVERIFY2(status > 0 && status != 503, qPrintable(QString::number(status)));
    }

    void aBodyThatDoesNotComeIsRefused()
    {
        auto socket = connectTo(m_backend.port());
        QVERIFY(socket->waitForConnected(5000));
        socket->write(request("PATCH", m_http->docs(QStringLiteral("users/%1/prove/lenta").arg(m_user.uid)),
                              "Content-Type: application/json\r\nContent-Length: 100\r\n") +
                      "{\"fields\":");
        const QByteArray got = readUntil(*socket, "did not arrive", 4 * bodyMs);
        QVERIFY2(got.startsWith("HTTP/1.1 408"), got.left(80).constData());
        QVERIFY(got.contains("The request body did not arrive in time."));
        QVERIFY(socket->waitForDisconnected(5000) || socket->state() != QAbstractSocket::ConnectedState);
    }

    void unreadAnswersDoNotGrowTheServer()
    {
        // Below the size that goes out through the sender threads: these fill the connection's own buffer.
        const QString doc = QStringLiteral("users/%1/prove/pesante").arg(m_user.uid);
        QCOMPARE(
            m_http->patchDoc(doc, ValueMap{{"testo", Typed::str(QString(200 * 1000, u'x'))}}, m_user.idToken).status,
            200);
        const QString path = m_http->docs(doc);
        const qint64 before = serverRssKb();
        const int loggedBefore = answersLogged(path);
        constexpr int clients = 3;
        constexpr int requests = 1000;
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        const QByteArray one = request("GET", path);
        for (int c = 0; c < clients; ++c) {
            readers.push_back(connectTo(m_backend.port()));
            QVERIFY(readers.back()->waitForConnected(5000));
            // Never read: the answers pile up on the server's side.
            readers.back()->setReadBufferSize(1);
            for (int i = 0; i < requests; ++i)
                readers.back()->write(one);
        }
        // Until the server has answered all, or has made no answer for a while: it stopped.
        int seen = -1;
        QElapsedTimer still;
        still.start();
        QVERIFY(QTest::qWaitFor(
            [&] {
                const int now = answersLogged(path) - loggedBefore;
                if (now != seen) {
                    seen = now;
                    still.restart();
                }
                return seen >= clients * requests || still.elapsed() > 1500;
            },
            20000));
        const qint64 grown = (serverRssKb() - before) / 1024;
        qInfo().noquote()
            << QStringLiteral("%1 of %2 answers made, server grew %3 MB").arg(seen).arg(clients * requests).arg(grown);
        QVERIFY2(grown < 100, qPrintable(QString::number(grown)));
        QVERIFY(seen < clients * requests);
        // Everyone else is still served.
        QCOMPARE(probe(m_backend.port(), path), 200);
    }

    void distinctUnreadQueriesDoNotGrowTheServer()
    {
        // Each answer near 14 MB, past the size the sender threads write, and
        // each query its own so that no answer is shared.
        constexpr int documents = 16;
        constexpr int clients = 50;
        const QString collection = QStringLiteral("users/%1/grandi").arg(m_user.uid);
        for (int i = 0; i < documents; ++i)
            QCOMPARE(m_http
                         ->patchDoc(collection + u'/' + QString::number(i),
                                    ValueMap{{"testo", Typed::str(QString(900 * 1000, QChar(u'a' + i)))}},
                                    m_user.idToken)
                         .status,
                     200);
        const QString path = m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid));
        const auto query = [](int limit) {
            const ValueMap structured{{"from", ValueList{ValueMap{{"collectionId", QStringLiteral("grandi")}}}},
                                      {"limit", qint64(limit)}};
            return Json::write(ValueMap{{"structuredQuery", structured}});
        };
        const HttpResult whole = m_http->send("POST", path, query(documents), BackendHttp::bearer(m_user.idToken));
        QCOMPARE(whole.status, 200);
        QVERIFY2(whole.body.size() > 14 * 1000 * 1000, qPrintable(QString::number(whole.body.size())));

        const TestUser other = m_http->newUser();
        const QString otherDoc = QStringLiteral("users/%1/prove/vicina").arg(other.uid);
        QCOMPARE(m_http->patchDoc(otherDoc, ValueMap{{"n", Typed::integer(1)}}, other.idToken).status, 200);

        // The server's own memory: the store's pages its readers map count in its
        // resident size too, yet they are the file's, shared and given back at will.
        const auto ownKb = [this] { return m_backend.serverMemoryKb("RssAnon:"); };
        const qint64 before = ownKb();
        qint64 peak = before;
        const int loggedBefore = answersLogged(path);
        const qsizetype logBefore = m_backend.serverLog().size();
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        for (int c = 0; c < clients; ++c) {
            readers.push_back(connectTo(m_backend.port()));
            QVERIFY(readers.back()->waitForConnected(5000));
            readers.back()->setReadBufferSize(1);
            const QByteArray body = query(documents + 1 + c);
            readers.back()->write(request("POST", path,
                                          "Content-Type: application/json\r\nContent-Length: " +
                                              QByteArray::number(body.size()) + "\r\n") +
                                  body);
            QVERIFY(readers.back()->waitForBytesWritten(5000));
            peak = qMax(peak, ownKb());
        }
        // Another user is answered while the flood is made, refused or given up.
        BackendHttp probeHttp(m_backend.baseUrl());
        QCOMPARE(probeHttp.getDoc(otherDoc, other.idToken).status, 200);
        // Every query answered or refused, none read.
        QVERIFY(QTest::qWaitFor(
            [&] {
                peak = qMax(peak, ownKb());
                return answersLogged(path) - loggedBefore >= clients;
            },
            120000));
        const qint64 grown = (ownKb() - before) / 1024;
        const qint64 peakGrown = (qMax(peak, ownKb()) - before) / 1024;
        const QString log = m_backend.serverLog().mid(logBefore);
        qInfo().noquote() << QStringLiteral(
                                 "%1 distinct unread answers of %2 MB (%3 made, %4 refused): server grew %5 MB, "
                                 "at its peak %6 MB")
                                 .arg(clients)
                                 .arg(whole.body.size() / (1024 * 1024))
                                 .arg(log.count(path + QStringLiteral(" 200")))
                                 .arg(log.count(path + QStringLiteral(" 503")))
                                 .arg(grown)
                                 .arg(peakGrown);
#ifndef __SANITIZE_ADDRESS__
        // The sanitizer keeps freed memory in quarantine: the bound says nothing there.
        QVERIFY2(peakGrown < 100, qPrintable(QString::number(peakGrown)));
#endif
        QCOMPARE(probeHttp.getDoc(otherDoc, other.idToken).status, 200);
        // Once their clients go, the room comes back for a new answer of that size.
        readers.clear();
        QVERIFY(QTest::qWaitFor(
            [&] {
                return m_http->send("POST", path, query(10 * clients), BackendHttp::bearer(m_user.idToken)).status ==
                       200;
            },
            30000));
    }

    void cleanupTestCase()
    {
        m_backend.stop();
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendSlots)
#include "test_localbackend_slots.moc"
