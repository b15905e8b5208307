/*
 * Runs structured queries over HTTP against one backend process and compares the rows that come
 * back. initTestCase() starts the backend with the demo seed, makes a user and fills the
 * collection voci, which the tests after it only read; tests that write use other collections.
 * query() posts under the user's own document and ids() reduces an answer to document ids, which
 * the tables of filters and orderings are compared with. Later tests ask the same query again
 * between writes, beside commits and several times at once, to see that no answer is stale,
 * partial or torn. The last ones cover refused queries and the seeded data.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QNetworkReply>
#include <QTest>

#include <memory>

namespace {

// JSON written with single quotes, so that no raw string literal confuses moc.
QByteArray j(const char* text)
{
    // Each single quote is turned, wherever it stands, so no text passed here may hold an
    // apostrophe.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestLocalBackendQuery : public QObject
{
    Q_OBJECT
private:
    // One process and one user serve the whole run, so a test that writes needs a collection name
    // of its own.
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    QString collection() const { return QStringLiteral("users/%1/voci").arg(m_user.uid); }

    HttpResult query(const QByteArray& structuredQuery)
    {
        // REF_C stands for the full name of document c, which holds the user's id and so cannot be
        // written in a static table. The query must already have double quotes, since nothing is
        // converted here.
        QByteArray q = structuredQuery;
        q.replace("REF_C", m_http->documentName(collection() + QStringLiteral("/c")).toUtf8());
        return m_http->send("POST", m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid)),
                            "{\"structuredQuery\":" + q + "}", BackendHttp::bearer(m_user.idToken));
    }

    // Keeps the order of the rows, so comparing two lists checks the ordering as well. A row with
    // only a read time adds nothing, and an empty result thus gives an empty list. Look at the
    // status apart from this.
    static QStringList ids(const HttpResult& r)
    {
        QStringList out;
        for (const Value& row : r.jsonArray()) {
            const QString name = row.toMap().value(u"document").toMap().value(u"name").toString();
            if (!name.isEmpty())
                out << name.mid(name.lastIndexOf(u'/') + 1);
        }
        return out;
    }

    // A query of the user's collections, for sending several at once.
    QNetworkRequest queryRequest() const
    {
        // The same address and headers as query() uses, but as a bare request: a
        // QNetworkAccessManager can post it without waiting, and several can then be under way
        // together.
        QNetworkRequest request(
            m_http->base().resolved(QUrl(m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid)))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + m_user.idToken.toUtf8());
        return request;
    }

    // Creates the document if it is not there. QCOMPARE returns only from this helper: after a
    // failure the test is marked as failed, but the lines after the call still run.
    void put(const QString& path, const QByteArray& fields)
    {
        const HttpResult r = m_http->send("PATCH", m_http->docs(path), "{\"fields\":" + j(fields.constData()) + "}",
                                          BackendHttp::bearer(m_user.idToken));
        QCOMPARE(r.status, 200);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The seed is needed by the last two tests; the others use what is written below.
        QVERIFY2(!m_backend.start(LocalBackendProcess::demoSeedFile()).isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
        const QString c = collection();
        // The field n has a different kind or state across the documents: integer 1 in a, real 2.5
        // in b, integer 3 in c, text "3" in d, missing in e and null in f. The field g is 1 in a
        // and b, 2 in c and e, and missing in d and f. The expected lists below follow from these
        // values, so a change here touches many rows.
        put(c + "/a",
            "{'n':{'integerValue':'1'},'s':{'stringValue':'b'},'tags':{'arrayValue':{'values':[{'stringValue':'x'},{'stringValue':'y'}]}},'g':{'integerValue':'1'}}");
        put(c + "/b",
            "{'n':{'doubleValue':2.5},'s':{'stringValue':'a'},'tags':{'arrayValue':{'values':[{'stringValue':'y'}]}},'g':{'integerValue':'1'}}");
        put(c + "/c",
            "{'n':{'integerValue':'3'},'s':{'stringValue':'c'},'g':{'integerValue':'2'},'m':{'mapValue':{'fields':{'k':{'integerValue':'7'}}}}}");
        put(c + "/d", "{'n':{'stringValue':'3'},'s':{'stringValue':'d'}}");
        put(c + "/e", "{'s':{'stringValue':'e'},'g':{'integerValue':'2'}}");
        put(c + "/f", "{'n':{'nullValue':null},'s':{'nullValue':null}}");
        // Neither a sub-collection nor a sibling collection is part of the query.
        put(c + "/a/sotto/z", "{'n':{'integerValue':'1'}}");
        put(QStringLiteral("users/%1/altre/q").arg(m_user.uid), "{'n':{'integerValue':'1'}}");
    }

    void filters_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<QStringList>("expected");
        // Builds a single-quoted filter; filters() turns the quotes once the whole query is put
        // together. The value is inserted as it stands and must itself be an encoded value.
        const auto field = [](const char* path, const char* op, const char* value) -> QByteArray {
            return QByteArray("{'fieldFilter':{'field':{'fieldPath':'") + path + "'},'op':'" + op +
                   "','value':" + value + "}}";
        };
        QTest::newRow("EQUAL integer") << field("n", "EQUAL", "{'integerValue':'3'}") << QStringList{"c"};
        // Numbers are compared by value across the two encodings: the real 1.0 finds the integer 1
        // of document a.
        QTest::newRow("EQUAL integer matches real") << field("n", "EQUAL", "{'doubleValue':1.0}") << QStringList{"a"};
        // The counterpart of the first row: text "3" finds d and not c, whose 3 is an integer.
        QTest::newRow("EQUAL text is not a number") << field("n", "EQUAL", "{'stringValue':'3'}") << QStringList{"d"};
        QTest::newRow("EQUAL null") << field("n", "EQUAL", "{'nullValue':null}") << QStringList{"f"};
        QTest::newRow("EQUAL map") << field("m", "EQUAL", "{'mapValue':{'fields':{'k':{'integerValue':'7'}}}}")
                                   << QStringList{"c"};
        QTest::newRow("EQUAL nested path") << field("m.k", "EQUAL", "{'integerValue':'7'}") << QStringList{"c"};
        // Document a holds exactly 1 and is left out, while d holds text and is not compared with
        // a number.
        QTest::newRow("GREATER_THAN") << field("n", "GREATER_THAN", "{'integerValue':'1'}") << QStringList{"b", "c"};
        QTest::newRow("GREATER_THAN_OR_EQUAL")
            << field("n", "GREATER_THAN_OR_EQUAL", "{'integerValue':'1'}") << QStringList{"a", "b", "c"};
        QTest::newRow("LESS_THAN_OR_EQUAL real")
            << field("n", "LESS_THAN_OR_EQUAL", "{'doubleValue':2.5}") << QStringList{"a", "b"};
        // Numbers sort before text, as the ordering table shows, yet a, b and c are not returned:
        // a range stays within the kind of its operand.
        QTest::newRow("LESS_THAN only its own kind")
            << field("n", "LESS_THAN", "{'stringValue':'4'}") << QStringList{"d"};
        // Text "3" in d differs from the number 3 and stays. Document e has no n and f has null,
        // and neither counts as different.
        QTest::newRow("NOT_EQUAL leaves out null and missing")
            << field("n", "NOT_EQUAL", "{'integerValue':'3'}") << QStringList{"a", "b", "d"};
        QTest::newRow("ARRAY_CONTAINS") << field("tags", "ARRAY_CONTAINS", "{'stringValue':'y'}")
                                        << QStringList{"a", "b"};
        // One shared element is enough: a holds x, and no document holds z.
        QTest::newRow("ARRAY_CONTAINS_ANY")
            << field("tags", "ARRAY_CONTAINS_ANY",
                     "{'arrayValue':{'values':[{'stringValue':'x'},{'stringValue':'z'}]}}")
            << QStringList{"a"};
        // No order is asked for, so the rows come by document id, not in the order of the list: s
        // is "a" in document b and "c" in document c.
        QTest::newRow("IN") << field("s", "IN", "{'arrayValue':{'values':[{'stringValue':'a'},{'stringValue':'c'}]}}")
                            << QStringList{"b", "c"};
        // Drops b and a, whose s is "a" and "b". Document f is missing from the result too, as its
        // s is null.
        QTest::newRow("NOT_IN") << field("s", "NOT_IN",
                                         "{'arrayValue':{'values':[{'stringValue':'a'},{'stringValue':'b'}]}}")
                                << QStringList{"c", "d", "e"};
        // A null in the list empties the result, although b, c and d hold neither 1 nor null.
        QTest::newRow("NOT_IN with null matches nothing")
            << field("n", "NOT_IN", "{'arrayValue':{'values':[{'integerValue':'1'},{'nullValue':null}]}}")
            << QStringList{};
        // The first condition leaves a and b, the second drops a, whose n is exactly 1.
        QTest::newRow("AND") << ("{'compositeFilter':{'op':'AND','filters':[" +
                                 field("g", "EQUAL", "{'integerValue':'1'}") + "," +
                                 field("n", "GREATER_THAN", "{'integerValue':'1'}") + "]}}")
                             << QStringList{"b"};
        // The inner group has a single condition, which is valid. Of c and e, where g is 2,
        // neither has "x" in s, so both remain.
        QTest::newRow("nested AND") << ("{'compositeFilter':{'op':'AND','filters':[" +
                                        field("g", "EQUAL", "{'integerValue':'2'}") +
                                        ",{'compositeFilter':{'op':'AND','filters':[" +
                                        field("s", "NOT_EQUAL", "{'stringValue':'x'}") + "]}}]}}")
                                    << QStringList{"c", "e"};
        // The pseudo-field for the document's own name is compared with a full reference, not with
        // the bare id.
        QTest::newRow("__name__") << field("__name__", "GREATER_THAN", "{'referenceValue':'REF_C'}")
                                  << QStringList{"d", "e", "f"};
    }

    void filters()
    {
        QFETCH(QByteArray, where);
        QFETCH(QStringList, expected);
        const HttpResult r = query(
            QByteArray("{'from':[{'collectionId':'voci'}],'where':" + where + "}").replace('\'', '"'));
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r), expected);
    }

    void ordering_data()
    {
        // The tail is put right after the from list inside the same object, so each one but the
        // empty starts with a comma.
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("by document id") << QByteArray("") << QStringList{"a", "b", "c", "d", "e", "f"};
        // Null comes first, then numbers by value whatever their encoding, then text: f, then 1,
        // 2.5 and 3, then "3". Document e has no n, and ordering by a field drops the documents
        // without it.
        QTest::newRow("across kinds, missing left out")
            << QByteArray(",'orderBy':[{'field':{'fieldPath':'n'}}]") << QStringList{"f", "a", "b", "c", "d"};
        QTest::newRow("descending") << QByteArray(",'orderBy':[{'field':{'fieldPath':'n'},'direction':'DESCENDING'}]")
                                    << QStringList{"d", "c", "b", "a", "f"};
        // c and e tie on 2, a and b on 1. The hidden last key is the name, and it takes the
        // direction of the last field given, so e comes before c and b before a.
        QTest::newRow("ties by name, last direction")
            << QByteArray(",'orderBy':[{'field':{'fieldPath':'g'},'direction':'DESCENDING'}]")
            << QStringList{"e", "c", "b", "a"};
        // Within g = 1 the s values are "b" for a and "a" for b, so descending gives a, b. Within
        // g = 2 they are "c" and "e", which gives e, c.
        QTest::newRow("two fields") << QByteArray(",'orderBy':[{'field':{'fieldPath':'g'},'direction':'ASCENDING'},"
                                                  "{'field':{'fieldPath':'s'},'direction':'DESCENDING'}]")
                                    << QStringList{"a", "b", "e", "c"};
        QTest::newRow("name descending")
            << QByteArray(",'orderBy':[{'field':{'fieldPath':'__name__'},'direction':'DESCENDING'}]")
            << QStringList{"f", "e", "d", "c", "b", "a"};
        // The limit cuts after the sorting: the first two by n are f and a, not the first two by
        // id.
        QTest::newRow("limit") << QByteArray(",'orderBy':[{'field':{'fieldPath':'n'}}],'limit':2")
                               << QStringList{"f", "a"};
        // A limit is taken as a JSON number or as text.
        QTest::newRow("limit as text") << QByteArray(",'limit':'1'") << QStringList{"a"};
        // Both documents have g = 1; s is "a" in b and "b" in a, which reverses the order by id.
        QTest::newRow("filter then order")
            << QByteArray(",'where':{'fieldFilter':{'field':{'fieldPath':'g'},'op':'EQUAL',"
                          "'value':{'integerValue':'1'}}},'orderBy':[{'field':{'fieldPath':'s'}}]")
            << QStringList{"b", "a"};
    }

    void ordering()
    {
        QFETCH(QByteArray, tail);
        QFETCH(QStringList, expected);
        const HttpResult r = query(QByteArray("{'from':[{'collectionId':'voci'}]" + tail + "}").replace('\'', '"'));
        QCOMPARE(r.status, 200);
        QCOMPARE(ids(r), expected);
    }

    void rowsCarryDocumentAndReadTime()
    {
        const HttpResult r = query(j("{'from':[{'collectionId':'voci'}],'limit':1}"));
        const ValueMap row = r.jsonArray().first().toMap();
        // Lists compare in order, so the position of the keys is checked too and not just their
        // presence.
        QCOMPARE(row.keys(), QStringList({"document", "readTime"}));
        QCOMPARE(row.value(u"document").toMap().keys(), QStringList({"name", "fields", "createTime", "updateTime"}));
        // A query row and a plain read of the document must agree in full, with the times
        // included.
        QCOMPARE(row.value(u"document"),
                 Value(m_http->getDoc(collection() + QStringLiteral("/a"), m_user.idToken).json()));
    }

    void emptyResultIsOneReadTime()
    {
        // A collection that was never written is no error; it gives the same answer as one with no
        // match.
        const HttpResult r = query(j("{'from':[{'collectionId':'nessuna'}]}"));
        QCOMPARE(r.status, 200);
        const ValueList rows = r.jsonArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().keys(), QStringList({"readTime"}));
        // A limit of 0 is valid and gives no documents, unlike the -1 among the bad queries.
        QCOMPARE(ids(query(j("{'from':[{'collectionId':'voci'}],'limit':0}"))), QStringList());
    }

    void repeatedQuerySeesEachWrite()
    {
        // The same body each time, as a list reloading after a write sends it.
        const QString c = QStringLiteral("users/%1/recenti").arg(m_user.uid);
        const QByteArray newest = j(
            "{'from':[{'collectionId':'recenti'}],"
            "'orderBy':[{'field':{'fieldPath':'createdAt'},'direction':'DESCENDING'}],'limit':2}");
        put(c + "/a", "{'createdAt':{'timestampValue':'2026-01-01T00:00:00Z'}}");
        put(c + "/b", "{'createdAt':{'timestampValue':'2026-01-02T00:00:00Z'}}");
        QCOMPARE(ids(query(newest)), QStringList({"b", "a"}));
        // With no write in between, the second answer must equal the first, wherever it is taken
        // from.
        QCOMPARE(ids(query(newest)), QStringList({"b", "a"}));
        put(c + "/c", "{'createdAt':{'timestampValue':'2026-01-03T00:00:00Z'}}");
        QCOMPARE(ids(query(newest)), QStringList({"c", "b"}));
        // The write moves a from outside the two newest to the top: February for a, then 3 January
        // for c, and b drops out.
        const HttpResult patched = m_http->send("PATCH",
                                                m_http->docs(c + QStringLiteral("/a?updateMask.fieldPaths=createdAt")),
                                                j("{'fields':{'createdAt':{'timestampValue':'2026-02-01T00:00:00Z'}}}"),
                                                BackendHttp::bearer(m_user.idToken));
        QCOMPARE(patched.status, 200);
        QCOMPARE(ids(query(newest)), QStringList({"a", "c"}));
        // With a gone, b must come back within the limit of two. It was not in the previous
        // answer, so taking a row out of that answer would not be enough.
        QCOMPARE(m_http->deleteDoc(c + QStringLiteral("/a"), m_user.idToken).status, 200);
        QCOMPARE(ids(query(newest)), QStringList({"c", "b"}));
        // A delete sent in a commit takes another route than deleteDoc() and must make the kept
        // answer outdated just the same.
        const ValueList writes{ValueMap{{"delete", m_http->documentName(c + QStringLiteral("/c"))}}};
        QCOMPARE(m_http
                     ->json("POST", m_http->docs(QStringLiteral(":commit")), ValueMap{{"writes", writes}},
                            m_user.idToken)
                     .status,
                 200);
        QCOMPARE(ids(query(newest)), QStringList({"b"}));
    }

    // The answer to a query asked again after a write, against the same query read
    // afresh (a body of its own, so no answer kept from before serves it): the
    // same bytes but for the read time. Large documents make a large answer,
    // which the next one shares the unwritten documents of.
    void answerAfterWriteIsAFreshRead_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("padding");
        // These texts are put right after 'orderBy': in the query. An empty list leaves the order
        // by name, and the filtered text below closes its own list and adds a where clause behind
        // it.
        const QByteArray up = "[]";
        const QByteArray down = "[{'field':{'fieldPath':'__name__'},'direction':'DESCENDING'}]";
        // Not the whole collection in name order: only what is written elsewhere leaves its answer as it was.
        const QByteArray filtered = "[{'field':{'fieldPath':'n'}}],'where':{'fieldFilter':{'field':{'fieldPath':'n'},"
                                    "'op':'GREATER_THAN','value':{'stringValue':'d03'}}}";
        // The collection starts with d03, d04, d05, d07 and d09. The count is the number of rows
        // after the write when nothing is filtered: 5 if a document is changed or the write is
        // elsewhere, 6 after a creation, 4 after a deletion.
        const struct
        {
            const char* what;
            const char* method;
            const char* path;
            int count;
        } writes[] = {
            {"changed first", "PATCH", "d03", 5},
            {"changed in the middle", "PATCH", "d05", 5},
            {"changed last", "PATCH", "d09", 5},
            {"created first", "PATCH", "d00", 6},
            {"created between", "PATCH", "d04x", 6},
            {"created last", "PATCH", "d99", 6},
            {"deleted first", "DELETE", "d03", 4},
            {"deleted last", "DELETE", "d09", 4},
            {"in a sub-collection", "PATCH", "d05/sotto/x", 5},
            {"in another collection", "PATCH", "../altre/d05", 5},
        };
        // With the larger padding the five documents together make an answer of about 1.5 MB.
        for (const int padding : {0, 300 * 1024}) {
            for (const auto& [name, order] :
                 {std::pair{"ascending", up}, std::pair{"descending", down}, std::pair{"filtered", filtered}}) {
                for (const auto& w : writes)
                    QTest::addRow("%s, %s%s", name, w.what, padding ? ", large" : "")
                        << order << QString::fromLatin1(w.method) << QString::fromLatin1(w.path) << w.count << padding;
            }
        }
    }

    void answerAfterWriteIsAFreshRead()
    {
        QFETCH(QByteArray, order);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(int, count);
        QFETCH(int, padding);
        // Gives each row a collection of its own (anno1, anno2 and so on), so neither documents
        // nor kept answers pass from one row to the next.
        static int round = 0;
        const QString name = QStringLiteral("anno%1").arg(++round);
        const QString c = QStringLiteral("users/%1/%2").arg(m_user.uid, name);
        // d04 is written last but sorts second, so the order of writing cannot pass for the order
        // by name. The padding repeats the digit of the id, '3' for d03, and a text joined to the
        // wrong document would show.
        for (const char* id : {"d03", "d05", "d07", "d09", "d04"})
            put(c + u'/' + QLatin1StringView(id), "{'n':{'stringValue':'" + QByteArray(id) +
                                                      "'},'testo':{'stringValue':'" + QByteArray(padding, id[2]) +
                                                      "'}}");
        const QByteArray asked = "{'from':[{'collectionId':'" + name.toUtf8() + "'}],'orderBy':" + order + "}";
        // Spaces behind the query change the bytes of the body but not its meaning. The status is
        // checked in an inner lambda because QCOMPARE returns without a value, which a lambda that
        // returns text does not allow. The read time is blanked, as it differs between two reads.
        const auto answer = [&](const QByteArray& spaces) {
            const HttpResult r = query(j(asked.constData()) + spaces);
            [&] { QCOMPARE(r.status, 200); }();
            static const QRegularExpression readTime(QStringLiteral("\"readTime\":\"[^\"]*\""));
            return QString::fromUtf8(r.body).replace(readTime, QStringLiteral("\"readTime\":\"\""));
        };
        // The first call asks the query in the form that is repeated after each write. The
        // comparisons use one, two, three and four spaces in turn, so that no fresh read sends a
        // body already used.
        QCOMPARE(answer({}), answer(" "));
        const QString target = c + u'/' + path;
        // Only the PATCH path is cleaned, as only there a row climbs out with "..":
        // anno1/../altre/d05 becomes altre/d05. The DELETE rows name documents directly.
        if (method == u"DELETE")
            QCOMPARE(m_http->deleteDoc(target, m_user.idToken).status, 200);
        else
            put(QDir::cleanPath(target), "{'v':{'stringValue':'nuovo'}}");
        const QString again = answer({});
        QCOMPARE(again, answer("  "));
        // The counts do not hold for the filtered rows: n greater than "d03" leaves out d03
        // itself, so there are four rows even before the write.
        if (!order.contains("where"))
            QCOMPARE(QJsonDocument::fromJson(again.toUtf8()).array().size(), count);
        // And again after more writes, each answer made from the one before it.
        put(c + QStringLiteral("/d07"), "{'n':{'stringValue':'ancora'}}");
        QCOMPARE(answer({}), answer("   "));
        // Back to the large size, but filled with 'x' instead of the first '7', so the very first
        // text of d07 would not pass either.
        put(c + QStringLiteral("/d07"),
            "{'n':{'stringValue':'d07'},'testo':{'stringValue':'" + QByteArray(padding, 'x') + "'}}");
        QCOMPARE(answer({}), answer("    "));
    }

    void readsBesideWritesSeeWholeCommits()
    {
        // Queries in flight on several connections while commits of two documents
        // each are answered: every answer holds both of a commit or neither, and a
        // query sent after a commit's answer holds that commit.
        const QString c = QStringLiteral("users/%1/coppie").arg(m_user.uid);
        // One fixed body for the queries in flight and for the one after each commit, so that they
        // may meet the same kept answer.
        const QByteArray body =
            "{\"structuredQuery\":" +
            j("{'from':[{'collectionId':'coppie'}],'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}]}") +
            "}";
        QNetworkAccessManager nam;
        const QNetworkRequest request = queryRequest();
        // The handlers below write to this list and to the counter by reference, so the test waits
        // for the last reply before it reads them.
        QList<ValueList> answers;
        int inFlight = 0;
        // Returns at once. The reply is handled when the event loop runs, at the latest in the
        // wait after the loop.
        const auto send = [&] {
            ++inFlight;
            QNetworkReply* reply = nam.post(request, body);
            connect(reply, &QNetworkReply::finished, this, [&, reply] {
                --inFlight;
                reply->deleteLater();
                // A failed request adds a single text row, so the number of answers still adds up
                // and the check of each answer finds the failure.
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                    answers.append(Json::parse(reply->readAll()).toList());
                else
                    answers.append(ValueList{Value(QStringLiteral("failed"))});
            });
        };
        constexpr int commits = 12;
        for (int i = 0; i < commits; ++i) {
            // Four queries are posted before each commit and not waited for, so they can be read
            // before, during or after it: 48 in all over the 12 commits.
            for (int k = 0; k < 4; ++k)
                send();
            ValueList writes;
            for (const char* side : {"a", "b"}) {
                // The number is padded to two digits, giving 03-a and 03-b for i = 3. Both
                // documents carry the same data value, so they stand side by side when sorted by
                // it.
                const QString name = m_http->documentName(
                    c + QStringLiteral("/%1-%2").arg(i, 2, 10, QChar(u'0')).arg(QLatin1StringView(side)));
                writes.append(
                    ValueMap{{"update", ValueMap{{"name", name}, {"fields", ValueMap{{"data", Typed::integer(i)}}}}}});
            }
            QCOMPARE(m_http
                         ->json("POST", m_http->docs(QStringLiteral(":commit")), ValueMap{{"writes", writes}},
                                m_user.idToken)
                         .status,
                     200);
            // Asked after the commit was answered, so it must hold that commit and those before
            // it.
            const QStringList after = ids(
                m_http->send("POST", m_http->docs(QStringLiteral("users/%1:runQuery").arg(m_user.uid)), body,
                             BackendHttp::bearer(m_user.idToken)));
            // Two documents for each commit so far: 2 after the first, 24 after the twelfth.
            QCOMPARE(after.size(), 2 * (i + 1));
        }
        QVERIFY(QTest::qWaitFor([&] { return inFlight == 0; }, 30000));
        QCOMPARE(answers.size(), 4 * commits);
        for (const ValueList& rows : answers) {
            QStringList names;
            for (const Value& row : rows) {
                const QString name = row.toMap().value(u"document").toMap().value(u"name").toString();
                if (!name.isEmpty())
                    names << name.mid(name.lastIndexOf(u'/') + 1);
            }
            // An answer read before the first commit has one row as well, but that row is an
            // object with a read time and no text, and it passes with no names.
            QCOMPARE(rows.size() == 1 && rows.first().isString(), false);
            // An odd number would mean that one half of a commit was seen without the other.
            QCOMPARE(names.size() % 2, 0);
            // The descending order applies to the name as well, so b comes before a in each pair:
            // 03-b with its last letter replaced must equal the next name, 03-a.
            for (qsizetype k = 0; k + 1 < names.size(); k += 2)
                QCOMPARE(names[k].chopped(1) + u'a', names[k + 1]);
        }
    }

    void identicalQueriesAtOnceEachGetTheWholeAnswer()
    {
        // Clients opening the same list at once send the same query: one read
        // makes the answer and the others wait for it. Each gets it whole, and
        // after a write every one of them sees the write.
        const QString c = QStringLiteral("users/%1/elenco").arg(m_user.uid);
        // At 2000 characters of text each, the documents make an answer of more than 600 KB, long
        // enough for a cut to show.
        constexpr int documents = 300;
        ValueList writes;
        for (int i = 0; i < documents; ++i) {
            const QString name = m_http->documentName(c + QStringLiteral("/d%1").arg(i, 3, 10, QChar(u'0')));
            // n equals the number in the name, so d000 is the first row and d299 the last. The
            // letter goes round with i, a for 0 and b for 27.
            const ValueMap fields{{"n", Typed::integer(i)}, {"testo", Typed::str(QString(2000, QChar(u'a' + i % 26)))}};
            writes.append(ValueMap{{"update", ValueMap{{"name", name}, {"fields", fields}}}});
        }
        QCOMPARE(m_http
                     ->json("POST", m_http->docs(QStringLiteral(":commit")), ValueMap{{"writes", writes}},
                            m_user.idToken)
                     .status,
                 200);
        const QByteArray body = "{\"structuredQuery\":" +
                                j("{'from':[{'collectionId':'elenco'}],'orderBy':[{'field':{'fieldPath':'n'}}]}") + "}";
        QNetworkAccessManager nam;
        const QNetworkRequest request = queryRequest();
        for (int round = 0; round < 3; ++round) {
            // Each round starts with a write, so the answer kept from the round before is
            // outdated. The n is sent along because a document without it would drop out of the
            // ordered list.
            put(c + QStringLiteral("/d000"),
                "{'n':{'integerValue':'0'},'giro':{'integerValue':'" + QByteArray::number(round) + "'}}");
            QList<QByteArray> answers;
            // Qt's manager opens up to six connections to one host, so these six can all be under
            // way together.
            for (int k = 0; k < 6; ++k) {
                QNetworkReply* reply = nam.post(request, body);
                connect(reply, &QNetworkReply::finished, this, [&answers, reply] {
                    reply->deleteLater();
                    const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
                    answers.append(ok ? reply->readAll() : QByteArray("failed"));
                });
            }
            // The handlers hold a reference to the list of this round, which must not end before
            // the six replies are in.
            QVERIFY(QTest::qWaitFor([&] { return answers.size() == 6; }, 30000));
            for (const QByteArray& answer : answers) {
                // Compared byte for byte with the read time left in, as the six are to share one
                // read.
                QCOMPARE(answer, answers.first());
                const ValueList rows = Json::parse(answer).toList();
                QCOMPARE(rows.size(), documents);
                // The first row is d000, whose giro must be the number of this round: an answer
                // from before the write would hold a lower one or none.
                const ValueMap first = rows.first().toMap().value(u"document").toMap().value(u"fields").toMap();
                QCOMPARE(first.value(u"giro").toMap().value(u"integerValue").toString(), QString::number(round));
                // The last row must have its full text, which shows that the end of the answer
                // arrived.
                const ValueMap last = rows.last().toMap().value(u"document").toMap().value(u"fields").toMap();
                QCOMPARE(last.value(u"testo").toMap().value(u"stringValue").toString().size(), 2000);
            }
        }
    }

    void badQueries_data()
    {
        QTest::addColumn<QByteArray>("structuredQuery");
        // The rows below must be refused with the same 400, not answered with an empty or a wider
        // list.
        QTest::newRow("unknown operator") << j(
            "{'from':[{'collectionId':'voci'}],'where':{'fieldFilter':{'field':{'fieldPath':'n'},'op':'LIKE','value':{'integerValue':'1'}}}}");
        QTest::newRow("IN without a list") << j(
            "{'from':[{'collectionId':'voci'}],'where':{'fieldFilter':{'field':{'fieldPath':'n'},'op':'IN','value':{'integerValue':'1'}}}}");
        QTest::newRow("OR") << j(
            "{'from':[{'collectionId':'voci'}],'where':{'compositeFilter':{'op':'OR','filters':[]}}}");
        // An integer travels as text, so its content has to be checked as a number: 'x' has the
        // right JSON type and is still refused.
        QTest::newRow("bad value") << j(
            "{'from':[{'collectionId':'voci'}],'where':{'fieldFilter':{'field':{'fieldPath':'n'},'op':'EQUAL','value':{'integerValue':'x'}}}}");
        // A name with a hyphen is not a plain path segment; it would have to be quoted with
        // backticks.
        QTest::newRow("bad field path") << j(
            "{'from':[{'collectionId':'voci'}],'where':{'fieldFilter':{'field':{'fieldPath':'a-b'},'op':'EQUAL','value':{'nullValue':null}}}}");
        QTest::newRow("no from") << j("{}");
        QTest::newRow("two collections") << j("{'from':[{'collectionId':'voci'},{'collectionId':'altre'}]}");
        QTest::newRow("all descendants") << j("{'from':[{'collectionId':'voci','allDescendants':true}]}");
        QTest::newRow("negative limit") << j("{'from':[{'collectionId':'voci'}],'limit':-1}");
        QTest::newRow("bad direction") << j(
            "{'from':[{'collectionId':'voci'}],'orderBy':[{'field':{'fieldPath':'n'},'direction':'UP'}]}");
        // An unknown key is refused and not passed over, or a misspelt clause would quietly give
        // an unsorted or unfiltered list.
        QTest::newRow("unknown key") << j("{'from':[{'collectionId':'voci'}],'sort':[]}");
        // query() wraps this in a valid object, so it is the value of structuredQuery that is
        // wrong and not the body as a whole.
        QTest::newRow("not an object") << j("[]");
    }

    void badQueries()
    {
        QFETCH(QByteArray, structuredQuery);
        const HttpResult r = query(structuredQuery);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    void topLevelConfigFromTheSeed()
    {
        // The empty parent stands for the root of the database, where the other queries start from
        // the user's document. An ordinary user's token is enough to read this collection.
        const HttpResult r = m_http->runQuery(QString(),
                                              ValueMap{{"from", ValueList{ValueMap{{"collectionId", "app_config"}}}}},
                                              m_user.idToken);
        QCOMPARE(r.status, 200);
        const QStringList trovati = ids(r);
        // The extra parentheses keep the commas of the braces from splitting the macro's
        // arguments.
        QCOMPARE(trovati, (QStringList{"forfettario_rates", "partner_conti", "partner_investimenti"}));
        const ValueMap fields = r.jsonArray()
                                    .at(trovati.indexOf(u"forfettario_rates"))
                                    .toMap()
                                    .value(u"document")
                                    .toMap()
                                    .value(u"fields")
                                    .toMap();
        // The integer arrives as text and is compared with "2026", while the real on the next line
        // is a JSON number.
        QCOMPARE(fields.value(u"anno").toMap().value(u"integerValue"), Value("2026"));
        QCOMPARE(fields.value(u"limiteRicavi").toMap().value(u"doubleValue").toDouble(), 85000.0);
        // These keys are not in alphabetical order, so the comparison also checks that a map keeps
        // its order through storage and reading.
        QCOMPARE(fields.value(u"coefficienti").toMap().value(u"mapValue").toMap().value(u"fields").toMap().keys(),
                 QStringList({"commercio_ristorazione", "ambulante_altri", "intermediari", "altre_attivita",
                              "professionisti", "costruzioni_immobiliare"}));
    }

    void demoAccountFromTheSeed()
    {
        QFile seed(LocalBackendProcess::demoSeedFile());
        QVERIFY(seed.open(QIODevice::ReadOnly));
        // The credentials are read from the seed itself, so they can change there without touching
        // this test; only the address compared at the end is fixed.
        const ValueMap account = Json::parseObject(seed.readAll()).value(u"accounts").toList().first().toMap();
        const HttpResult r = m_http->identity(QStringLiteral("signInWithPassword"),
                                              ValueMap{{"email", account.value(u"email")},
                                                       {"password", account.value(u"password")},
                                                       {"returnSecureToken", true}});
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"email").toString(), QStringLiteral("demo@brivana.local"));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendQuery)
#include "test_localbackend_query.moc"
