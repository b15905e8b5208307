/*
 * Speaks HTTP/1.1 by hand over TCP sockets, so that the framing and order of the answers are
 * tested and not hidden by a client library. The ordinary client is used at the start to store the
 * documents; after that, requests are built as bytes, written in one go, and the bytes that come
 * back are cut into answers and compared, position by position, with a list of expectations.
 * Waiting for the end relies on the last request of a connection asking the server to close it.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/errors.h"
#include "core/json.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <memory>

// Answers large enough to be written off the front end's thread, beside small
// ones, on one keep-alive connection and on several at once: each comes whole,
// in the order of its request, and a client that goes mid-answer harms no one.
class TestLocalBackendConnection : public QObject
{
    Q_OBJECT
private:
    // Four rows of bigText make an answer of about 600,000 characters; the forty of longDocuments
    // make about 6,000,000.
    static constexpr int bigDocuments = 4;
    // Enough for an answer that takes its sender thread many turns.
    static constexpr int longDocuments = 40;
    static constexpr int bigText = 150 * 1000;

    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    // A status of -1 marks bytes that split could not read as a complete answer; body then holds a
    // text for the failure message.
    struct Answer
    {
        int status = 0;
        QByteArray body;
    };

    // What is expected of each request sent: rows of the large query, or the small document's number.
    struct Expected
    {
        // One of the two is set and the other stays -1. A rows of 0 or more sends check to the
        // query branch, otherwise it compares piccolo.
        int rows = -1;
        int piccolo = -1;
    };

    QByteArray request(const QByteArray& method, const QString& path, const QByteArray& body, bool close = false) const
    {
        QByteArray out = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                         m_user.idToken.toUtf8() + "\r\n";
        // Content-Length tells the server where this body ends and the next pipelined request
        // begins; a request without a body goes without it.
        if (!body.isEmpty())
            out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        return out + "\r\n" + body;
    }

    QByteArray bigQuery(int rows, bool close = false) const
    {
        // Ordering by ordine with a limit makes the result predictable: row i must be the document
        // whose ordine is i, which check relies on.
        const QByteArray body =
            "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"grandi\"}],\"orderBy\":[{\"field\":"
            "{\"fieldPath\":\"ordine\"}}],\"limit\":" +
            QByteArray::number(rows) + "}}";
        return request("POST", m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid)), body, close);
    }

    QByteArray smallGet(int n) const
    {
        return request("GET", m_http->docs(QStringLiteral("users/%1/piccoli/p%2").arg(m_user.uid).arg(n)), {});
    }

    // The answers in the bytes, one after the other by their lengths; an interim 100 is skipped.
    static QList<Answer> split(QByteArray bytes)
    {
        QList<Answer> out;
        while (!bytes.isEmpty()) {
            const qsizetype end = bytes.indexOf("\r\n\r\n");
            // Bytes that don't start a status line, or headers still incomplete, end the parsing
            // with a -1 answer showing at most 200 of them.
            if (end < 0 || !bytes.startsWith("HTTP/1.1 "))
                return out << Answer{-1, bytes.left(200)};
            const QByteArray head = bytes.left(end);
            // The code's three digits follow the nine characters of "HTTP/1.1 ".
            const int status = head.mid(9, 3).toInt();
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // The header's name and colon take 15 characters; trimming also drops the carriage
                // return that splitting at the newline leaves. An answer without this header
                // counts as having an empty body.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (status != 100 && bytes.size() < end + 4 + length)
                return out << Answer{-1, QByteArray("cut short: " + head)};
            if (status != 100)
                out << Answer{status, bytes.mid(end + 4, length)};
            // With headers of 100 bytes and a body of 20, 124 bytes go: headers, the blank line's
            // 4 and the body. An interim 100 has no body, so the next answer starts right after
            // its blank line.
            bytes.remove(0, end + 4 + (status == 100 ? 0 : length));
        }
        return out;
    }

    // A failed QVERIFY2 returns from this function but not from its caller, so a caller that goes
    // on must look at QTest::currentTestFailed.
    static void check(const Answer& answer, const Expected& expected, int at)
    {
        const QByteArray where = "answer " + QByteArray::number(at);
        const QByteArray refused = where + ": " + QByteArray::number(answer.status) + ' ' + answer.body.left(200);
        QVERIFY2(answer.status == 200, refused.constData());
        if (expected.rows >= 0) {
            const ValueList rows = Json::parse(answer.body).toList();
            QVERIFY2(rows.size() == expected.rows, where.constData());
            for (int i = 0; i < expected.rows; ++i) {
                const ValueMap fields = rows[i].toMap().value(u"document").toMap().value(u"fields").toMap();
                QVERIFY2(fields.value(u"ordine").toMap().value(u"integerValue").toString() == QString::number(i),
                         where.constData());
                // Compares characters, not bytes: some of the stored texts use a character that
                // takes two bytes in UTF-8.
                QVERIFY2(fields.value(u"testo").toMap().value(u"stringValue").toString().size() == bigText,
                         where.constData());
            }
        } else {
            const ValueMap fields = Json::parseObject(answer.body).value(u"fields").toMap();
            QVERIFY2(fields.value(u"numero").toMap().value(u"integerValue").toString() ==
                         QString::number(expected.piccolo),
                     where.constData());
        }
    }

    // All requests written at once, on each of `connections` sockets; the last one closes.
    void pipeline(int connections, int rounds, int bigRows = bigDocuments)
    {
        QByteArray bytes;
        QList<Expected> expected;
        for (int round = 0; round < rounds; ++round) {
            const bool last = round == rounds - 1;
            // Each round mixes large and small answers, so a small one overtaking the large one
            // before it would show up. Six rounds make 24 answers on a connection, and the last
            // request of all asks for the close.
            bytes += bigQuery(3) + smallGet(round % 3) + smallGet((round + 1) % 3) + bigQuery(bigRows, last);
            expected << Expected{3, -1} << Expected{-1, round % 3} << Expected{-1, (round + 1) % 3}
                     << Expected{bigRows, -1};
        }
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        // Sized before the sockets connect, because the handlers below write to it by index.
        QList<QByteArray> received(connections);
        for (int i = 0; i < connections; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, m_backend.port());
            QVERIFY(socket->waitForConnected(5000));
            QTcpSocket* s = socket.get();
            connect(s, &QTcpSocket::readyRead, s, [s, &received, i] { received[i] += s->readAll(); });
            // The write is buffered and goes out as the event loop runs in qWaitFor, so the
            // connections progress side by side.
            s->write(bytes);
            sockets.push_back(std::move(socket));
        }
        const auto allClosed = [&] {
            for (const auto& s : sockets) {
                if (s->state() != QAbstractSocket::UnconnectedState)
                    return false;
            }
            return true;
        };
        // A connection ends when the server closes it after its last answer; one left open fails
        // here after a minute.
        QVERIFY(QTest::qWaitFor(allClosed, 60000));
        for (int i = 0; i < connections; ++i) {
            // Takes what may still lie in the socket after its last readyRead.
            received[i] += sockets[size_t(i)]->readAll();
            const QList<Answer> answers = split(received[i]);
            // Equal sizes are settled first, so expected[a] below stays in range.
            QCOMPARE(answers.size(), expected.size());
            for (int a = 0; a < answers.size(); ++a) {
                check(answers[a], expected[a], a);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
        // Each text repeats one character of its own. From i = 31 on, u'a' + i is past ASCII,
        // since 97 + 31 = 128.
        for (int i = 0; i < longDocuments; ++i) {
            const ValueMap fields{{QStringLiteral("ordine"), Typed::integer(i)},
                                  {QStringLiteral("testo"), Typed::str(QString(bigText, QChar(u'a' + i)))}};
            QCOMPARE(m_http
                         ->patchDoc(QStringLiteral("users/%1/grandi/g%2").arg(m_user.uid).arg(i), fields,
                                    m_user.idToken)
                         .status,
                     200);
        }
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(m_http
                         ->patchDoc(QStringLiteral("users/%1/piccoli/p%2").arg(m_user.uid).arg(i),
                                    {{QStringLiteral("numero"), Typed::integer(i)}}, m_user.idToken)
                         .status,
                     200);
        }
    }

    void pipelinedAnswersComeWholeAndInOrder_data()
    {
        QTest::addColumn<int>("connections");
        QTest::addColumn<int>("rounds");
        QTest::addColumn<int>("bigRows");
        QTest::newRow("one connection") << 1 << 6 << int(bigDocuments);
        QTest::newRow("eight connections at once") << 8 << 4 << int(bigDocuments);
        // Answers of several megabytes, each written over many turns beside the others.
        QTest::newRow("eight connections, answers of many turns") << 8 << 2 << int(longDocuments);
    }
    void pipelinedAnswersComeWholeAndInOrder()
    {
        QFETCH(int, connections);
        QFETCH(int, rounds);
        QFETCH(int, bigRows);
        pipeline(connections, rounds, bigRows);
    }

    // The interim answer first, then the large one whole.
    void aLargeAnswerFollowsContinue()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_backend.port());
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray whole = bigQuery(bigDocuments);
        const qsizetype end = whole.indexOf("\r\n\r\n");
        // The headers are cut before their blank line to add the Expect line, and the body is held
        // back until the interim answer has come.
        socket.write(whole.left(end) + "\r\nExpect: 100-continue\r\n\r\n");
        QByteArray received;
        QVERIFY(QTest::qWaitFor([&] { return (received += socket.readAll()).contains("\r\n\r\n"); }, 10000));
        QVERIFY(received.startsWith("HTTP/1.1 100 "));
        socket.write(whole.mid(end + 4));
        QList<Answer> answers;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Until the large answer is complete, split gives either nothing, when the interim
                // answer is all there is, or an entry of -1; both keep the wait going.
                received += socket.readAll();
                answers = split(received);
                return answers.size() == 1 && answers[0].status != -1;
            },
            20000));
        check(answers[0], Expected{bigDocuments, -1}, 0);
    }

    // Clients that go while their large answers are being written: the others are served.
    void aClientGoneMidAnswerHarmsNoOne()
    {
        std::vector<std::unique_ptr<QTcpSocket>> gone;
        for (int i = 0; i < 8; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            // With so small a read buffer the client stops taking data early, leaving most of the
            // answer unread when it goes.
            socket->setReadBufferSize(4096);
            socket->connectToHost(QHostAddress::LocalHost, m_backend.port());
            QVERIFY(socket->waitForConnected(5000));
            // A second large query waits behind the first, so the connection still has work
            // pending when it drops.
            socket->write(bigQuery(bigDocuments) + bigQuery(bigDocuments));
            // The first bytes prove that the answer has begun; abort then drops the connection at
            // once without reading the rest.
            QVERIFY(socket->waitForReadyRead(10000));
            socket->abort();
            gone.push_back(std::move(socket));
        }
        // The process must have survived, and then two fresh connections must get all their
        // answers complete.
        QVERIFY(m_backend.isRunning());
        pipeline(2, 2);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendConnection)
#include "test_localbackend_connection.moc"
