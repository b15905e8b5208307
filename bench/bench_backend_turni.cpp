// The local backend's fairness under hostile local clients, on loopback: a probe
// beside 128 connections that hold a place, a third user's sign-in beside a
// flood of 240 sign-ups from two addresses, another user's small writes (p99)
// beside one account's commits of 1.6 MB, another user's reads beside 16 ordered
// queries on 100,000 documents (slowest, and the server's peak), and the
// server's growth under 50 distinct answers of about 14 MB that nobody reads.
#include "metro.h"
#include "support/local_backend_process.h"
#include "support/raw_http_call.h"

#include "core/json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

QTextStream out(stdout);
// Set in main once the server has started; call() and the phases that open raw sockets dereference
// it unchecked, so none of them may run earlier. The object lives on main's stack and outlasts
// them all.
LocalBackendProcess* backend = nullptr;

// The trailing slash matters: document paths are appended directly, while the commit path first
// drops it with chopped(1) to give "documents:commit".
const QString docs = QStringLiteral("/v1/projects/demo-brivana/databases/(default)/documents/");
const QString signUpPath = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=x");

using Calls = std::vector<std::unique_ptr<RawHttpCall>>;

std::unique_ptr<RawHttpCall> call(const QByteArray& method, const QString& path, const QByteArray& body,
                                  const QString& token, const QHostAddress& from = QHostAddress::LocalHost)
{
    return std::make_unique<RawHttpCall>(backend->port(), method, path, body, token, from);
}

// Runs the event loop until `done` holds, `ms` at most.
bool runUntil(const std::function<bool()>& done, int ms = 300000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asks once more, so false means the time ran out with the condition unmet. Because `done`
    // runs on every round and again here, a predicate with side effects must bear repeated calls.
    return done();
}

// Milliseconds until the whole answer.
double timed(RawHttpCall& c, const QElapsedTimer& since)
{
    // The clock belongs to the caller, who starts it before creating the call, so the time
    // includes building the request.
    runUntil([&] { return c.done(); });
    return since.nsecsElapsed() / 1e6;
}

bool allDone(const Calls& calls)
{
    return std::all_of(calls.cbegin(), calls.cend(), [](const auto& c) { return c->done(); });
}

struct User
{
    QString uid;
    QString token;
    QByteArray email;
};

User signUp(const QByteArray& email)
{
    auto c = call("POST", signUpPath, R"({"email":")" + email + R"(","password":"segreta-1","returnSecureToken":true})",
                  {});
    runUntil([&] { return c->done(); });
    const ValueMap m = Json::parseObject(c->body());
    return {m.value(u"localId").toString(), m.value(u"idToken").toString(), email};
}

// Takes a copy because it sorts. The index is p times the size, cut to the last element: with 60
// samples, 0.99 gives 59.4, so index 59, and p = 1 gives 60, brought back to 59, the slowest. No
// samples give 0.
double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Builds one commit body that writes documents d<from> to d<from+count-1> under the user's own
// tree. The names depend only on the index, so sending the same range again overwrites the same
// documents.
QByteArray commitOf(const User& u, const QString& collection, int from, int count, int textSize)
{
    ValueList writes;
    for (int i = from; i < from + count; ++i) {
        const QString name = QStringLiteral("projects/demo-brivana/databases/(default)/documents/users/%1/%2/d%3")
                                 .arg(u.uid, collection)
                                 .arg(i);
        const ValueMap fields{{"n", ValueMap{{"integerValue", QString::number(i)}}},
                              {"peso", ValueMap{{"integerValue", QString::number((qint64(i) * 7919) % 100000)}}},
                              {"testo", ValueMap{{"stringValue", QString(textSize, u'x')}}}};
        writes << ValueMap{{"update", ValueMap{{"name", name}, {"fields", fields}}}};
    }
    return Json::write(ValueMap{{"writes", writes}});
}

void holders(const User& u)
{
    const QByteArray path = (docs + QStringLiteral("users/%1/prove/sonda").arg(u.uid)).toUtf8();
    // Keeps the sockets open until the function returns; destroying them earlier would free the
    // places before the probe is timed.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 128; ++i) {
        // A head that announces a body which never comes.
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, backend->port());
        s->waitForConnected(5000);
        s->write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + u.token.toUtf8() +
                 "\r\nContent-Type: application/json\r\nContent-Length: 1000\r\nExpect: 100-continue\r\n\r\n");
        // The Expect header asks for an interim 100 reply before the body, so waiting for bytes
        // here lets the server take this head before the next connection opens.
        s->waitForReadyRead(5000);
        held.push_back(std::move(s));
    }
    QElapsedTimer t;
    t.start();
    auto probe = call("GET", QString::fromUtf8(path), {}, u.token);
    const double ms = timed(*probe, t);
    out << "probe beside 128 holding connections: " << probe->status() << " in " << ms << " ms\n";
}

void signUpFlood(const User& third)
{
    Calls flood;
    for (int i = 0; i < 240; ++i)
        flood.push_back(call("POST", signUpPath,
                             R"({"email":"inondo)" + QByteArray::number(i) +
                                 R"(@esempio.it","password":"segreta-1","returnSecureToken":true})",
                             {}, QHostAddress(i % 2 ? "127.0.0.2" : "127.0.0.3")));
    // Three finished sign-ups show that the flood is being worked on before the sign-in's clock
    // starts.
    runUntil([&] { return std::count_if(flood.cbegin(), flood.cend(), [](const auto& c) { return c->done(); }) >= 3; });
    QElapsedTimer t;
    t.start();
    auto mine = call("POST", QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=x"),
                     R"({"email":")" + third.email + R"(","password":"segreta-1","returnSecureToken":true})", {},
                     QHostAddress("127.0.0.4"));
    const double ms = timed(*mine, t);
    out << "sign-in beside 240 sign-ups from two addresses: " << mine->status() << " in " << ms << " ms\n";
    // Drains the flood, so that its remaining work does not weigh on the next phase's timings.
    runUntil([&] { return allDone(flood); });
}

void largeCommits(const User& heavy, const User& other)
{
    const QByteArray commit = commitOf(heavy, QStringLiteral("pesanti"), 0, 200, 8000);
    const QString commitPath = docs.chopped(1) + QStringLiteral(":commit");
    Calls commits;
    for (int c = 0; c < 16; ++c)
        commits.push_back(call("POST", commitPath, commit, heavy.token));
    // Counts commits started, the first 16 included. The loop ends after 60 small writes or once
    // 96 commits have been started, so each small write begins while there are still commits left
    // to send.
    int sent = 16;
    std::vector<double> times;
    for (int i = 0; i < 60 && sent < 96; ++i) {
        QElapsedTimer t;
        t.start();
        auto write = call("PATCH", docs + QStringLiteral("users/%1/mie/d%2").arg(other.uid).arg(i),
                          R"({"fields":{"n":{"integerValue":"1"}}})", other.token);
        // The predicate also does the feeding: on each round it replaces every finished commit
        // with a new one, which keeps 16 in flight until 96 are sent. It reports only on the small
        // write.
        runUntil([&] {
            for (auto& c : commits) {
                if (c->done() && sent < 96) {
                    c = call("POST", commitPath, commit, heavy.token);
                    ++sent;
                }
            }
            return write->done();
        });
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    runUntil([&] { return allDone(commits); });
    out << times.size() << " small writes beside 96 commits of " << commit.size() / 1e6 << " MB: p99 "
        << percentile(times, 0.99) << " ms, slowest " << percentile(times, 1) << " ms\n";
}

void orderedQueries(const User& heavy, const User& other)
{
    const QString commitPath = docs.chopped(1) + QStringLiteral(":commit");
    // 200 commits of 500 documents, each awaited before the next, so the whole collection has been
    // sent before any query starts.
    for (int from = 0; from < 100000; from += 500) {
        auto c = call("POST", commitPath, commitOf(heavy, QStringLiteral("grande"), from, 500, 600), heavy.token);
        runUntil([&] { return c->done(); });
    }
    const QString otherDoc = docs + QStringLiteral("users/%1/prove/mio").arg(other.uid);
    auto w = call("PATCH", otherDoc, R"({"fields":{"x":{"integerValue":"1"}}})", other.token);
    runUntil([&] { return w->done(); });
    const QByteArray query = R"({"structuredQuery":{"from":[{"collectionId":"grande"}],"orderBy":[{"field":)"
                             R"({"fieldPath":"peso"},"direction":"DESCENDING"}],"limit":20}})";
    Calls queries;
    for (int i = 0; i < 16; ++i)
        queries.push_back(call("POST", docs + QStringLiteral("users/%1:runQuery").arg(heavy.uid), query, heavy.token));
    std::vector<double> reads;
    // Reads follow one another for as long as any query is pending. The event loop that timed()
    // runs also carries the queries forward, so both progress together on this one thread.
    while (!allDone(queries)) {
        QElapsedTimer t;
        t.start();
        auto read = call("GET", otherDoc, {}, other.token);
        reads.push_back(timed(*read, t));
    }
    // VmHWM is the highest resident size since the server process began, so this figure also takes
    // in the phases that ran before.
    out << "16 ordered queries on 100,000 documents: the other user's slowest of " << reads.size() << " reads "
        << percentile(reads, 1) << " ms; server peak " << backend->serverMemoryKb("VmHWM:") / 1024 << " MB\n";
}

void unreadAnswers(const User& u)
{
    // 16 documents of 900,000 characters each, about 14.4 MB together, which is what each query
    // below selects.
    for (int i = 0; i < 16; ++i) {
        auto c = call("PATCH", docs + QStringLiteral("users/%1/grandi/%2").arg(u.uid).arg(i),
                      R"({"fields":{"testo":{"stringValue":")" + QByteArray(900 * 1000, char('a' + i)) + R"("}}})",
                      u.token);
        runUntil([&] { return c->done(); });
    }
    // RssAnon counts anonymous resident memory only, leaving out pages mapped from files.
    const auto ownKb = [] { return backend->serverMemoryKb("RssAnon:"); };
    const qint64 before = ownKb();
    qint64 peak = before;
    std::vector<std::unique_ptr<QTcpSocket>> readers;
    for (int i = 0; i < 50; ++i) {
        // The limits run from 17 to 66, all above the 16 documents stored, so every query selects
        // the whole collection while no two request bodies are equal.
        const QByteArray body = R"({"structuredQuery":{"from":[{"collectionId":"grandi"}],"limit":)" +
                                QByteArray::number(17 + i) + "}}";
        auto s = std::make_unique<QTcpSocket>();
        // Without this cap the socket would pull the answer into its own unbounded buffer whenever
        // the event loop ran, and the answer would no longer count as unread.
        s->setReadBufferSize(1);
        s->connectToHost(QHostAddress::LocalHost, backend->port());
        s->waitForConnected(5000);
        s->write("POST " + (docs + QStringLiteral("users/%1:runQuery").arg(u.uid)).toUtf8() +
                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + u.token.toUtf8() +
                 "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n\r\n" + body);
        s->waitForBytesWritten(5000);
        readers.push_back(std::move(s));
    }
    QElapsedTimer t;
    t.start();
    // The answers are made, refused or given up within a few seconds.
    while (t.elapsed() < 8000) {
        // Sampled throughout, since memory released before the end would not show in a single
        // final reading. Starting from `before` keeps the growth from going below zero.
        peak = std::max(peak, ownKb());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    out << "50 distinct unread answers of about 14 MB: server's own memory grew " << (peak - before) / 1024
        << " MB at its peak\n";
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    LocalBackendProcess process;
    // An empty result from start() means failure, and qFatal ends the program before any phase can
    // use the backend.
    if (process.start().isEmpty())
        qFatal("%s", qPrintable(process.errorText()));
    backend = &process;
    // The first account carries the heavy load and the second is the one measured beside it; both
    // must exist before the phases, which reuse their tokens and, for the sign-in, the second
    // one's email.
    const User a = signUp("turni.a@esempio.it");
    const User b = signUp("turni.b@esempio.it");
    holders(a);
    signUpFlood(b);
    largeCommits(a, b);
    unreadAnswers(a);
    // Run after unreadAnswers, whose memory baseline is therefore taken before the 100,000
    // documents are loaded.
    orderedQueries(a, b);
    process.stop();
    return 0;
}
