/*
 * Drives HttpRequestReader with hand-written HTTP bytes and checks the state it reports: NeedMore,
 * Ready or Refused. Rows of good requests are compared with the parsed method, path, query value,
 * body and keep-alive flag, and rows of bad ones with a refusal status. Other tests follow the
 * reader over time: requests queued in one buffer and taken out with next(), a header block
 * growing up to its bound, and a body counted down through room(). Nothing touches a socket and
 * each test function builds its own reader, so no state passes between rows.
 */
#include "localbackend/http_request_reader.h"

#include <QTest>

// The bounded HTTP reader in front of the backend, fed the bytes a connection would carry.
class TestLocalBackendReader : public QObject
{
    Q_OBJECT
private:
    // Bound given to each reader for the body: a Content-Length of 1000 is accepted below, and
    // 1001 is refused.
    static constexpr qint64 limit = 1000;

    // Feeds the bytes all at once or one at a time, as the network may cut them.
    static HttpRequestReader::State feed(HttpRequestReader& reader, const QByteArray& bytes, bool byteByByte)
    {
        if (!byteByByte)
            return reader.feed(bytes);
        // Stops at the first state other than NeedMore, so a row fed this way must end exactly
        // where its request ends; bytes after that would not be fed.
        for (qsizetype i = 0; i < bytes.size() && reader.state() == HttpRequestReader::State::NeedMore; ++i)
            reader.feed(bytes.mid(i, 1));
        return reader.state();
    }

private Q_SLOTS:
    void readsARequest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("byteByByte");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");
        // The path must come back still encoded, so a%2Fb stays one segment, while the query value
        // is decoded: x%2By is expected as x+y. The body is exactly the 7 bytes announced.
        const QByteArray post =
            "POST /v1/projects/p/databases/(default)/documents/a%2Fb/c?name=x%2By&pageSize=2 HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: Bearer t\r\n"
            "Content-Length: 7\r\n\r\n{\"a\":1}";
        for (const bool one : {false, true}) {
            const char* how = one ? " byte by byte" : "";
            QTest::addRow("post%s", how) << post << one << QByteArray("POST")
                                         << "/v1/projects/p/databases/(default)/documents/a%2Fb/c"
                                         << "x+y" << QByteArray("{\"a\":1}") << true;
            // HTTP/1.0 without a Connection header means the connection closes after the answer,
            // hence keepAlive false; the 1.1 rows default to true unless they say close.
            QTest::addRow("get without body, HTTP/1.0%s", how)
                << QByteArray("GET /x HTTP/1.0\r\n\r\n") << one << QByteArray("GET") << "/x"
                << "" << QByteArray() << false;
            QTest::addRow("connection close%s", how)
                << QByteArray("DELETE /y HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n") << one
                << QByteArray("DELETE") << "/y"
                << "" << QByteArray() << false;
            // An empty line before the request line is skipped, and header names match in any
            // case: CONTENT-LENGTH must still yield the two-byte body.
            QTest::addRow("leading empty line%s", how)
                << QByteArray("\r\nGET /z HTTP/1.1\r\nCONTENT-LENGTH: 2\r\n\r\nok") << one << QByteArray("GET") << "/z"
                << "" << QByteArray("ok") << true;
        }
    }
    void readsARequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, byteByByte);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QByteArray, body);
        QFETCH(bool, keepAlive);
        HttpRequestReader reader(limit);
        QCOMPARE(feed(reader, bytes, byteByByte), HttpRequestReader::State::Ready);
        const ApiRequest& r = reader.request();
        QCOMPARE(r.method, method);
        QCOMPARE(r.encodedPath, path);
        // An absent parameter becomes an empty string here, which is what the rows without a query
        // expect.
        QCOMPARE(r.queryValue(QStringLiteral("name")).value_or(QString()), name);
        QCOMPARE(r.body, body);
        QCOMPARE(reader.keepAlive(), keepAlive);
        // Only the POST row carries these two headers.
        if (method == "POST") {
            QCOMPARE(r.contentType, QByteArray("application/json"));
            QCOMPARE(r.authorization, QByteArray("Bearer t"));
        }
    }

    void pipelinedRequestsComeOneAfterTheOther()
    {
        HttpRequestReader reader(limit);
        // Two whole requests and the start of a third in one buffer. Content-Length 3 alone
        // separates abc from the GET glued to it.
        const QByteArray two = "PUT /1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /2 HTTP/1.1\r\n\r\nGET /3 HT";
        QCOMPARE(reader.feed(two), HttpRequestReader::State::Ready);
        QCOMPARE(reader.request().body, QByteArray("abc"));
        // next() moves on to the bytes already buffered, so the second request is Ready without
        // another feed. The same call then finds only "GET /3 HT" and reports NeedMore, and the
        // following feed must join its bytes to that rest.
        QCOMPARE(reader.next(), HttpRequestReader::State::Ready);
        QCOMPARE(reader.request().encodedPath, QStringLiteral("/2"));
        QCOMPARE(reader.next(), HttpRequestReader::State::NeedMore);
        QCOMPARE(reader.feed("TP/1.1\r\n\r\n"), HttpRequestReader::State::Ready);
        QCOMPARE(reader.request().encodedPath, QStringLiteral("/3"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        // One more than the limit, with no body sent: the refusal has to come from the header
        // alone, before any of the body is buffered.
        QTest::newRow("body over the limit, told by its length")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 1001\r\n\r\n") << 400;
        // Twenty nines exceed 2^64, about 1.8e19, so a conversion that wrapped or fell back to 0
        // would show up here as a request accepted.
        QTest::newRow("length past 64 bits")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n") << 400;
        QTest::newRow("negative length") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << 400;
        // With lengths 1 and 2 the body could end after a or after b, so neither is chosen and the
        // request is refused.
        QTest::newRow("two different lengths")
            << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab") << 400;
        // A body without a Content-Length is answered with 411, Length Required, rather than the
        // plain 400 of malformed input.
        QTest::newRow("chunked") << QByteArray("POST /a HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 411;
        QTest::newRow("folded header") << QByteArray("GET /a HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n") << 400;
        QTest::newRow("space before the colon") << QByteArray("GET /a HTTP/1.1\r\nContent-Length : 5\r\n\r\n") << 400;
        QTest::newRow("bare line feeds") << QByteArray("GET /a HTTP/1.1\nHost: x\r\n\r\n") << 400;
        QTest::newRow("absolute target") << QByteArray("GET http://x/a HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("not HTTP") << QByteArray("GARBAGE\r\n\r\n") << 400;
        QTest::newRow("other version") << QByteArray("GET /a HTTP/2.0\r\n\r\n") << 505;
        QTest::newRow("unknown expectation") << QByteArray("POST /a HTTP/1.1\r\nExpect: magic\r\n\r\n") << 417;
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        HttpRequestReader reader(limit);
        QCOMPARE(reader.feed(bytes), HttpRequestReader::State::Refused);
        QCOMPARE(reader.refusalStatus(), status);
        QVERIFY(!reader.refusalMessage().isEmpty());
        // After a refusal the end of the request is not known, so the connection cannot be kept
        // for another one, and a room of 0 tells the caller to stop reading.
        QVERIFY(!reader.keepAlive());
        QCOMPARE(reader.room(), 0);
    }

    // The header block is bounded whether or not its end ever comes.
    void headerBlockBound_data()
    {
        QTest::addColumn<int>("headerBytes");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("taken");
        // The bound counts the whole block, from the request line through the closing empty line,
        // as the block built in headerBlockBound has exactly this size.
        const int max = int(HttpRequestReader::maxHeaderBytes);
        QTest::newRow("exactly the bound") << max << true << true;
        QTest::newRow("one byte over") << max + 1 << true << false;
        QTest::newRow("never ends") << 10 * max << false << false;
    }
    void headerBlockBound()
    {
        QFETCH(int, headerBytes);
        QFETCH(bool, ends);
        QFETCH(bool, taken);
        const QByteArray start = "GET /a HTTP/1.1\r\nX-Pad: ";
        const QByteArray end = "\r\n\r\n";
        // Padding fills whatever the fixed start and end leave, so a block that ends has exactly
        // headerBytes bytes. Without the end it is 4 bytes shorter, which does not matter at ten
        // times the bound.
        QByteArray block = start + QByteArray(headerBytes - start.size() - end.size(), 'p') +
                           (ends ? end : QByteArray());
        HttpRequestReader reader(limit);
        // Fed as the connection would: never more than the reader has room for.
        qsizetype offset = 0;
        while (reader.state() == HttpRequestReader::State::NeedMore && offset < block.size()) {
            // Taken before feeding, because feed changes it; the piece fed and the step of offset
            // must use the same value.
            const qsizetype room = reader.room();
            QVERIFY(room > 0 && room <= HttpRequestReader::maxHeaderBytes + 4);
            reader.feed(block.mid(offset, qMin<qsizetype>(room, 4096)));
            offset += qMin<qsizetype>(room, 4096);
        }
        QCOMPARE(reader.state(), taken ? HttpRequestReader::State::Ready : HttpRequestReader::State::Refused);
        if (!taken) {
            QCOMPARE(reader.refusalStatus(), 431);
            // Refusal must come within one piece of at most 4096 bytes past the bound, not after
            // the whole of the endless block has been read.
            QVERIFY(offset <= HttpRequestReader::maxHeaderBytes + 4096);
        }
    }

    void bodyIsReadOnlyUpToItsLength()
    {
        HttpRequestReader reader(limit);
        // The headers are complete but the body is not, so the state is still NeedMore while
        // awaitsContinue tells the caller that the client is waiting for a 100 answer. From here
        // room counts only the body: 1000, then 400 after 600 bytes, then 0 once Ready.
        QCOMPARE(reader.feed("POST /a HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n"),
                 HttpRequestReader::State::NeedMore);
        QVERIFY(reader.awaitsContinue());
        QCOMPARE(reader.room(), 1000);
        QCOMPARE(reader.feed(QByteArray(600, 'a')), HttpRequestReader::State::NeedMore);
        QCOMPARE(reader.room(), 400);
        QCOMPARE(reader.feed(QByteArray(400, 'b')), HttpRequestReader::State::Ready);
        QCOMPARE(reader.request().body.size(), 1000);
        QCOMPARE(reader.room(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output is included after it.
QTEST_GUILESS_MAIN(TestLocalBackendReader)
#include "test_localbackend_reader.moc"
