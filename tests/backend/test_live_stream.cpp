/*
 * Drives live streams against a real backend fixture and checks how often they reload, in what
 * order, and to whom results go. Each test opens a stream whose loader is load(), which numbers
 * its runs and queries the test's collection, and the stream's listeners append to shared lists.
 * Writes go through the backend, which may start a reload, and the test then compares run numbers
 * and row counts. A gate can hold a load before or after its query, so that writes land at a
 * chosen moment. Counts expected to stay put are checked after waitIdle(), so that an unwanted
 * reload has had its chance to show.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/rest_backend.h"
#include "backend/rest_shared.h"
#include "backend/rest_stream.h"
#include "core/errors.h"

#include <QCoroSignal>
#include <QTest>

// Holds loader runs until opened.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool closed = false;
    void open()
    {
        // Cleared before the signal, because a resumed load can finish and let the next one start,
        // and that one would stop at a gate still marked closed.
        closed = false;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// The run number ties a result to the load that made it. A test that adds one document between
// loads can then expect, say, run 3 to carry 2 rows.
struct Load
{
    int run = 0;
    qsizetype rows = 0;
};

class TestLiveStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip the test functions, so none of them runs without a
        // backend.
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    // Runs before each test function. The collection lies under the user just signed up, and the
    // counters start from zero, so the tests can compare absolute run and row counts.
    void init()
    {
        f.reset();
        coll = QStringLiteral("users/") + f.signUp() + QStringLiteral("/documenti");
        runs = 0;
        running = 0;
        mostRunning = 0;
        failFrom = 0;
        gateAfterQuery = false;
        // The keys are raw addresses, which a later stream may reuse; a stale entry would keep
        // that stream's first value from being recorded.
        first.clear();
        gate.closed = false;
        values.clear();
        errors.clear();
    }
    void cleanupTestCase() { f.stop(); }

    void firstValueThenOneLoadPerWrite()
    {
        auto s = stream();
        QTRY_COMPARE(values.size(), 1);
        QCOMPARE(values[0].rows, 0);
        write();
        QTRY_COMPARE(values.size(), 2);
        QCOMPARE(values[1].rows, 1);
        // Reads and queries raise nothing.
        TestWait::waitFor(RestBackend::instance().db().query(coll));
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 2);
    }

    void threeWritesDuringAReloadCauseThreeMoreLoadsInOrder()
    {
        auto s = stream();
        QTRY_COMPARE(values.size(), 1);
        gate.closed = true;
        write();
        QCOMPARE(runs, 2); // the reload started and waits at the gate
        write();
        write();
        write();
        QCOMPARE(runs, 2);
        gate.open();
        QTRY_COMPARE(values.size(), 5);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 5);
        // The queued reloads ran one after another, never side by side.
        QCOMPARE(mostRunning, 1);
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(values[i].run, i + 1);
        // Only the last count is checked: run 2 waited before its query, so it already sees all
        // four documents, as do the runs after it.
        QCOMPARE(values.last().rows, 4);
    }

    // Started at once, the load runs in the call, and the turn that would have started it adds none.
    void startNowLoadsOnceAtOnce()
    {
        auto s = stream();
        s->startNow();
        // No event loop turn is needed, since load() raises the counter before its first
        // suspension.
        QCOMPARE(runs, 1);
        QTRY_COMPARE(values.size(), 1);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 1);
        write();
        QTRY_COMPARE(values.size(), 2);
        QCOMPARE(runs, 2);
    }

    void writeDuringTheFirstLoadCausesNoReload()
    {
        gate.closed = true;
        auto s = stream();
        // Waits until the load stands at the gate, so that the write falls during the first load
        // and not before it.
        QTRY_COMPARE(runs, 1);
        write();
        gate.open();
        QTRY_COMPARE(values.size(), 1);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 1);
        // From the first value on, writes are seen.
        write();
        QTRY_COMPARE(values.size(), 2);
    }

    void failureEndsTheStream()
    {
        // Run 1 succeeds and gives a value; run 2, started by the write, queries another user's
        // collection and is refused.
        failFrom = 2;
        auto s = stream();
        QTRY_COMPARE(values.size(), 1);
        write();
        QTRY_COMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(QStringLiteral("RestFirestoreException(403")), qPrintable(errors[0]));
        QVERIFY(s->isDone());
        write();
        write();
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 2);
        QCOMPARE(values.size(), 1);
    }

    void destroyingTheStreamCancelsIt()
    {
        auto s = stream();
        QTRY_COMPARE(values.size(), 1);
        gate.closed = true;
        write();
        QCOMPARE(runs, 2);
        // Run 2 is still waiting at the gate. Opening it afterwards must not deliver a value, and
        // the next write must not start run 3.
        s.reset();
        gate.open();
        write();
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 2);
        QCOMPARE(values.size(), 1);
    }

    void listenerMayDropTheStreamWhileItIsCalled()
    {
        std::unique_ptr<LiveStream<Load>> s = stream();
        // Both this listener and the one set by stream() append to the list, so the expected
        // single value also shows that this one takes the other's place. The reset comes last,
        // because destroying the stream may take the closure and the value with it.
        s->onValue(this, [&s, this](const Load& v) {
            values << v;
            s.reset();
        });
        QTRY_COMPARE(values.size(), 1);
        write();
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 1);
    }

    void goneContextGetsNothing()
    {
        auto context = std::make_unique<QObject>();
        auto s = restStream({coll}, [this]() { return load(); });
        s->onValue(context.get(), [this](const Load& v) { values << v; });
        // The context goes before the event loop has turned. The load still runs once, but its
        // result has no listener to reach.
        context.reset();
        QTRY_COMPARE(runs, 1);
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(values.isEmpty());
    }

    // What a write touches, by the paths a list reads.
    void touches_data()
    {
        // The rows pin down the matching. A read path with an odd number of segments names a
        // collection and covers documents at any depth below it; one with an even number names a
        // document and covers just that. An asterisk stands for one whole segment.
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<bool>("touched");
        const QStringList fatture{QStringLiteral("users/u1/fatture")};
        QTest::newRow("a document of the collection") << fatture << QStringList{"users/u1/fatture/f1"} << true;
        QTest::newRow("a subcollection's document") << fatture << QStringList{"users/u1/fatture/f1/righe/r1"} << true;
        QTest::newRow("another collection") << fatture << QStringList{"users/u1/incassi/i1"} << false;
        // The read path is a plain string prefix of the written one, so matching has to stop at
        // segment borders.
        QTest::newRow("a longer name") << fatture << QStringList{"users/u1/fatture_emesse/e1"} << false;
        QTest::newRow("another user's") << fatture << QStringList{"users/u2/fatture/f1"} << false;
        QTest::newRow("the parent document") << fatture << QStringList{"users/u1"} << false;
        QTest::newRow("one of several") << fatture << QStringList{"users/u1/meta/m", "users/u1/fatture/f1"} << true;
        QTest::newRow("nothing named: everything") << fatture << QStringList{} << true;
        QTest::newRow("any user") << QStringList{"users/*/fatture"} << QStringList{"users/u9/fatture/f1"} << true;
        QTest::newRow("any user, other collection")
            << QStringList{"users/*/fatture"} << QStringList{"users/u9/f24/x"} << false;
        QTest::newRow("a document itself") << QStringList{"users/*"} << QStringList{"users/u1"} << true;
        QTest::newRow("not what is under a document")
            << QStringList{"users/*"} << QStringList{"users/u1/fatture/f1"} << false;
        QTest::newRow("a top-level document")
            << QStringList{"app_config/ondara_sync"} << QStringList{"app_config/ondara_sync"} << true;
        QTest::newRow("its sibling") << QStringList{"app_config/ondara_sync"} << QStringList{"app_config/altro"}
                                     << false;
        QTest::newRow("the second of two") << QStringList{"users/u1/fatture", "users/u1/fatture_emesse"}
                                           << QStringList{"users/u1/fatture_emesse/e1"} << true;
        QTest::newRow("reads nothing") << QStringList{} << QStringList{"users/u1/fatture/f1"} << false;
    }
    void touches()
    {
        QFETCH(QStringList, reads);
        QFETCH(QStringList, written);
        QFETCH(bool, touched);
        QCOMPARE(RestBackend::touches(reads, written), touched);
    }

    // A list follows the collection it reads: a write elsewhere loads nothing again.
    void writeElsewhereCausesNoReload()
    {
        auto s = stream();
        QTRY_COMPARE(values.size(), 1);
        // Keeps the first two segments: users/abc/documenti gives users/abc, and the sibling
        // collection is users/abc/altrove. The second write goes to the parent document itself.
        const QString altrove = coll.section(u'/', 0, 1) + QStringLiteral("/altrove");
        TestWait::waitFor(RestBackend::instance().db().addDoc(altrove, ValueMap{{"n", 1}}));
        TestWait::waitFor(RestBackend::instance().db().setDoc(coll.section(u'/', 0, 1), ValueMap{{"n", 1}}));
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 1);
        write();
        QTRY_COMPARE(values.size(), 2);
        // A change that names nothing reaches every list.
        RestBackend::instance().notifyChanged();
        QTRY_COMPARE(values.size(), 3);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 3);
    }

    // Lists that read the same data by one key load it once, and hold it while one of them is alive.
    void sharedListsLoadOnce()
    {
        gate.closed = true;
        auto a = sharedStream();
        QTRY_COMPARE(runs, 1);
        // Taken while run 1 waits ahead of its query, so that query is counted as the one extra
        // request below.
        const int queries = f.proxy->count(":runQuery");
        // A later turn, the first load still in flight: it joins it.
        auto b = sharedStream();
        // Gives the second stream a turn to start while the first load is still held; otherwise it
        // might ask only after the answer.
        QCoreApplication::processEvents();
        gate.open();
        QTRY_COMPARE(values.size(), 2);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 1);
        QCOMPARE(f.proxy->count(":runQuery"), queries + 1);
        // Opened after: answered from what they hold.
        auto c = sharedStream();
        QTRY_COMPARE(values.size(), 3);
        QCOMPARE(runs, 1);
        // One reload for all three after a write, one request.
        write();
        QTRY_COMPARE(values.size(), 6);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 2);
        QCOMPARE(f.proxy->count(":runQuery"), queries + 2);
        // Values 0 to 2 are the first answers to the three streams, and 3 to 5 come from the
        // reload.
        for (int i = 3; i < 6; ++i)
            QCOMPARE(values[i].rows, 1);
        // Nobody left: nothing is held.
        a.reset();
        b.reset();
        c.reset();
        auto d = sharedStream();
        QTRY_COMPARE(values.size(), 7);
        QCOMPARE(runs, 3);
    }

    // A write takes the held result out at once, and a load it overtook serves no one who came after it.
    void sharedResultIsNeverServedAfterAWrite()
    {
        auto a = sharedStream();
        QTRY_COMPARE(values.size(), 1);
        // From here a load stops after its query, with its rows already read but not yet handed
        // out.
        gateAfterQuery = true;
        write();
        // Opened in the same turn as the write: it waits for the reload the write started.
        auto b = sharedStream();
        // The load closes the gate itself once its query is back, so a closed gate means that the
        // rows have been read.
        QTRY_VERIFY(gate.closed);
        gate.open();
        QTRY_COMPARE(values.size(), 3);
        QCOMPARE(values[1].rows, 1);
        QCOMPARE(values[2].rows, 1);
        QCOMPARE(runs, 2);

        // The next reload has read the store and waits; a write lands before it answers.
        write();
        QTRY_VERIFY(gate.closed);
        QCOMPARE(runs, 3);
        write();
        auto c = sharedStream();
        // Run 3 holds two rows, read before the last write, so the new stream needs run 4. That
        // one finds the gate closed and waits before its query.
        QTRY_COMPARE(runs, 4);
        // Without this, run 4 would close the gate again after its query and wait for a second
        // opening.
        gateAfterQuery = false;
        gate.open();
        // Three values so far, two from run 3 for the older streams, and three from run 4 for all
        // of them.
        QTRY_COMPARE(values.size(), 8);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(runs, 4);
        QCOMPARE(firstRowsOf(c.get()), 3);
        // Each answer is what its own read found: the overtaken one went only to those who asked before the write.
        for (const Load& v : values)
            QCOMPARE(v.rows, qsizetype(v.run - 1));
    }

    void onceGivesOneValue()
    {
        auto s = LiveStream<QList<ValueMap>>::once({});
        int got = 0;
        // Adding 100 for a list with rows keeps a wrong answer from passing as the one empty value
        // expected.
        s->onValue(this, [&got](const QList<ValueMap>& rows) { got += rows.isEmpty() ? 1 : 100; });
        QTRY_COMPARE(got, 1);
        write();
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(got, 1);
        QVERIFY(s->isDone());
    }

private:
    QCoro::Task<Load> load()
    {
        // Kept in a local, because other loads may raise the counter while this one is suspended.
        const int run = ++runs;
        ++running;
        mostRunning = std::max(mostRunning, running);
        if (gate.closed)
            co_await qCoro(&gate, &Gate::opened);
        // Another user's list: the backend refuses it.
        const QString target = failFrom && run >= failFrom ? QStringLiteral("users/altro/documenti") : coll;
        const QList<ValueMap> rows = co_await RestBackend::instance().db().query(target);
        if (gateAfterQuery) {
            gate.closed = true;
            co_await qCoro(&gate, &Gate::opened);
        }
        // Not reached when the query throws; the error listener set in stream() lowers the count
        // in that case.
        --running;
        co_return Load{run, rows.size()};
    }

    std::unique_ptr<LiveStream<Load>> stream()
    {
        auto s = restStream({coll}, [this]() { return load(); });
        s->onValue(this, [this](const Load& v) { values << v; });
        s->onError(this, [this](std::exception_ptr e) {
            --running;
            errors << errorText(e);
        });
        return s;
    }

    std::unique_ptr<LiveStream<Load>> sharedStream()
    {
        std::function<QCoro::Task<Load>()> loader = [this]() { return load(); };
        // Streams on the same collection get the same key, and through it share one load and its
        // result.
        auto s = restStream<Load>({coll}, RestShared::loader<Load>(QStringLiteral("prova ") + coll, {coll}, loader));
        // The owning pointer is moved out on return, but the stream's address stays the same, so
        // it can serve as a key in the listener.
        LiveStream<Load>* p = s.get();
        s->onValue(this, [this, p](const Load& v) {
            values << v;
            if (!first.contains(p))
                first.insert(p, v.rows);
        });
        return s;
    }
    // Gives -1 for a stream that has had no value, which keeps it apart from a first value with
    // zero rows.
    qsizetype firstRowsOf(LiveStream<Load>* s) const { return first.value(s, -1); }

    // Returns once the document has been added, so each call raises the row count by one; the
    // field's content plays no part in the checks.
    void write() { TestWait::waitFor(RestBackend::instance().db().addDoc(coll, ValueMap{{"n", runs}})); }

    BackendFixture f;
    QString coll;
    Gate gate;
    int runs = 0;
    int running = 0;
    int mostRunning = 0;
    // First run number to be refused; 0 means that no run is.
    int failFrom = 0;
    bool gateAfterQuery = false;
    QHash<LiveStream<Load>*, qsizetype> first;
    QList<Load> values;
    QStringList errors;
};

// Supplies a main with a core application, whose event loop the streams need, and no GUI.
QTEST_GUILESS_MAIN(TestLiveStream)
#include "test_live_stream.moc"
