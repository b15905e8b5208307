#include "backend_http.h"
#include "support/local_backend_process.h"
#include "support/raw_http_call.h"

#include "core/json.h"

#include <QHostAddress>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// One user's heavy work (queries that read a whole large collection, a flood of
// sign-ups) is done beside everyone else's, not before it: another user's read
// or sign-in is answered at once, and the server's memory stays bounded.
class TestLocalBackendFairness : public QObject
{
    Q_OBJECT
private:
    static constexpr int bigCollection = 100000;
    static constexpr int heavyQueries = 16;
    // Under AddressSanitizer the server holds the sanitizer's own memory: the
    // memory bound says nothing there, the answers still do.
#ifdef __SANITIZE_ADDRESS__
    static constexpr bool kBoundsHold = false;
#else
    static constexpr bool kBoundsHold = true;
#endif

    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;

    using Pending = RawHttpCall;

    std::unique_ptr<Pending> send(const QByteArray& method, const QString& path, const QByteArray& body,
                                  const QString& idToken, const QHostAddress& from = QHostAddress::LocalHost,
                                  bool close = true) const
    {
        return std::make_unique<Pending>(m_backend.port(), method, path, body, idToken, from, close);
    }

    static bool allDone(const std::vector<std::unique_ptr<Pending>>& all)
    {
        return std::all_of(all.cbegin(), all.cend(), [](const auto& p) { return p->done(); });
    }

    // Whether the whole answer came within `ms`.
    static bool waitDone(const Pending& p, int ms)
    {
        return QTest::qWaitFor([&p] { return p.done(); }, ms);
    }

    static int countDone(const std::vector<std::unique_ptr<Pending>>& all)
    {
        return int(std::count_if(all.cbegin(), all.cend(), [](const auto& p) { return p->done(); }));
    }

    // The i-th small write of `user`, on the connection `write` keeps open (opened the first time).
    void sendSmallWrite(std::unique_ptr<Pending>& write, const TestUser& user, int i) const
    {
        const QByteArray body = Json::write(ValueMap{{"fields", ValueMap{{"n", Typed::integer(i)}}}});
        const QString path = m_http->docs(QStringLiteral("users/%1/mie/d%2").arg(user.uid).arg(i));
        if (write)
            write->sendAgain("PATCH", path, body, user.idToken, false);
        else
            write = send("PATCH", path, body, user.idToken, QHostAddress::LocalHost, false);
    }

    // `bigCollection` documents in users/{uid}/{collection}, 500 a commit, d0, d1, ... with the fields `fieldsOf`
    // gives.
    bool writeBigCollection(const TestUser& user, const QString& collection,
                            const std::function<ValueMap(int)>& fieldsOf) const
    {
        constexpr int perCommit = 500;
        for (int from = 0; from < bigCollection; from += perCommit) {
            ValueList writes;
            for (int i = from; i < from + perCommit; ++i) {
                const QString name = m_http->documentName(
                    QStringLiteral("users/%1/%2/d%3").arg(user.uid, collection).arg(i));
                writes << ValueMap{{"update", ValueMap{{"name", name}, {"fields", fieldsOf(i)}}}};
            }
            const HttpResult r = m_http->json("POST", m_http->docs(QStringLiteral(":commit")),
                                              ValueMap{{"writes", writes}}, user.idToken);
            if (r.status != 200) {
                qWarning().noquote() << r.body.left(300);
                return false;
            }
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
    }

    void orderedQueriesOnALargeCollectionStarveNoOne()
    {
        const TestUser heavy = m_http->newUser();
        const TestUser other = m_http->newUser();
        // `peso` is no field of the index: ordering by it reads the whole collection.
        QVERIFY(writeBigCollection(heavy, QStringLiteral("grande"), [](int i) {
            return ValueMap{{"n", Typed::integer(i)},
                            {"peso", Typed::integer((qint64(i) * 7919) % bigCollection)},
                            {"testo", Typed::str(QString(600, u'x'))}};
        }));
        const QString otherDoc = QStringLiteral("users/%1/prove/mio").arg(other.uid);
        QCOMPARE(m_http->patchDoc(otherDoc, ValueMap{{"x", Typed::integer(1)}}, other.idToken).status, 200);

        const QByteArray query =
            "{\"structuredQuery\":{\"from\":[{\"collectionId\":\"grande\"}],\"orderBy\":[{\"field\":"
            "{\"fieldPath\":\"peso\"},\"direction\":\"DESCENDING\"}],\"limit\":20}}";
        const QString queryPath = m_http->docs(QStringLiteral("users/%1:runQuery").arg(heavy.uid));
        std::vector<std::unique_ptr<Pending>> queries;
        for (int i = 0; i < heavyQueries; ++i)
            queries.push_back(send("POST", queryPath, query, heavy.idToken));
        // The other user reads, one read after the other, for as long as the queries run:
        // its reads are answered between the queries, not after them all.
        int reads = 0;
        int readsBeforeLastQuery = 0;
        while (!allDone(queries) && reads < 400) {
            auto read = send("GET", m_http->docs(otherDoc), {}, other.idToken);
            QVERIFY(waitDone(*read, 30000));
            QCOMPARE(read->status(), 200);
            ++reads;
            if (!allDone(queries))
                ++readsBeforeLastQuery;
        }
        QVERIFY(QTest::qWaitFor([&] { return allDone(queries); }, 120000));
        const qint64 peakMb = m_backend.serverMemoryKb("VmHWM:") / 1024;
        qInfo().noquote() << QStringLiteral("%1 ordered queries on %2 documents: %3 of the other user's reads answered "
                                            "while they ran, server peak %4 MB")
                                 .arg(heavyQueries)
                                 .arg(bigCollection)
                                 .arg(readsBeforeLastQuery)
                                 .arg(peakMb);
        for (const auto& q : queries) {
            QCOMPARE(q->status(), 200);
            const ValueList rows = Json::parse(q->body()).toList();
            QCOMPARE(rows.size(), 20);
            // The heaviest first: the page asked for, not the first documents read.
            const ValueMap first = rows.first().toMap().value(u"document").toMap().value(u"fields").toMap();
            QCOMPARE(first.value(u"peso").toMap().value(u"integerValue").toString(),
                     QString::number(bigCollection - 1));
        }
        QVERIFY2(readsBeforeLastQuery >= 3, qPrintable(QString::number(readsBeforeLastQuery)));
        QVERIFY2(!kBoundsHold || peakMb < 500, qPrintable(QString::number(peakMb)));
    }

    void aSignUpFloodFromTwoAddressesLeavesOthersServed()
    {
        const TestUser third = m_http->newUser();
        const QString signUp = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signUp?key=x");
        const QString signIn = QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=x");
        std::vector<std::unique_ptr<Pending>> flood;
        for (int i = 0; i < 240; ++i) {
            // A different address each time: an e-mail is the caller's to choose.
            const QByteArray body = "{\"email\":\"inondo" + QByteArray::number(i) +
                                    "@esempio.it\",\"password\":\"segreta-1\",\"returnSecureToken\":true}";
            flood.push_back(send("POST", signUp, body, {}, QHostAddress(i % 2 ? "127.0.0.2" : "127.0.0.3")));
        }
        // Once the flood is queued: its first answers are out.
        QVERIFY(QTest::qWaitFor([&] { return countDone(flood) >= 3; }, 30000));
        const QByteArray body = "{\"email\":\"" + third.email.toUtf8() + "\",\"password\":\"" +
                                third.password.toUtf8() + "\",\"returnSecureToken\":true}";
        auto mine = send("POST", signIn, body, {}, QHostAddress("127.0.0.4"));
        QVERIFY(waitDone(*mine, 30000));
        // Taken in its own turn, not behind the queued flood: some of it is still waiting.
        const int floodDone = countDone(flood);
        qInfo().noquote() << QStringLiteral(
                                 "sign-in beside a flood of 240 sign-ups: %1 of the flood answered before it")
                                 .arg(floodDone);
        QCOMPARE(mine->status(), 200);
        QVERIFY2(floodDone < int(flood.size()), qPrintable(QString::number(floodDone)));
        QVERIFY(QTest::qWaitFor([&] { return allDone(flood); }, 120000));
        for (const auto& p : flood)
            QVERIFY2(p->status() == 200 || p->status() == 429, p->received().left(200).constData());
    }

    void anotherAccountsLargeCommitsLeaveWritesQuick()
    {
        const TestUser heavy = m_http->newUser();
        const TestUser other = m_http->newUser();
        // About 1.6 MB a commit.
        ValueList writes;
        for (int i = 0; i < 200; ++i) {
            const QString name = m_http->documentName(QStringLiteral("users/%1/pesanti/p%2").arg(heavy.uid).arg(i));
            writes << ValueMap{
                {"update", ValueMap{{"name", name}, {"fields", ValueMap{{"testo", Typed::str(QString(8000, u'y'))}}}}}};
        }
        const QByteArray commit = Json::write(ValueMap{{"writes", writes}});
        QVERIFY(commit.size() > 1600 * 1000);
        const QString commitPath = m_http->docs(QStringLiteral(":commit"));
        constexpr int committers = 16;
        constexpr int commitsEach = 6;
        std::vector<std::unique_ptr<Pending>> commits;
        std::vector<int> sent(committers, 1);
        for (int c = 0; c < committers; ++c)
            commits.push_back(send("POST", commitPath, commit, heavy.idToken));
        // Each committer sends its next commit as soon as the last is answered.
        const auto keepCommitting = [&] {
            for (int c = 0; c < committers; ++c) {
                if (commits[c]->done() && sent[c] < commitsEach) {
                    QCOMPARE(commits[c]->status(), 200);
                    commits[c] = send("POST", commitPath, commit, heavy.idToken);
                    ++sent[c];
                }
            }
        };
        // The commits answered so far.
        const auto committed = [&] {
            int n = 0;
            for (int c = 0; c < committers; ++c)
                n += sent[c] - (commits[c]->done() ? 0 : 1);
            return n;
        };
        // The other user writes on one connection kept open, as the application does. Its
        // writes take turns with the other account's commits: each waits for the commit
        // being made and a few whose answers were on their way, never for all those queued.
        int smallWrites = 0;
        int mostCommitsMeanwhile = 0;
        std::unique_ptr<Pending> write;
        for (int i = 0; i < 60 && !(allDone(commits) && sent == std::vector<int>(committers, commitsEach)); ++i) {
            const int before = committed();
            sendSmallWrite(write, other, i);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    keepCommitting();
                    return write->done();
                },
                30000));
            QCOMPARE(write->status(), 200);
            mostCommitsMeanwhile = std::max(mostCommitsMeanwhile, committed() - before);
            if (before < committers * commitsEach)
                ++smallWrites;
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                keepCommitting();
                return allDone(commits) && sent == std::vector<int>(committers, commitsEach);
            },
            120000));
        qInfo().noquote() << QStringLiteral(
                                 "%1 writes beside %2 commits of %3 MB: at most %4 commits answered during one")
                                 .arg(smallWrites)
                                 .arg(committers * commitsEach)
                                 .arg(commit.size() / 1e6, 0, 'f', 2)
                                 .arg(mostCommitsMeanwhile);
        QVERIFY(smallWrites >= 10);
        // In the order they came, a write would wait for every commit queued before it.
        QVERIFY2(mostCommitsMeanwhile < committers / 2, qPrintable(QString::number(mostCommitsMeanwhile)));
    }

    void deletingALargeAccountLeavesWritesQuick()
    {
        const TestUser heavy = m_http->newUser();
        const TestUser other = m_http->newUser();
        QVERIFY(writeBigCollection(heavy, QStringLiteral("tante"), [](int i) {
            return ValueMap{{"n", Typed::integer(i)}, {"testo", Typed::str(QString(200, u'x'))}};
        }));
        const QString removed = QStringLiteral("users/%1 removed: %2 documents").arg(heavy.uid).arg(bigCollection);
        const auto deletionOver = [&](const Pending& deletion) {
            return deletion.done() && m_backend.serverLog().contains(removed);
        };
        auto deletion = send("POST", m_http->functionPath(QStringLiteral("deleteMyAccount")), "{\"data\":{}}",
                             heavy.idToken);
        // The other user writes on one connection kept open for as long as the deletion runs.
        // Writes answered after the call came back and before its documents were all gone
        // are writes that ran between the deletion's batches: one whole removal has none.
        int writes = 0;
        int between = 0;
        std::unique_ptr<Pending> write;
        for (int i = 0; i < 400 && !deletionOver(*deletion); ++i) {
            sendSmallWrite(write, other, i);
            QVERIFY(waitDone(*write, 30000));
            QCOMPARE(write->status(), 200);
            ++writes;
            if (deletion->done() && !m_backend.serverLog().contains(removed))
                ++between;
        }
        QVERIFY(QTest::qWaitFor([&] { return deletionOver(*deletion); }, 120000));
        QCOMPARE(deletion->status(), 200);
        // Nothing of the account is left to anyone: its token is refused, its documents are gone.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/tante/d7").arg(heavy.uid), heavy.idToken).status, 401);
        qInfo().noquote() << QStringLiteral(
                                 "%1 writes beside the deletion of %2 documents, %3 of them between its batches")
                                 .arg(writes)
                                 .arg(bigCollection)
                                 .arg(between);
        QVERIFY2(between >= 3, qPrintable(QString::number(between)));
    }

    void cleanupTestCase()
    {
        m_backend.stop();
    }
};

QTEST_GUILESS_MAIN(TestLocalBackendFairness)
#include "test_localbackend_fairness.moc"
