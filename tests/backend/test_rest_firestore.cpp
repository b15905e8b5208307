/*
 * Exercises the Firestore client over HTTP against a local backend, with a recording proxy in
 * between, so a test can check both what was sent and what a later read gives back. Most tests
 * write through db(), read the same path again, and then inspect f.proxy for the number, target or
 * body of the requests. The change signal feeds two members, changes and written, which show what
 * was announced and how often. Paths hang off base, which depends on the user signed up in init(),
 * so data from one test is not under the next one's paths. Client calls are coroutine tasks, and
 * run() turns the event loop until one has finished.
 */
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/firestore_codec.h"
#include "backend/firestore_path.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_http.h"
#include "core/errors.h"
#include "core/json.h"
#include "platform/clock.h"

#include <QTest>
#include <vector>
#include <cmath>
#include <limits>

namespace {

// Fetches the client from the singleton on each call, so the tests hold no handle from before a
// fixture reset.
RestFirestore db()
{
    return RestBackend::instance().db();
}

// Waits for the task and hands back its result. An exception thrown in the task comes out of this
// call, which the try blocks further down rely on. The parameter is an rvalue, so a task kept in a
// variable has to be moved in and is used up by it.
template <typename T> T run(QCoro::Task<T>&& task)
{
    return TestWait::waitFor(std::move(task));
}
// Overload for tasks without a result. Being no template, it is preferred over the one above when
// both match.
void run(QCoro::Task<>&& task)
{
    TestWait::waitFor(std::move(task));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test and around each row of a _data slot. A slot named like a test plus _data supplies that
// test's rows.
class TestRestFirestore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // QFAIL returns from this slot, and Qt Test then runs none of the tests, so they need no
        // check that the fixture is up.
        if (!f.start(LocalBackendProcess::demoSeedFile()))
            QFAIL(qPrintable(f.error));
        // Connected once for the whole run. Connecting in init() instead would add a handler per
        // test, and each announcement would be counted several times.
        connect(&RestBackend::instance(), &RestBackend::changes, this, [this](const QStringList& paths) {
            ++changes;
            written = paths;
        });
    }
    void init()
    {
        // The order matters: base needs the new uid, and the log and counters are cleared last so
        // that nothing sent or announced by the reset and the sign-up counts towards the test.
        // Tests that expect an empty request log depend on this.
        f.reset();
        uid = f.signUp();
        base = QStringLiteral("users/") + uid;
        f.proxy->requests.clear();
        changes = 0;
        written.clear();
    }
    void cleanup()
    {
        // Runs after each test and data row, so a leak reported by the fixture fails the test that
        // has just run, with the entries joined into its message.
        const QStringList leaks = f.leakedSecrets({QStringLiteral("segreta-1")});
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));
    }
    void cleanupTestCase() { f.stop(); }

    void missingDocumentIsAbsentAndEmptyDocumentIsEmpty()
    {
        // getDoc() gives an optional: no value for a document that does not exist, an engaged but
        // empty map for one that exists without fields.
        QVERIFY(!run(db().getDoc(base + QStringLiteral("/meta/nessuno"))));
        // The false asks for a replacing write. A merge of an empty map sends nothing, so with the
        // default no document would be created here.
        run(db().setDoc(base + QStringLiteral("/meta/vuoto"), ValueMap(), false));
        const auto empty = run(db().getDoc(base + QStringLiteral("/meta/vuoto")));
        QVERIFY(empty);
        QVERIFY(empty->isEmpty());
        // The write is the one change; the reads around it announce nothing.
        QCOMPARE(changes, 1);
    }

    void everyRequestCarriesTheBearerToken()
    {
        run(db().getDoc(base));
        const RecordingProxy::Request r = f.proxy->last("/documents/users/");
        // The expected token is asked for after the request went out, so the comparison holds as
        // long as the client still hands out the token it sent.
        QCOMPARE(r.headers.value("authorization"),
                 "Bearer " + run(RestBackend::instance().auth().getIdToken())->toLatin1());
        QCOMPARE(r.headers.value("content-type"), QByteArray("application/json"));
    }

    // setDoc() merges unless told otherwise, and the merge is shallow: a named field that holds a
    // map is replaced as a whole. Here {x: 1, y: 2} becomes {z: 3}, not {x, y, z}, while nome and
    // anno stay, which leaves three fields.
    void mergeReplacesOnlyTheNamedTopLevelFields()
    {
        const QString path = base + QStringLiteral("/meta/profilo");
        run(db().setDoc(path, ValueMap{{"nome", "Anna"}, {"profilo", ValueMap{{"x", 1}, {"y", 2}}}, {"anno", 2025}}));
        run(db().setDoc(path, ValueMap{{"profilo", ValueMap{{"z", 3}}}}));
        // The match starts at the question mark and runs to the end of the target, so it also
        // shows that profilo is the single entry in the mask.
        QVERIFY(f.proxy->last("/meta/profilo?").target.endsWith("?updateMask.fieldPaths=profilo"));
        const ValueMap doc = *run(db().getDoc(path));
        QCOMPARE(doc.value(u"nome"), Value("Anna"));
        QCOMPARE(doc.value(u"anno"), Value(2025));
        QCOMPARE(doc.value(u"profilo"), Value(ValueMap{{"z", 3}}));
        QCOMPARE(doc.size(), 3);
        // A null is stored as a null, not removed.
        run(db().setDoc(path, ValueMap{{"nome", Value()}}));
        // contains() and isNull() are both needed, because reading an absent key could look the
        // same as reading a stored null.
        const ValueMap after = *run(db().getDoc(path));
        QVERIFY(after.contains(u"nome"));
        QVERIFY(after.value(u"nome").isNull());
        QCOMPARE(changes, 3);
    }

    // The client has to stop this write itself. A patch without a mask replaces the document, as
    // the replace test shows, so sending a merge that names no field would wipe a and b.
    void mergeOfAnEmptyMapWritesNothing()
    {
        const QString path = base + QStringLiteral("/meta/pieno");
        run(db().setDoc(path, ValueMap{{"a", 1}, {"b", "due"}}));
        f.proxy->requests.clear();
        changes = 0;
        run(db().setDoc(path, ValueMap()));
        QVERIFY(f.proxy->requests.isEmpty());
        QCOMPARE(changes, 0);
        QCOMPARE(*run(db().getDoc(path)), (ValueMap{{"a", 1}, {"b", "due"}}));
    }

    void replaceWriteMakesTheDocumentExactlyTheData()
    {
        const QString path = base + QStringLiteral("/meta/logo");
        run(db().setDoc(path, ValueMap{{"a", 1}, {"b", 2}}));
        run(db().setDoc(path, ValueMap{{"c", "tre"}}, false));
        // The missing query string is what makes this a replacement: with no mask, the backend
        // drops the fields that the body does not name, here a and b.
        QVERIFY(!f.proxy->last("/meta/logo").target.contains('?'));
        QCOMPARE(*run(db().getDoc(path)), (ValueMap{{"c", "tre"}}));
    }

    // Firestore's JSON carries integers as decimal strings and reals as JSON numbers, so 5 and 5.0
    // stay apart only if the encoder writes the two forms and the decoder keeps the difference.
    void numbersKeepTheirKind()
    {
        const QString path = base + QStringLiteral("/meta/numeri");
        // The large value is 2^53 + 1, which a double cannot hold; passing through one on the way
        // would give ...992 instead of ...993.
        run(db().setDoc(path, ValueMap{{"intero", 5}, {"reale", 5.0}, {"grande", qint64(9007199254740993LL)}}));
        const QByteArray body = f.proxy->last("/meta/numeri").body;
        QVERIFY(body.contains("\"intero\":{\"integerValue\":\"5\"}"));
        QVERIFY(body.contains("\"reale\":{\"doubleValue\":5.0}"));
        const ValueMap doc = *run(db().getDoc(path));
        QVERIFY(doc.value(u"intero").isInt());
        QVERIFY(doc.value(u"reale").isDouble());
        QCOMPARE(doc.value(u"grande").toInt(), qint64(9007199254740993LL));
    }

    void timesComeBackToTheMicrosecond()
    {
        const QString path = base + QStringLiteral("/meta/tempi");
        // Nanoseconds beyond the sixth decimal are cut, not rounded: 123456789 comes back as
        // 123456000, where rounding would give 123457000.
        const RestTimestamp precise(1740821400, 123456789);
        const QDateTime local(QDate(2026, 3, 3), QTime(9, 30, 15, 250), Qt::LocalTime);
        run(db().setDoc(path, ValueMap{{"preciso", precise}, {"locale", local}, {"createdAt", RestServerTime()}}));
        const ValueMap doc = *run(db().getDoc(path));
        QCOMPARE(doc.value(u"preciso"), Value(RestTimestamp(1740821400, 123456000)));
        // Compared as milliseconds since the epoch first, so the check does not hang on the time
        // zone of the machine; the 250 ms must survive too.
        QCOMPARE(doc.value(u"locale").toTimestamp()->toMsecsSinceEpoch(), local.toMSecsSinceEpoch());
        QCOMPARE(doc.value(u"locale").toDateTime(), local);
        // The match is exact, so it holds only while the fixture's clock reads the same here as
        // the moment stamped on the write.
        QCOMPARE(doc.value(u"createdAt"), Value(RestTimestamp::fromDateTime(f.clock->now())));
    }

    void listsAndMapsRoundTrip()
    {
        const QString path = base + QStringLiteral("/documenti/d1");
        // Includes the shapes that are easily lost in encoding: a null inside a list, a boolean
        // next to a map, and an empty map nested in another. Comparing the whole map catches an
        // entry that was dropped or changed type.
        const ValueMap data{{"righe",
                             ValueList{ValueMap{{"descrizione", "Consulenza"}, {"quantita", 1.5}}, Value(), true}},
                            {"payload",
                             ValueMap{{"cedente", ValueMap{{"piva", "01234567890"}}}, {"vuoto", ValueMap()}}}};
        run(db().setDoc(path, data));
        QCOMPARE(*run(db().getDoc(path)), data);
    }

    // Each write names the document it wrote on the change stream.
    void writesNotifyTheirPaths()
    {
        run(db().setDoc(base + QStringLiteral("/clienti/c1"), ValueMap{{"n", 1}}));
        QCOMPARE(written, QStringList{base + QStringLiteral("/clienti/c1")});
        // An add announces the path of the new document, id included, and not that of the
        // collection it was added to.
        const QString id = run(db().addDoc(base + QStringLiteral("/clienti"), ValueMap{{"n", 2}}));
        QCOMPARE(written, QStringList{base + QStringLiteral("/clienti/") + id});
        run(db().deleteDoc(base + QStringLiteral("/clienti/c1")));
        QCOMPARE(written, QStringList{base + QStringLiteral("/clienti/c1")});
        QCOMPARE(changes, 3);
    }

    void commitAppliesEveryWriteInOneRequestAndOneChange()
    {
        // Seeds one document for each kind of write below. The log and counter are cleared
        // afterwards so that only the commit is measured.
        run(db().setDoc(base + QStringLiteral("/clienti/a"), ValueMap{{"n", 1}, {"tieni", true}}));
        run(db().setDoc(base + QStringLiteral("/clienti/b"), ValueMap{{"n", 1}, {"via", true}}));
        run(db().setDoc(base + QStringLiteral("/clienti/c"), ValueMap{{"n", 1}}));
        f.proxy->requests.clear();
        changes = 0;
        const QStringList paths{base + QStringLiteral("/clienti/a"), base + QStringLiteral("/clienti/b"),
                                base + QStringLiteral("/clienti/c"), base + QStringLiteral("/meta/nuovo")};
        // Traced through: a has {n: 1, tieni} and a merge of two fields gives three; b has {n: 1,
        // via} and a replacement leaves just n = 3; c is deleted; nuovo is created with a server
        // time.
        run(db().commit({
            RestWrite{paths[0], ValueMap{{"n", 2}, {"strano nome", "x"}}},
            RestWrite{paths[1], ValueMap{{"n", 3}}, RestWrite::Kind::Replace},
            RestWrite{paths[2], {}, RestWrite::Kind::Delete},
            RestWrite{paths[3], ValueMap{{"quando", RestServerTime{}}}},
            RestWrite{base + QStringLiteral("/meta/niente"), {}}, // a merge of nothing writes nothing
        }));
        QCOMPARE(f.proxy->requests.size(), 1);
        QVERIFY(f.proxy->requests.first().target.endsWith("/documents:commit"));
        QCOMPARE(changes, 1);
        // The paths are announced in the order of the writes. The empty merge, fifth in the
        // commit, is not among them, and the read at the end shows that it created no document
        // either.
        QCOMPARE(written, paths);
        const ValueMap fusa = *run(db().getDoc(paths[0]));
        QCOMPARE(fusa.size(), 3);
        QCOMPARE(fusa.value(u"n").toInt(), qint64(2));
        QVERIFY(fusa.value(u"tieni").toBool());
        QCOMPARE(fusa.value(u"strano nome").toString(), QStringLiteral("x"));
        const ValueMap sostituita = *run(db().getDoc(paths[1]));
        QCOMPARE(sostituita.size(), 1);
        QCOMPARE(sostituita.value(u"n").toInt(), qint64(3));
        QVERIFY(!run(db().getDoc(paths[2])));
        QVERIFY(run(db().getDoc(paths[3]))->value(u"quando").isTimestamp());
        QVERIFY(!run(db().getDoc(base + QStringLiteral("/meta/niente"))));
    }

    // Above the backend's limit the writes go as several commits, and still one change.
    void commitAboveTheLimitIsSplit()
    {
        QList<RestWrite> writes;
        // One write more than the limit is the smallest number that needs a second request, so an
        // error of one in the splitting shows up here.
        for (int i = 0; i < RestFirestore::kMaxCommitWrites + 1; ++i)
            writes.append(RestWrite{base + QStringLiteral("/clienti/c%1").arg(i), ValueMap{{"n", i}}});
        run(db().commit(writes));
        QCOMPARE(f.proxy->count(":commit"), 2);
        QCOMPARE(changes, 1);
        QCOMPARE(written.size(), writes.size());
        // With no limit argument the query returns the complete collection, so this also proves
        // that the writes of both commits went in.
        QCOMPARE(run(db().query(base + QStringLiteral("/clienti"))).size(), writes.size());
    }

    // A commit is all or nothing: one refused write and none goes in, nothing is announced.
    void refusedCommitWritesNothing()
    {
        // The first write would be accepted by itself. The second goes to another user's tree and
        // is refused with 403, which has to take the first one down with it.
        const auto failure = failureOf<RestFirestoreException>(db().commit({
            RestWrite{base + QStringLiteral("/clienti/mio"), ValueMap{{"n", 1}}},
            RestWrite{QStringLiteral("users/qualcun-altro/clienti/suo"), ValueMap{{"n", 1}}},
        }));
        QVERIFY(failure);
        QCOMPARE(failure->status(), 403);
        QCOMPARE(changes, 0);
        QVERIFY(!run(db().getDoc(base + QStringLiteral("/clienti/mio"))));
        // This path has three segments and so names a collection, not a document. It is refused
        // before sending, which is why the count of commits stays at the one from above.
        QVERIFY(failureOf<RestArgumentError>(
            db().commit({RestWrite{base + QStringLiteral("/clienti"), ValueMap{{"n", 1}}}})));
        QCOMPARE(f.proxy->count(":commit"), 1);
    }

    // A commit or a create whose connection closes before the answer went out
    // once: it is reported as of unknown outcome, never sent again.
    void writesGoOutOnce_data()
    {
        QTest::addColumn<bool>("create");
        // A negative delay is a marker, not a time: the proxy then forwards the request and drops
        // the answer. Otherwise it closes the connection after that many milliseconds without
        // forwarding.
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("reachedBackend");
        QTest::newRow("commit closed on arrival") << false << 0 << false;
        QTest::newRow("commit closed while waiting") << false << 30 << false;
        QTest::newRow("commit closed after it went in") << false << -1 << true;
        QTest::newRow("create closed on arrival") << true << 0 << false;
        QTest::newRow("create closed after it went in") << true << -1 << true;
    }
    void writesGoOutOnce()
    {
        QFETCH(bool, create);
        QFETCH(int, delayMs);
        QFETCH(bool, reachedBackend);
        RecordingProxy::Reply drop;
        drop.dropUnanswered = true;
        // The marker -1 turns on forwarding and is raised to 0 as a delay; 30 stays 30 with
        // forwarding off.
        drop.forwardSilently = delayMs < 0;
        drop.delayMs = std::max(delayMs, 0);
        const QByteArray target = create ? QByteArray("/clienti") : QByteArray(":commit");
        f.proxy->script("POST", target, drop);
        const QString path = base + QStringLiteral("/clienti/unico");
        const auto failure = create ? failureOf<RestUncertainException>(
                                          db().addDoc(base + QStringLiteral("/clienti"), ValueMap{{"n", 1}}))
                                    : failureOf<RestUncertainException>(
                                          db().commit({RestWrite{path, ValueMap{{"n", 1}}}}));
        QVERIFY(failure);
        // Waiting for the proxy to settle gives a second attempt the time to show up before the
        // requests are counted.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count(target), 1);
        f.proxy->clearScripts();
        // The collection tells what really happened: one row when the write was forwarded, none
        // when it was cut off before. The client reports the same exception in both cases because
        // it cannot tell them apart.
        QCOMPARE(run(db().query(base + QStringLiteral("/clienti"))).size(), reachedBackend ? 1 : 0);
    }

    // Reads asked for together, before any answer: one request each, the same answer for all.
    void identicalReadsInFlightShareOneRequest()
    {
        run(db().setDoc(base + QStringLiteral("/clienti/c1"), ValueMap{{"n", 1}}));
        f.proxy->requests.clear();
        // The five calls are made before run() turns the event loop, so none can have been
        // answered yet. Waiting for each in turn would leave nothing to share.
        QCoro::Task<QList<ValueMap>> q1 = db().query(base + QStringLiteral("/clienti"));
        QCoro::Task<QList<ValueMap>> q2 = db().query(base + QStringLiteral("/clienti"));
        QCoro::Task<QList<ValueMap>> altra = db().query(base + QStringLiteral("/clienti"), {{"n", ">", 5}});
        QCoro::Task<std::optional<ValueMap>> d1 = db().getDoc(base + QStringLiteral("/clienti/c1"));
        QCoro::Task<std::optional<ValueMap>> d2 = db().getDoc(base + QStringLiteral("/clienti/c1"));
        const QList<ValueMap> r1 = run(std::move(q1));
        QCOMPARE(r1.size(), 1);
        QVERIFY(run(std::move(q2)) == r1);
        QCOMPARE(run(std::move(altra)).size(), 0);
        const std::optional<ValueMap> doc1 = run(std::move(d1));
        QVERIFY(doc1 && doc1->value(u"n").toInt() == 1);
        QVERIFY(run(std::move(d2)) == doc1);
        // q1 and q2 share one request. altra reads the same collection but has a filter, so it
        // needs its own, which makes two.
        QCOMPARE(f.proxy->count(":runQuery"), 2);
        QCOMPARE(f.proxy->count("/clienti/c1"), 1);
        // Once answered, the next read asks again.
        QVERIFY(run(db().query(base + QStringLiteral("/clienti"))) == r1);
        // Sharing ends with the answer; results are not kept for later reads, so the same query
        // adds a third request.
        QCOMPARE(f.proxy->count(":runQuery"), 3);
    }

    // In one turn, a read that starts after a write to what it reads is announced never shares one begun before.
    void readAfterAWriteDoesNotJoinAReadFromBefore_data()
    {
        QTest::addColumn<QString>("scritto");
        QTest::addColumn<bool>("condivisa");
        // What matters is whether the written path lies below the collection being read:
        // clienti/nuovo and clienti/x/note/n1 do, meta/altro does not.
        QTest::newRow("same collection") << "/clienti/nuovo" << false;
        QTest::newRow("a subcollection of it") << "/clienti/x/note/n1" << false;
        QTest::newRow("another collection") << "/meta/altro" << true;
        QTest::newRow("the parent document") << "" << true;
    }
    void readAfterAWriteDoesNotJoinAReadFromBefore()
    {
        QFETCH(QString, scritto);
        QFETCH(bool, condivisa);
        const QString clienti = base + QStringLiteral("/clienti");
        QCoro::Task<QList<ValueMap>> prima = db().query(clienti);
        // What a write of that document announces as it completes.
        RestBackend::instance().notifyChanged({base + scritto});
        // The event loop has not turned since the first query, so without the announcement the two
        // would share a request. That leaves the announced path as the only thing that decides.
        QCoro::Task<QList<ValueMap>> dopo = db().query(clienti);
        const QList<ValueMap> primaRighe = run(std::move(prima));
        QVERIFY(run(std::move(dopo)) == primaRighe);
        // Both reads give the same rows either way, since nothing was really written; the number
        // of requests is what tells sharing from not sharing.
        QCOMPARE(f.proxy->count(":runQuery"), condivisa ? 1 : 2);
    }

    // A read asked for in a later turn never waits on one in flight: a retry after a time-out asks afresh.
    void readInALaterTurnAsksAfresh()
    {
        const QString clienti = base + QStringLiteral("/clienti");
        // The first read is held at the proxy until it is let go.
        RecordingProxy::Reply trattenuta;
        trattenuta.hang = true;
        // The last argument limits the script to one request, so the second query passes through
        // and gets a real answer.
        f.proxy->script("POST", ":runQuery", trattenuta, 1);
        QCoro::Task<QList<ValueMap>> prima = db().query(clienti);
        // Turns the event loop until the first request has reached the proxy, which puts the next
        // query in a later turn while the first is still unanswered.
        QTRY_COMPARE(f.proxy->count(":runQuery"), 1);
        QCoro::Task<QList<ValueMap>> dopo = db().query(clienti);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count(":runQuery"), 2);
        // Being ready before run() is called shows that the second read finished while the first
        // was still held.
        QVERIFY(dopo.isReady());
        QVERIFY(run(std::move(dopo)).isEmpty());
        f.proxy->dropSilences();
        // Let go, the held read is sent again by the network layer or fails; either way it ends.
        try {
            // The held task is waited for so that it does not run on into the next test; its
            // result is not checked.
            run(std::move(prima));
        } catch (const std::exception&) {}
    }

    void addGivesTheNewIdAndNotifies()
    {
        const QString id = run(db().addDoc(base + QStringLiteral("/clienti"), ValueMap{{"nome", "Rossi"}}));
        QVERIFY(!id.isEmpty());
        QCOMPARE(changes, 1);
        // getDoc() gives the stored fields alone. The id is not added to them, unlike in the rows
        // of a query.
        QCOMPARE(*run(db().getDoc(base + QStringLiteral("/clienti/") + id)), (ValueMap{{"nome", "Rossi"}}));
    }

    void deleteOfAMissingDocumentSucceedsAndNotifies()
    {
        const QString path = base + QStringLiteral("/clienti/c1");
        run(db().setDoc(path, ValueMap{{"nome", "Rossi"}}));
        run(db().deleteDoc(path));
        QVERIFY(!run(db().getDoc(path)));
        run(db().deleteDoc(path));
        // One write and two deletes make three changes: deleting a document that is already gone
        // still announces its path.
        QCOMPARE(changes, 3);
    }

    void queries()
    {
        const QString coll = base + QStringLiteral("/fatture");
        run(db().setDoc(coll + QStringLiteral("/f1"), ValueMap{{"anno", 2025}, {"stato", "emessa"}, {"n", 1}}));
        run(db().setDoc(coll + QStringLiteral("/f2"), ValueMap{{"anno", 2026}, {"stato", "emessa"}, {"n", 2}}));
        run(db().setDoc(coll + QStringLiteral("/f3"), ValueMap{{"anno", 2026}, {"stato", "annullata"}, {"n", 3}}));
        run(db().setDoc(coll + QStringLiteral("/f4"),
                        ValueMap{{"anno", 2026}, {"id", "altro"}, {"stato", "emessa"}, {"n", 4}}));
        // A document in a subcollection of f1 with a matching anno. It must not appear in the
        // results below, because a query reads its own collection and not those nested under it.
        run(db().setDoc(coll + QStringLiteral("/f1/allegati/a1"), ValueMap{{"anno", 2026}}));
        changes = 0;

        const auto ids = [](const QList<ValueMap>& rows) {
            QStringList out;
            for (const ValueMap& r : rows)
                out << r.value(u"id").toString();
            return out;
        };
        // Three documents have anno 2026, and sorting by n puts them in the order f2, f3, f4. A
        // single condition is sent as a bare fieldFilter; from two on they are wrapped in a
        // compositeFilter.
        const QList<ValueMap> one = run(db().query(coll, {{"anno", "==", 2026}}, QStringLiteral("n")));
        QCOMPARE(ids(one), QStringList({"f2", "f3", "f4"}));
        QVERIFY(f.proxy->last(":runQuery").body.contains("\"where\":{\"fieldFilter\""));
        // The request goes to the document above the collection, here the user's; the collection
        // itself is named in the body.
        const QByteArray expected = "/documents/users/" + uid.toLatin1() + ":runQuery";
        QVERIFY(f.proxy->last(":runQuery").target.endsWith(expected));

        // The fourth argument sorts downwards. f1 fails on the year and f3 on the state, which
        // leaves n = 4 and n = 2, in that order.
        const QList<ValueMap> two = run(
            db().query(coll, {{"anno", ">=", 2026}, {"stato", "==", "emessa"}}, QStringLiteral("n"), true));
        QCOMPARE(ids(two), QStringList({"f4", "f2"}));
        QVERIFY(f.proxy->last(":runQuery").body.contains("\"compositeFilter\":{\"op\":\"AND\""));

        const QList<ValueMap> notEqual = run(db().query(coll, {{"stato", "!=", "emessa"}}));
        QCOMPARE(ids(notEqual), QStringList({"f3"}));
        QCOMPARE(ids(run(db().query(coll, {{"n", "in", ValueList{1, 3}}}, QStringLiteral("n")))),
                 QStringList({"f1", "f3"}));

        // The limit applies after sorting: downwards by n the rows are f4, f3, f2, f1, and the
        // first two are kept.
        const QList<ValueMap> limited = run(db().query(coll, {}, QStringLiteral("n"), true, 2));
        QCOMPARE(ids(limited), QStringList({"f4", "f3"}));
        // The document id wins over a stored `id`, in that field's place.
        QCOMPARE(limited[0].keys(), QStringList({"anno", "id", "stato", "n"}));
        QCOMPARE(changes, 0);
    }

    // A collection without documents does not exist as such, and reading it is an empty result,
    // not a failure.
    void queryOfAnEmptyCollectionGivesNoRows() { QVERIFY(run(db().query(base + QStringLiteral("/nulla"))).isEmpty()); }

    void queryOfATopLevelCollectionPostsToTheRoot()
    {
        // A top-level collection has no document above it, so the request is posted to the
        // documents root.
        const QList<ValueMap> rows = run(db().query(QStringLiteral("app_config")));
        const RecordingProxy::Request r = f.proxy->last(":runQuery");
        QVERIFY(r.target.endsWith("/databases/(default)/documents:runQuery"));
        QVERIFY(r.body.contains("\"collectionId\":\"app_config\""));
        bool found = false;
        // Nothing in this test writes the row looked for; it has to be there from the seed. Other
        // rows may be there too, so their number is not checked.
        for (const ValueMap& row : rows)
            found = found || row.value(u"id") == Value("forfettario_rates");
        QVERIFY(found);
    }

    void unknownOperatorSendsNothing()
    {
        // Equality is written "==", so a single "=" is not an operator the client knows, and it is
        // refused before a request is made.
        QVERIFY(failureOf<RestArgumentError>(db().query(base + QStringLiteral("/fatture"), {{"anno", "=", 1}})));
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void keysThatAreNotSimpleNamesAreQuotedInTheMask()
    {
        const QString path = base + QStringLiteral("/meta/prima_nota_saldi");
        // This first write is a merge too, so its mask names all five keys, including the one with
        // a backtick and a backslash, which need escaping inside the quotes.
        run(db().setDoc(path, ValueMap{{"2025", ValueMap{{"saldo", 10.5}}},
                                       {"2026", ValueMap{{"saldo", 1.0}}},
                                       {"a b", 1},
                                       {"x`y\\z", 2},
                                       {"semplice", 3}}));
        run(db().setDoc(path, ValueMap{{"2025", ValueMap{{"saldo", 99.0}}}, {"a b", 7}}));
        // Names that start with a digit or contain a blank go between backticks, which are then
        // percent-encoded: 2025 becomes %602025%60, and a b becomes %60a+b%60.
        QVERIFY(f.proxy->last("/meta/prima_nota_saldi")
                    .target.endsWith("?updateMask.fieldPaths=%602025%60&updateMask.fieldPaths=%60a+b%60"));
        const ValueMap doc = *run(db().getDoc(path));
        QCOMPARE(doc.value(u"2025"), Value(ValueMap{{"saldo", 99.0}}));
        QCOMPARE(doc.value(u"2026"), Value(ValueMap{{"saldo", 1.0}}));
        QCOMPARE(doc.value(u"a b"), Value(7));
        QCOMPARE(doc.value(u"x`y\\z"), Value(2));
        QCOMPARE(doc.value(u"semplice"), Value(3));
        // Ordering and filtering on such a field.
        run(db().setDoc(base + QStringLiteral("/saldi/s1"), ValueMap{{"data pagamento", 2}}));
        run(db().setDoc(base + QStringLiteral("/saldi/s2"), ValueMap{{"data pagamento", 1}}));
        // The same quoting is needed in filters and sort fields. Both values are above 0, and s2
        // with 1 sorts before s1 with 2.
        const QList<ValueMap> rows = run(db().query(base + QStringLiteral("/saldi"), {{"data pagamento", ">", 0}},
                                                    QStringLiteral("data pagamento")));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value(u"id"), Value("s2"));
    }

    void idsFromDataStayInTheirSegment_data()
    {
        // Characters that mean something in a URL. Unescaped, a question mark would start the
        // query string, a hash would cut the target, and a colon would look like a method such as
        // :runQuery. 50%25 must not be decoded to 50%.
        QTest::addColumn<QString>("id");
        QTest::newRow("blank") << "fattura 2026 15";
        QTest::newRow("query mark and hash") << "a?b#c";
        QTest::newRow("percent") << "50%25";
        QTest::newRow("colon") << "x:runQuery";
        QTest::newRow("accented") << "perché";
        QTest::newRow("plus") << "a+b";
    }
    void idsFromDataStayInTheirSegment()
    {
        QFETCH(QString, id);
        const QString coll = base + QStringLiteral("/clienti");
        const QString path = FirestorePath::join({QStringLiteral("users"), uid, QStringLiteral("clienti"), id});
        run(db().setDoc(path, ValueMap{{"nome", id}}));
        QCOMPARE(run(db().getDoc(path))->value(u"nome"), Value(id));
        const QList<ValueMap> rows = run(db().query(coll));
        QCOMPARE(rows.size(), 1);
        // The id returned by the query must equal the original, which shows that the document was
        // stored under that very id and not under an escaped form of it.
        QCOMPARE(rows[0].value(u"id"), Value(id));
        run(db().deleteDoc(path));
        QVERIFY(run(db().query(coll)).isEmpty());
    }

    void idsThatCouldReachAnotherDocumentAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty id") << "/clienti/";
        QTest::newRow("dot dot") << "/clienti/..";
        QTest::newRow("dot") << "/clienti/.";
        // This makes five segments, and a document path has an even number.
        QTest::newRow("slash in the id") << "/clienti/x/y";
        // The path has eight segments, so counting them would let it pass; the dots themselves
        // have to be refused.
        QTest::newRow("climbing out") << "/clienti/../../altro/fatture/f1";
    }
    void idsThatCouldReachAnotherDocumentAreRefusedBeforeSending()
    {
        QFETCH(QString, path);
        QVERIFY(failureOf<RestArgumentError>(db().getDoc(base + path)));
        QVERIFY(failureOf<RestArgumentError>(db().setDoc(base + path, ValueMap{{"a", 1}})));
        QVERIFY(failureOf<RestArgumentError>(db().deleteDoc(base + path)));
        // An empty log matters as much as the exception: the check has to come before the request
        // for reads, writes and deletes alike.
        QVERIFY(f.proxy->requests.isEmpty());
        QCOMPARE(changes, 0);
        QVERIFY_THROWS_EXCEPTION(RestArgumentError,
                                 FirestorePath::join({QStringLiteral("users"), uid, QStringLiteral("clienti"), "a/b"}));
    }

    void refusedWriteFailsWithStatusAndBody()
    {
        const auto failure = failureOf<RestFirestoreException>(
            db().setDoc(QStringLiteral("users/qualcun-altro/fatture/f1"), ValueMap{{"a", 1}}));
        QVERIFY(failure);
        QCOMPARE(failure->status(), 403);
        // The message is the status, a blank and the reply body, which here is a JSON object.
        QVERIFY(failure->message().startsWith(QStringLiteral("403 {")));
        QCOMPARE(failure->toString(), QStringLiteral("RestFirestoreException(") + failure->message() + u')');
        QCOMPARE(changes, 0);
        // This user can read the seeded document, as the top-level query shows, but not write it.
        QVERIFY(failureOf<RestFirestoreException>(
            db().setDoc(QStringLiteral("app_config/forfettario_rates"), ValueMap{{"anno", 1999}})));
        QVERIFY(failureOf<RestFirestoreException>(db().query(QStringLiteral("users/qualcun-altro/fatture"))));
        QCOMPARE(changes, 0);
    }

    void nonFiniteRealIsRefusedBeforeSending()
    {
        // JSON has no notation for NaN or infinity, so the encoder throws. The three calls cover a
        // plain field, a value nested in a list and the operand of a filter.
        QVERIFY(failureOf<JsonError>(
            db().setDoc(base + QStringLiteral("/meta/x"), ValueMap{{"a", std::numeric_limits<double>::quiet_NaN()}})));
        QVERIFY(failureOf<JsonError>(db().addDoc(base + QStringLiteral("/meta"),
                                                 ValueMap{{"a", ValueList{std::numeric_limits<double>::infinity()}}})));
        QVERIFY(failureOf<JsonError>(
            db().query(base + QStringLiteral("/meta"), {{"a", "==", std::numeric_limits<double>::infinity()}})));
        QVERIFY(f.proxy->requests.isEmpty());
        QCOMPARE(changes, 0);
    }

    void unexpectedReplyBodiesFail()
    {
        // A 200 status is not enough: the first body is not JSON at all, and the second is an
        // object where a list of rows is expected.
        f.proxy->script("GET", "/meta/strano", {200, "<html>ok</html>"});
        QVERIFY(failureOf<JsonError>(db().getDoc(base + QStringLiteral("/meta/strano"))));
        f.proxy->script("POST", ":runQuery", {200, "{\"document\":{}}"});
        QVERIFY(failureOf<JsonError>(db().query(base + QStringLiteral("/meta"))));
        f.proxy->script("PATCH", "/meta/strano", {500, "Errore interno"});
        const auto failure = failureOf<RestFirestoreException>(
            db().setDoc(base + QStringLiteral("/meta/strano"), ValueMap{{"a", 1}}));
        // An error body need not be JSON; it goes into the message as it came.
        QCOMPARE(failure->message(), QStringLiteral("500 Errore interno"));
        QCOMPARE(changes, 0);
    }

    // A reply of a few MB is read beside the network thread: over HTTP it
    // gives what its whole text gives, rows or fault, and counts as in flight until then.
    void largeQueryRepliesGiveWhatTheirWholeTextGives_data()
    {
        QTest::addColumn<QByteArray>("body");
        QByteArray whole = "[";
        // Each note has 1200 to 1699 characters, about 1450 on average, so 1500 rows come to
        // roughly 2.2 MB.
        for (int i = 0; i < 1500; ++i) {
            whole += QByteArray(i ? "," : "") + "{\"document\":{\"name\":\"c/d" + QByteArray::number(i) +
                     "\",\"fields\":";
            FirestoreCodec::encodeFields(whole,
                                         ValueMap{{"n", i}, {"nota", QString(1200 + i % 500, QChar(u'a' + i % 26))}},
                                         QDateTime());
            whole += "}}";
        }
        whole += "]";
        QTest::newRow("whole") << whole;
        // The last row takes up less than 2 KB, so cutting 3000 bytes removes it and ends the text
        // inside the row before.
        QTest::newRow("cut short") << whole.left(whole.size() - 3000);
        QByteArray bad = whole;
        // Swaps the 11 bytes of the last row's opening for a misspelt true, followed by a new key
        // that takes over the old value. The fault therefore sits behind 1499 good rows.
        bad.replace(bad.lastIndexOf("{\"document\""), 11, "{\"document\":tru,\"x\"");
        QTest::newRow("bad document near the end") << bad;
    }
    void largeQueryRepliesGiveWhatTheirWholeTextGives()
    {
        QFETCH(QByteArray, body);
        QList<ValueMap> expected;
        QString fault;
        // The expected outcome comes from decoding the same bytes directly, so rows and fault
        // message are compared with the codec itself and not with fixed text.
        try {
            expected = FirestoreCodec::decodeQuery(body);
        } catch (const JsonError& e) {
            fault = e.message();
        }
        f.proxy->script("POST", ":runQuery", {200, body});
        QList<ValueMap> rows;
        QString got;
        try {
            rows = run(db().query(base + QStringLiteral("/grandi")));
        } catch (const JsonError& e) {
            got = e.message();
        }
        QCOMPARE(got, fault);
        QCOMPARE(rows, expected);
        // Checked right after the result arrived, so a request must have stopped counting by the
        // time its caller resumes.
        QCOMPARE(RestHttp::inFlight(), 0);
    }

    // Many documents read by name, in batches of the backend's size, each one found or missing.
    void getDocsReadsInBatches()
    {
        QList<RestWrite> writes;
        QStringList paths;
        for (int i = 0; i < RestFirestore::kMaxBatchGet + 50; ++i) {
            writes.append(RestWrite{base + QStringLiteral("/clienti/c%1").arg(i), ValueMap{{"n", i}}});
            paths << writes.last().path;
        }
        run(db().commit(writes));
        changes = 0;
        // Adds a path with no document and a repeat of the first one. The result is keyed by path,
        // so the repeat adds no entry and the size is the number of writes plus one.
        paths << base + QStringLiteral("/clienti/assente") << paths.first();
        const QHash<QString, std::optional<ValueMap>> letti = run(db().getDocs(paths));
        QCOMPARE(f.proxy->count(":batchGet"), 2);
        QCOMPARE(letti.size(), writes.size() + 1);
        QCOMPARE(letti.value(base + QStringLiteral("/clienti/c7")), std::optional<ValueMap>(ValueMap{{"n", 7}}));
        // A missing document has an entry without a value, so a caller can tell it from a path
        // that was not asked for.
        QVERIFY(letti.contains(base + QStringLiteral("/clienti/assente")));
        QVERIFY(!letti.value(base + QStringLiteral("/clienti/assente")));
        QCOMPARE(changes, 0);

        // One path that names a collection refuses the whole call before any batch is sent, so the
        // count stays at two.
        QVERIFY(failureOf<RestArgumentError>(db().getDocs({paths.first(), base + QStringLiteral("/clienti")})));
        QCOMPARE(f.proxy->count(":batchGet"), 2);
        QCOMPARE(failureOf<RestFirestoreException>(db().getDocs({QStringLiteral("users/qualcun-altro/fatture/f1")}))
                     ->status(),
                 403);
        // Each script serves one request, so the faulty replies do not mix. This one reports a
        // found document without its name, which cannot be matched to a path.
        f.proxy->script("POST", ":batchGet", {200, "[{\"found\":{}}]"}, 1);
        QVERIFY(failureOf<JsonError>(db().getDocs({paths.first()})));
        // An answer that leaves out a document asked for is no answer.
        f.proxy->script("POST", ":batchGet", {200, "[{\"readTime\":\"2026-01-01T00:00:00Z\"}]"}, 1);
        QVERIFY(failureOf<JsonError>(db().getDocs({paths.first()})));
        f.proxy->script("POST", ":batchGet", {200, "[]"}, 1);
        QVERIFY(failureOf<JsonError>(db().getDocs({paths.first()})));
    }

    void callsRunTogether()
    {
        for (int i = 0; i < 5; ++i)
            run(db().setDoc(base + QStringLiteral("/clienti/c%1").arg(i), ValueMap{{"n", i}}));
        // Tasks can be moved but not copied, which std::vector allows for.
        std::vector<QCoro::Task<QList<ValueMap>>> tasks;
        for (int i = 0; i < 5; ++i)
            tasks.push_back(db().query(base + QStringLiteral("/clienti"), {{"n", ">=", i}}));
        // The filters differ, so these reads cannot share a request. None has reached the proxy
        // yet because the event loop has not turned since they were made.
        QCOMPARE(f.proxy->count(":runQuery"), 0); // all in flight before the first answer is read
        for (int i = 0; i < 5; ++i)
            QCOMPARE(run(std::move(tasks[i])).size(), 5 - i);
        QCOMPARE(f.proxy->count(":runQuery"), 5);
    }

private:
    BackendFixture f;
    QString uid;
    QString base;
    // Counts announcements, not documents: a commit of many writes adds one.
    int changes = 0;
    // Paths of the latest announcement only; each one overwrites the list.
    QStringList written;
};

// Runs the tests with an event loop but no GUI, which the network calls and waits need. The moc
// output is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestRestFirestore)
#include "test_rest_firestore.moc"
