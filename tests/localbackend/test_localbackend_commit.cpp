/*
 * Drives the commit endpoint of a running backend process over HTTP, where several updates and
 * deletes in one request must land together or leave nothing behind. One process, one client and
 * one user are made at the start and shared by the tests. A test takes fresh paths, builds its
 * writes with the small helpers, posts them in one commit, and then reads the documents back one
 * by one, since the reply alone would not show what was stored.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QTest>

#include <memory>

class TestLocalBackendCommit : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;
    // Counts up across the whole run and is not reset between tests, so documents left by one test
    // don't meet those of the next.
    int m_docs = 0;

    // The counter is raised before use, so the first path ends in f1. Paths lie under the user's
    // own uid; a write under another uid is refused, as oneForeignWriteRefusesAll shows.
    QString newPath() { return QStringLiteral("users/%1/fatture/f%2").arg(m_user.uid).arg(++m_docs); }

    // Optional parts are left out of the write when not given: a null precondition adds no
    // currentDocument and an empty mask adds no updateMask, so an explicitly empty mask can't be
    // sent through here.
    Value update(const QString& path, const ValueMap& fields, const Value& precondition = Value(),
                 const QStringList& mask = {})
    {
        ValueMap w{{"update", ValueMap{{"name", m_http->documentName(path)}, {"fields", fields}}}};
        if (!mask.isEmpty())
            w.insert(QStringLiteral("updateMask"), ValueMap{{"fieldPaths", Value(mask)}});
        if (!precondition.isNull())
            w.insert(QStringLiteral("currentDocument"), precondition);
        return w;
    }

    Value remove(const QString& path) { return ValueMap{{"delete", m_http->documentName(path)}}; }

    // An empty token stands for the shared user, so this helper can't post a commit without a
    // token.
    HttpResult commit(const ValueList& writes, const QString& idToken = {})
    {
        return m_http->json("POST", m_http->docs(QStringLiteral(":commit")), ValueMap{{"writes", writes}},
                            idToken.isEmpty() ? m_user.idToken : idToken);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the client needs the base URL of a started process, and the user is
        // made through the client. A failure here makes Qt Test skip the test functions.
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void appliesEveryWrite()
    {
        const QString a = newPath();
        const QString b = newPath();
        const QString c = newPath();
        // b and c exist beforehand and a does not, so the one commit creates, deletes and partly
        // updates.
        m_http->patchDoc(b, {{"v", Typed::integer(1)}}, m_user.idToken);
        m_http->patchDoc(c, {{"keep", Typed::integer(1)}, {"v", Typed::integer(1)}}, m_user.idToken);
        const HttpResult r = commit(
            {update(a, {{"v", Typed::integer(10)}}), remove(b), update(c, {{"v", Typed::integer(3)}}, Value(), {"v"})});
        QCOMPARE(r.status, 200);
        const ValueMap reply = r.json();
        const ValueList results = reply.value(u"writeResults").toList();
        // Results stand in the order of the writes: 0 is the update of a, 1 the delete of b, 2 the
        // masked update of c. The delete's entry is empty, while the update carries the commit's
        // own time.
        QCOMPARE(results.size(), 3);
        const QString commitTime = reply.value(u"commitTime").toString();
        QVERIFY(!commitTime.isEmpty());
        QCOMPARE(results[0].toMap().value(u"updateTime").toString(), commitTime);
        QVERIFY(results[1].toMap().isEmpty());
        QCOMPARE(m_http->getDoc(a, m_user.idToken).json().value(u"updateTime").toString(), commitTime);
        QCOMPARE(m_http->getDoc(b, m_user.idToken).status, 404);
        const ValueMap cFields = m_http->getDoc(c, m_user.idToken).json().value(u"fields").toMap();
        // The mask names v alone, so keep survives although the write doesn't mention it, and v
        // goes from 1 to 3. Integers travel as JSON strings, hence "3".
        QCOMPARE(cFields.keys(), QStringList({"keep", "v"}));
        QCOMPARE(cFields.value(u"v").toMap().value(u"integerValue"), Value("3"));
    }

    void failedPreconditionLeavesNothing_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("status");
        QTest::newRow("exists on a missing document") << "exists" << 404;
        QTest::newRow("missing on an existing document") << "missing" << 409;
        QTest::newRow("stale update time") << "stale" << 400;
    }

    void failedPreconditionLeavesNothing()
    {
        QFETCH(QString, failing);
        QFETCH(int, status);
        const QString first = newPath();
        const QString existing = newPath();
        const QString missing = newPath();
        const QString doomed = newPath();
        // The whole reply is kept, update time included, so the comparison at the end also catches
        // a rewrite that left the fields equal.
        const ValueMap before = m_http->patchDoc(existing, {{"v", Typed::integer(1)}}, m_user.idToken).json();
        m_http->patchDoc(doomed, {}, m_user.idToken);
        Value bad;
        if (failing == QLatin1StringView("exists"))
            bad = update(missing, {{"v", Typed::integer(2)}}, ValueMap{{"exists", true}});
        else if (failing == QLatin1StringView("missing"))
            bad = update(existing, {{"v", Typed::integer(2)}}, ValueMap{{"exists", false}});
        else
            bad = update(existing, {{"v", Typed::integer(2)}}, ValueMap{{"updateTime", "2020-01-01T00:00:00Z"}});
        // The failing write goes last on purpose: a server applying writes as it read them would
        // by then have created first and deleted doomed.
        const HttpResult r = commit({update(first, {{"v", Typed::integer(1)}}), remove(doomed), bad});
        QCOMPARE(r.status, status);
        QCOMPARE(m_http->getDoc(doomed, m_user.idToken).status, 200);
        QCOMPARE(m_http->getDoc(first, m_user.idToken).status, 404);
        QCOMPARE(m_http->getDoc(existing, m_user.idToken).json(), before);
        QCOMPARE(m_http->getDoc(missing, m_user.idToken).status, 404);
    }

    void optimisticCounter()
    {
        // Read, then write only if nobody wrote in between: what a number reservation does.
        const QString counter = newPath();
        const QString t1 = m_http->patchDoc(counter, {{"n", Typed::integer(1)}}, m_user.idToken)
                               .json()
                               .value(u"updateTime")
                               .toString();
        // This commit moves the counter's update time past t1. The next one repeats the same t1,
        // now stale, and is refused with 400 rather than counted as a repeat of the first.
        const HttpResult ok = commit({update(counter, {{"n", Typed::integer(2)}}, ValueMap{{"updateTime", t1}})});
        QCOMPARE(ok.status, 200);
        const HttpResult late = commit({update(counter, {{"n", Typed::integer(2)}}, ValueMap{{"updateTime", t1}})});
        QCOMPARE(late.status, 400);
        QCOMPARE(late.errorStatus(), QStringLiteral("FAILED_PRECONDITION"));
        QCOMPARE(m_http->getDoc(counter, m_user.idToken)
                     .json()
                     .value(u"fields")
                     .toMap()
                     .value(u"n")
                     .toMap()
                     .value(u"integerValue"),
                 Value("2"));
    }

    void oneForeignWriteRefusesAll()
    {
        const TestUser other = m_http->newUser();
        const QString mine = newPath();
        // The user's own write comes first and would be accepted alone; its document must still be
        // absent after the refusal of the second.
        const HttpResult r = commit(
            {update(mine, {{"v", Typed::integer(1)}}),
             update(QStringLiteral("users/%1/fatture/x").arg(other.uid), {{"v", Typed::integer(1)}})});
        QCOMPARE(r.status, 403);
        QCOMPARE(r.errorStatus(), QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(m_http->getDoc(mine, m_user.idToken).status, 404);
    }

    void emptyCommit()
    {
        // No writes is a valid commit: it succeeds with no results but still reports a commit
        // time.
        const HttpResult r = commit({});
        QCOMPARE(r.status, 200);
        QVERIFY(r.json().value(u"writeResults").toList().isEmpty());
        QVERIFY(!r.json().value(u"commitTime").toString().isEmpty());
    }

    void badWrites_data()
    {
        // Rows are raw JSON because the helpers above can't build such malformed writes. NAME and
        // COLL are placeholders that badWrites fills in.
        QTest::addColumn<QByteArray>("write");
        QTest::newRow("no operation") << QByteArray("{\"currentDocument\":{\"exists\":true}}");
        QTest::newRow("transform") << QByteArray("{\"delete\":\"NAME\",\"updateTransforms\":[]}");
        QTest::newRow("other database") << QByteArray("{\"delete\":\"projects/x/databases/(default)/documents/a/b\"}");
        QTest::newRow("collection name") << QByteArray("{\"delete\":\"COLL\"}");
        QTest::newRow("unknown key") << QByteArray("{\"delete\":\"NAME\",\"extra\":1}");
        QTest::newRow("bad value") << QByteArray(
            "{\"update\":{\"name\":\"NAME\",\"fields\":{\"a\":{\"integerValue\":\"x\"}}}}");
        QTest::newRow("bad mask") << QByteArray(
            "{\"update\":{\"name\":\"NAME\"},\"updateMask\":{\"fieldPaths\":[\"a-b\"]}}");
    }

    void badWrites()
    {
        QFETCH(QByteArray, write);
        const QString path = newPath();
        write.replace("NAME", m_http->documentName(path).toUtf8());
        // The collection path has three segments, users, uid and fatture, where a document path
        // has an even number, so it can't name a document.
        write.replace("COLL", m_http->documentName(QStringLiteral("users/%1/fatture").arg(m_user.uid)).toUtf8());
        const HttpResult r = m_http->send("POST", m_http->docs(QStringLiteral(":commit")),
                                          "{\"writes\":[" + write + "]}", BackendHttp::bearer(m_user.idToken));
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendCommit)
#include "test_localbackend_commit.moc"
