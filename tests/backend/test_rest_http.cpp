/*
 * Runs RestHttp::send against a scripted local proxy and checks where the caller resumes, where
 * the answer is read, how failures and dropped connections are reported, and how many exchanges
 * count as running. Most tests go through the exchange coroutine, which writes what it saw into a
 * shared Seen that the test reads once the coroutine has ended. Qt Test runs the slots in the
 * order they are declared, and the last one leaves an exchange pending on purpose. main runs the
 * whole class twice, each time under a new application, and checks the count of running exchanges
 * between and after the rounds.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_http.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <memory>

using namespace std::chrono_literals;

// Test data columns are handled through Qt's metatype system, so Reply is declared to it here, at
// global scope and before the first addColumn that uses it.
Q_DECLARE_METATYPE(RecordingProxy::Reply)

namespace {

// What one exchange left behind. The starting values carry meaning: status -1 says that no
// response came back, an empty failure that nothing was thrown, and a null answerReadOn that the
// answer reader never ran.
struct Seen
{
    QThread* resumedOn = nullptr;
    QThread* answerReadOn = nullptr;
    int status = -1;
    QString failure;
};

// Where the caller came back, and where its answer was read.
QCoro::Task<> exchange(RestRequest request, std::shared_ptr<Seen> seen)
{
    // The request and the shared pointer are coroutine parameters taken by value, so they stay
    // alive in its frame across the co_await. The reader holds its own reference to seen because
    // it runs on another thread.
    request.onAnswer = [seen](RestResponse&) { seen->answerReadOn = QThread::currentThread(); };
    try {
        const RestResponse r = co_await RestHttp::send(std::move(request));
        // Reached for error statuses too: a 503 is a response like the others here, not an
        // exception.
        seen->status = r.status;
    } catch (const BrivanaError& e) {
        seen->failure = e.typeName();
    }
    // Placed after the try block so that the thread is noted on success and on failure alike.
    seen->resumedOn = QThread::currentThread();
}

} // namespace

class TestRestHttp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    void cleanupTestCase() { f.stop(); }

    void callerResumesOnItsOwnThread_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<RecordingProxy::Reply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("answerRead");
        QTest::newRow("GET answered") << QByteArray("GET") << QByteArray("/a") << RecordingProxy::Reply{200, "{}"}
                                      << 200 << QString() << true;
        QTest::newRow("POST with a body")
            << QByteArray("POST") << QByteArray("/b") << RecordingProxy::Reply{201, "[]"} << 201 << QString() << true;
        QTest::newRow("error status") << QByteArray("POST") << QByteArray("/c") << RecordingProxy::Reply{503, "x"}
                                      << 503 << QString() << true;
        // The third member set to true leaves the request without a reply, so the scripted 200
        // never arrives: status stays -1 and the reader is not called.
        QTest::newRow("time-out") << QByteArray("POST") << QByteArray("/d") << RecordingProxy::Reply{200, {}, true}
                                  << -1 << QStringLiteral("TimeoutException") << false;
    }
    void callerResumesOnItsOwnThread()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(RecordingProxy::Reply, reply);
        QFETCH(int, status);
        QFETCH(QString, failure);
        QFETCH(bool, answerRead);
        f.proxy->script(method, path, reply);
        RestRequest request;
        request.method = method;
        request.url = QUrl(f.proxy->baseUrl().toString() + QString::fromLatin1(path));
        request.body = method == "GET" ? QByteArray() : QByteArray("{\"q\":1}");
        // Long enough for the rows that are answered at once, and it bounds how long the time-out
        // row takes.
        request.timeout = 300ms;
        auto seen = std::make_shared<Seen>();
        TestWait::waitFor(exchange(request, seen));
        QCOMPARE(seen->status, status);
        QCOMPARE(seen->failure, failure);
        QCOMPARE(seen->resumedOn, QCoreApplication::instance()->thread());
        // Answers are read off the caller's thread, and only answers.
        QCOMPARE(seen->answerReadOn != nullptr, answerRead);
        // Also true when the pointer is null, as in the time-out row, which is why the line above
        // first checks whether the reader ran at all.
        QVERIFY(seen->answerReadOn != QCoreApplication::instance()->thread());
        // The count must be back to zero after a time-out as well as after an answer.
        QCOMPARE(RestHttp::inFlight(), 0);
    }

    void whatTheAnswerReaderThrowsReachesTheCaller()
    {
        f.proxy->script("GET", "/rotto", {200, "non json"});
        RestRequest request;
        request.method = "GET";
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/rotto"));
        // The reader throws away from the caller's thread, so the exception has to be carried
        // across and thrown again at the co_await. The body serves as the message to show that it
        // is the same exception.
        request.onAnswer = [](RestResponse& r) { throw JsonError(QString::fromUtf8(r.body)); };
        const auto failure = failureOf<JsonError>(RestHttp::send(request));
        QVERIFY(failure);
        QCOMPARE(failure->message(), QStringLiteral("non json"));
    }

    void extraHeadersAreSent()
    {
        f.proxy->script("GET", "/tile", {200, "png"});
        RestRequest request;
        request.method = "GET";
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/tile/1/2/3.png"));
        // A request has a content type unless it is cleared; with an empty one the header is left
        // out altogether, as the last check confirms.
        request.contentType.clear();
        request.headers.append(std::make_pair(QByteArray("User-Agent"), QByteArray("Brivana-prova/1.0")));
        QCOMPARE(TestWait::waitFor(RestHttp::send(request)).body, QByteArray("png"));
        const RecordingProxy::Request sent = f.proxy->last("/tile");
        QCOMPARE(sent.headers.value("user-agent"), QByteArray("Brivana-prova/1.0"));
        QVERIFY(!sent.headers.contains("content-type"));
    }

    void exchangesCountUntilTheirCallerResumes()
    {
        // The 200 ms delay keeps both exchanges unanswered while the count of two is checked.
        f.proxy->script("POST", "/lento", {200, "{}", false, 200});
        RestRequest request;
        request.method = "POST";
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/lento"));
        request.body = "{}";
        auto first = std::make_shared<Seen>();
        auto second = std::make_shared<Seen>();
        // QCoro tasks start running when the coroutine is called, not when it is awaited. Both
        // requests are therefore already counted before the test waits for either of them.
        QCoro::Task<> a = exchange(request, first);
        QCoro::Task<> b = exchange(request, second);
        QCOMPARE(RestHttp::inFlight(), 2);
        TestWait::waitFor(std::move(a));
        TestWait::waitFor(std::move(b));
        QCOMPARE(RestHttp::inFlight(), 0);
        QCOMPARE(first->status, 200);
        QCOMPARE(second->status, 200);
    }

    // A dropped connection: what is not a read goes out once and is reported
    // as of unknown outcome; a read is sent again and gets its answer.
    void droppedConnections_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("repeatable");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        const QString uncertain = QStringLiteral("UncertainOutcomeException");
        QTest::newRow("POST dropped on arrival") << QByteArray("POST") << false << 0 << 1 << -1 << uncertain;
        // Here the connection drops 40 ms after the request arrives, not at once; the outcome must
        // be the same, one request sent and an uncertain result.
        QTest::newRow("POST dropped while waiting") << QByteArray("POST") << false << 40 << 1 << -1 << uncertain;
        QTest::newRow("PATCH dropped on arrival") << QByteArray("PATCH") << false << 0 << 1 << -1 << uncertain;
        // A GET is sent again on the strength of its method alone, with repeatable left false. The
        // POST in the next row needs the flag to get the same treatment.
        QTest::newRow("GET sent again") << QByteArray("GET") << false << 0 << 2 << 200 << QString();
        QTest::newRow("POST marked as a read sent again") << QByteArray("POST") << true << 0 << 2 << 200 << QString();
    }
    void droppedConnections()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, repeatable);
        QFETCH(int, delayMs);
        QFETCH(int, sent);
        QFETCH(int, status);
        QFETCH(QString, failure);
        f.proxy->script(method, "/caduta", {200, "{}"});
        RecordingProxy::Reply drop;
        drop.delayMs = delayMs;
        drop.dropUnanswered = true;
        // The drop is scripted for one use and goes ahead of the lasting 200 set before it. The
        // first request to /caduta is thus dropped and a second one is answered: a GET ends with
        // two sent and status 200, an unmarked POST with one sent and -1.
        f.proxy->script(method, "/caduta", drop, 1);
        if (sent > 1) {
            // Qt gives each connection a few attempts, counted down by the drops
            // of the rows before and back in full after an answer.
            RestRequest first;
            first.method = "GET";
            first.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/prima"));
            // Nothing is scripted for /prima, so a 404 comes back. Its status does not matter;
            // being an answer is what counts.
            QCOMPARE(TestWait::waitFor(RestHttp::send(first)).status, 404);
        }
        RestRequest request;
        request.method = method;
        request.repeatable = repeatable;
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/caduta"));
        request.body = method == "GET" ? QByteArray() : QByteArray("{\"crea\":1}");
        auto seen = std::make_shared<Seen>();
        TestWait::waitFor(exchange(request, seen));
        // Waits for the proxy to settle before counting, so that a repeat still under way would be
        // counted too.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(seen->failure, failure);
        QCOMPARE(seen->status, status);
        QCOMPARE(f.proxy->count("/caduta"), sent);
        // For the repeated rows the last request is the second one, so this also shows that a
        // resend carries the same body.
        QCOMPARE(f.proxy->last("/caduta").body, request.body);
    }

    // Last, on purpose: the application goes with this one still waiting, and
    // the next round (a new application) must find a working client.
    void anExchangeLeftRunningDoesNotHoldTheApplication()
    {
        f.proxy->script("POST", "/abbandonata", {200, {}, true});
        RestRequest request;
        request.method = "POST";
        request.url = QUrl(f.proxy->baseUrl().toString() + QStringLiteral("/abbandonata"));
        request.body = "{}";
        // Kept in a member so that the task outlives this function; nobody awaits it.
        abandoned = exchange(request, std::make_shared<Seen>());
        // Waits until the proxy has received the request, so the exchange is really under way and
        // not just queued when the application ends.
        QVERIFY(QTest::qWaitFor([this] { return f.proxy->count("/abbandonata") == 1; }, 10000));
        QCOMPARE(RestHttp::inFlight(), 1);
    }

private:
    BackendFixture f;
    QCoro::Task<> abandoned;
};

// Two applications one after the other, as the application's own tests do:
// the client's network thread stops with the first and starts again with the second.
int main(int argc, char** argv)
{
    for (int round = 0; round < 2; ++round) {
        // Declared before the test object, so the test and the task it holds are destroyed first
        // and the application after them.
        QCoreApplication app(argc, argv);
        TestRestHttp test;
        if (const int failed = QTest::qExec(&test, argc, argv))
            return failed;
        // After the first round the abandoned exchange must still be counted. It has to be gone
        // once its application is, or the zero and two expected by the tests of the second round
        // would not hold.
        if (round == 0 && RestHttp::inFlight() != 1)
            return 1;
    }
    // The second round also leaves one exchange pending. Here both applications are gone, so the
    // count must be zero.
    return RestHttp::inFlight() == 0 ? 0 : 1;
}

#include "test_rest_http.moc"
