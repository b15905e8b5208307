/*
 * Drives a running local backend over HTTP and checks how it stores, merges, returns and refuses
 * documents, from single writes to batch reads. One server process, one client and one user are
 * made before the first test and shared by the rest, so the tests keep apart by writing to
 * different paths. Writes go out with typed fields through patchDoc, or as hand-written JSON
 * through patchRaw; the stored result is then read back and compared. Table-driven tests take
 * their rows from the slot of the same name ending in _data.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QTest>

#include <memory>

// Qt Test calls initTestCase first, then the other private slots in the order they are declared,
// and cleanupTestCase last. A failed QVERIFY or QCOMPARE returns from the slot at once, so the
// steps after it do not run.
class TestLocalBackendDocuments : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    // Held by pointer because the client needs the server's base URL, which is known only once the
    // server has started. Declared after m_backend, so it is destroyed before it.
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;
    // Never reset between tests: a reset would hand out paths that earlier tests have already
    // written.
    int m_docs = 0;

    // The counter goes up before use, so the first call gives users/<uid>/prove/doc1 and the next
    // one doc2. A call only picks a name and writes nothing, which the tests on missing documents
    // rely on.
    QString newPath() { return QStringLiteral("users/%1/prove/doc%2").arg(m_user.uid).arg(++m_docs); }

    // Reads the document afresh from the server and keeps only its fields. The status is not
    // looked at here, so a failed read shows up only as a difference in the caller's comparison.
    ValueMap fieldsOf(const QString& path)
    {
        return m_http->getDoc(path, m_user.idToken).json().value(u"fields").toMap();
    }

    // Sends the bytes exactly as given, so a test can choose the JSON spelling itself, such as an
    // integer written as the number 42. Path and query travel in one string, joined by the caller
    // with '?'.
    HttpResult patchRaw(const QString& pathAndQuery, const QByteArray& body)
    {
        return m_http->send("PATCH", m_http->docs(pathAndQuery), body, BackendHttp::bearer(m_user.idToken));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start() gives an empty URL on failure. Returning here with a failure makes Qt Test skip
        // the tests, which would otherwise use a null m_http.
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void missingDocumentIs404()
    {
        // The path is reserved but never written, so nothing can be there.
        const QString path = newPath();
        const HttpResult r = m_http->getDoc(path, m_user.idToken);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.errorStatus(), QStringLiteral("NOT_FOUND"));
        // The numeric code inside the body must agree with the HTTP status, and the message must
        // hold the full document name.
        QCOMPARE(r.json().value(u"error").toMap().value(u"code").toInt(), 404);
        QVERIFY(r.errorMessage().contains(m_http->documentName(path)));
    }

    // Writes b before a on purpose: a server that sorted its fields by name would give a, b and
    // fail the order check.
    void documentShape()
    {
        const QString path = newPath();
        const HttpResult w = m_http->patchDoc(path, {{"b", Typed::integer(5)}, {"a", Typed::str("x")}}, m_user.idToken);
        QCOMPARE(w.status, 200);
        const HttpResult r = m_http->getDoc(path, m_user.idToken);
        QCOMPARE(r.status, 200);
        const ValueMap doc = r.json();
        // Compared as a list, so this fixes both which keys are present and the order they come
        // in.
        QCOMPARE(doc.keys(), QStringList({"name", "fields", "createTime", "updateTime"}));
        QCOMPARE(doc.value(u"name").toString(), m_http->documentName(path));
        // Fields keep the order they were written in; integers come back as decimal texts.
        QCOMPARE(doc.value(u"fields").toMap().keys(), QStringList({"b", "a"}));
        QCOMPARE(doc.value(u"fields").toMap().value(u"b").toMap().value(u"integerValue"), Value("5"));
        QVERIFY(doc.value(u"createTime").toString().endsWith(u'Z'));
        // The answer to a write is the whole document, times included, exactly as a later read
        // gives it.
        QCOMPARE(w.json(), doc);
    }

    // A document without fields still exists, but its JSON leaves out the "fields" key instead of
    // giving an empty map. Readers must cope with the key being absent.
    void emptyDocumentHasNoFields()
    {
        const QString path = newPath();
        QCOMPARE(m_http->patchDoc(path, {}, m_user.idToken).status, 200);
        const ValueMap doc = m_http->getDoc(path, m_user.idToken).json();
        QVERIFY(!doc.contains(u"fields"));
        // Tells a real empty document from an error answer, which would lack "fields" as well.
        QVERIFY(doc.contains(u"updateTime"));
    }

    // Without a mask the body becomes the whole document: {a:1, b:2} followed by {c:3} leaves only
    // c.
    void patchWithoutMaskReplaces()
    {
        const QString path = newPath();
        const ValueMap first =
            m_http->patchDoc(path, {{"a", Typed::integer(1)}, {"b", Typed::integer(2)}}, m_user.idToken).json();
        const ValueMap second = m_http->patchDoc(path, {{"c", Typed::integer(3)}}, m_user.idToken).json();
        QCOMPARE(second.value(u"fields").toMap().keys(), QStringList({"c"}));
        // Replacing the fields is an update, not a delete and a new creation, so createTime stays.
        // updateTime must differ even though the two writes follow each other directly.
        QCOMPARE(second.value(u"createTime"), first.value(u"createTime"));
        QVERIFY(second.value(u"updateTime") != first.value(u"updateTime"));
    }

    // Every row starts from the document stored in updateMask(): keep = 'k', gone = 1, profilo =
    // {x:1, y:2}. The JSON is written with single quotes for legibility and turned into double
    // quotes there. In the expected texts a changed field keeps its place and a new one goes to
    // the end.
    void updateMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("named fields set, others kept")
            << "updateMask.fieldPaths=nuovo" << QByteArray("{'nuovo':{'booleanValue':true}}")
            << QByteArray(
                   "{'keep':{'stringValue':'k'},'gone':{'integerValue':'1'},'profilo':"
                   "{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'2'}}}},'nuovo':{'booleanValue':true}}");
        // The mask names the field but the body does not carry it: that is how a field is removed.
        QTest::newRow("named and absent: deleted")
            << "updateMask.fieldPaths=gone" << QByteArray("{}")
            << QByteArray(
                   "{'keep':{'stringValue':'k'},'profilo':{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'2'}}}}}");
        // The mask names the map itself, so x and y go and only z is left; entries are not merged.
        QTest::newRow("a top-level map is replaced whole")
            << "updateMask.fieldPaths=profilo"
            << QByteArray("{'profilo':{'mapValue':{'fields':{'z':{'integerValue':'3'}}}}}")
            << QByteArray(
                   "{'keep':{'stringValue':'k'},'gone':{'integerValue':'1'},'profilo':{'mapValue':{'fields':{'z':{'integerValue':'3'}}}}}");
        // The dot leads into the map: y goes from 2 to 9 while x, not named, stays 1.
        QTest::newRow("a nested path changes one entry")
            << "updateMask.fieldPaths=profilo.y"
            << QByteArray("{'profilo':{'mapValue':{'fields':{'y':{'integerValue':'9'}}}}}")
            << QByteArray(
                   "{'keep':{'stringValue':'k'},'gone':{'integerValue':'1'},'profilo':{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'9'}}}}}");
        // The mask decides what is written, so extra = 7 is dropped without an error.
        QTest::newRow("body fields outside the mask are ignored")
            << "updateMask.fieldPaths=keep" << QByteArray("{'keep':{'stringValue':'K'},'extra':{'integerValue':'7'}}")
            << QByteArray(
                   "{'keep':{'stringValue':'K'},'gone':{'integerValue':'1'},'profilo':{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'2'}}}}}");
        // %60 is an encoded back quote. Quoted, a.b is one field whose name holds a dot, not entry
        // b of a map a. One request here adds, deletes and changes: a.b is set to null, which is a
        // stored value and not a removal, gone is absent from the body and goes, and keep is
        // overwritten.
        QTest::newRow("several paths, back-quoted name")
            << "updateMask.fieldPaths=%60a.b%60&updateMask.fieldPaths=gone&updateMask.fieldPaths=keep"
            << QByteArray("{'a.b':{'nullValue':null},'keep':{'stringValue':'K'}}")
            << QByteArray(
                   "{'keep':{'stringValue':'K'},'profilo':{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'2'}}}},'a.b':{'nullValue':null}}");
    }

    // Stores the common starting document, sends the row's masked patch, then reads the result
    // back from the server instead of trusting the patch answer.
    void updateMask()
    {
        QFETCH(QString, mask);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        const QString path = newPath();
        const QByteArray stored =
            "{'fields':{'keep':{'stringValue':'k'},'gone':{'integerValue':'1'},"
            "'profilo':{'mapValue':{'fields':{'x':{'integerValue':'1'},'y':{'integerValue':'2'}}}}}}";
        // replace() changes its object in place, so it works on a copy of the const text.
        QCOMPARE(patchRaw(path, QByteArray(stored).replace('\'', '"')).status, 200);
        // The row's body holds only the fields, so the "fields" wrapper is added here.
        const HttpResult r = patchRaw(path + u'?' + mask, "{\"fields\":" + body.replace('\'', '"') + "}");
        QCOMPARE(r.status, 200);
        // Comparing the written JSON and not the maps makes field order and value spelling count
        // too.
        QCOMPARE(Json::write(fieldsOf(path)), expected.replace('\'', '"'));
    }

    // A mask alone does not require the document to exist. Field b is named but not sent, which
    // would delete it; with nothing to delete it is simply not there, and the new document holds
    // only a.
    void maskOnMissingDocumentCreatesIt()
    {
        const QString path = newPath();
        QCOMPARE(m_http
                     ->patchDoc(path + QStringLiteral("?updateMask.fieldPaths=a&updateMask.fieldPaths=b"),
                                {{"a", Typed::integer(1)}}, m_user.idToken)
                     .status,
                 200);
        QCOMPARE(fieldsOf(path).keys(), QStringList({"a"}));
    }

    // `exists` says whether a document is written before the request. STORED in a query is
    // replaced by that document's own updateTime. An empty errorStatus goes with the rows that
    // succeed.
    void preconditions_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("errorStatus");
        QTest::newRow("exists=true, present") << true << "currentDocument.exists=true" << 200 << "";
        QTest::newRow("exists=true, missing") << false << "currentDocument.exists=true" << 404 << "NOT_FOUND";
        QTest::newRow("exists=false, missing") << false << "currentDocument.exists=false" << 200 << "";
        QTest::newRow("exists=false, present") << true << "currentDocument.exists=false" << 409 << "ALREADY_EXISTS";
        QTest::newRow("updateTime matches") << true << "currentDocument.updateTime=STORED" << 200 << "";
        QTest::newRow("updateTime differs")
            << true << "currentDocument.updateTime=2020-01-01T00:00:00Z" << 400 << "FAILED_PRECONDITION";
        // A missing document fails an updateTime condition with 400, whereas exists=true on a
        // missing document gives 404.
        QTest::newRow("updateTime, missing")
            << false << "currentDocument.updateTime=2020-01-01T00:00:00Z" << 400 << "FAILED_PRECONDITION";
        // Both conditions would hold on their own; it is giving the two together that is refused.
        QTest::newRow("both kinds") << true << "currentDocument.exists=true&currentDocument.updateTime=STORED" << 400
                                    << "INVALID_ARGUMENT";
        // A time that cannot be read is a bad argument, not a condition that failed.
        QTest::newRow("bad time") << true << "currentDocument.updateTime=ieri" << 400 << "INVALID_ARGUMENT";
    }

    void preconditions()
    {
        QFETCH(bool, exists);
        QFETCH(QString, query);
        QFETCH(int, status);
        QFETCH(QString, errorStatus);
        // Both methods must obey the same conditions. Each pass takes a new path, since a
        // successful PATCH or DELETE would change what the other one finds.
        for (const QByteArray& method : {QByteArray("PATCH"), QByteArray("DELETE")}) {
            const QString path = newPath();
            QString storedTime;
            if (exists)
                storedTime = m_http->patchDoc(path, {{"v", Typed::integer(1)}}, m_user.idToken)
                                 .json()
                                 .value(u"updateTime")
                                 .toString();
            // Works on a copy of the query: replacing STORED in the original would leave the
            // DELETE pass with the updateTime of the PATCH pass's document. The time is
            // percent-encoded because it goes into a query string. When no document was written
            // storedTime is empty, and those rows do not use STORED.
            const QString q = QString(query).replace(QStringLiteral("STORED"),
                                                     QString::fromLatin1(QUrl::toPercentEncoding(storedTime)));
            const HttpResult r = method == "PATCH"
                                     ? m_http->patchDoc(path + u'?' + q, {{"v", Typed::integer(2)}}, m_user.idToken)
                                     : m_http->deleteDoc(path + u'?' + q, m_user.idToken);
            QCOMPARE(r.status, status);
            QCOMPARE(r.errorStatus(), errorStatus);
            // A refused write changes nothing.
            const HttpResult after = m_http->getDoc(path, m_user.idToken);
            // A refused write must neither create a missing document nor remove an existing one.
            if (status != 200)
                QCOMPARE(after.status, exists ? 200 : 404);
            // An unchanged updateTime shows that the refused request did not write the document
            // again.
            if (status != 200 && exists)
                QCOMPARE(after.json().value(u"updateTime").toString(), storedTime);
        }
    }

    // A POST to a collection leaves the choice of the id to the server, which gives it back only
    // as part of the document name.
    void createMakesAnId()
    {
        const QString collection = QStringLiteral("users/%1/clienti").arg(m_user.uid);
        const HttpResult r = m_http->json("POST", m_http->docs(collection),
                                          ValueMap{{"fields", ValueMap{{"n", Typed::str("Rossi")}}}}, m_user.idToken);
        QCOMPARE(r.status, 200);
        const QString name = r.json().value(u"name").toString();
        QVERIFY(name.startsWith(m_http->documentName(collection) + u'/'));
        // The id is what follows the last slash, 20 characters long; reading the document under it
        // proves that the name in the answer is the one stored.
        const QString id = name.mid(name.lastIndexOf(u'/') + 1);
        QCOMPARE(id.size(), 20);
        QCOMPARE(fieldsOf(collection + u'/' + id).value(u"n").toMap().value(u"stringValue").toString(),
                 QStringLiteral("Rossi"));
        // Same collection, second POST: a new name must come back, not the first document again.
        const HttpResult again = m_http->json("POST", m_http->docs(collection), ValueMap{{"fields", ValueMap()}},
                                              m_user.idToken);
        QVERIFY(again.json().value(u"name").toString() != name);
    }

    // The caller picks the id through documentId. Unlike a PATCH without conditions, a second POST
    // to the same id is refused with 409 and does not overwrite. The fixed id "scelto" is free at
    // the start because the user is new.
    void createWithGivenId()
    {
        const QString collection = QStringLiteral("users/%1/clienti").arg(m_user.uid);
        const HttpResult r = m_http->json("POST", m_http->docs(collection + QStringLiteral("?documentId=scelto")),
                                          ValueMap{{"fields", ValueMap()}}, m_user.idToken);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"name").toString(), m_http->documentName(collection + QStringLiteral("/scelto")));
        const HttpResult twice = m_http->json("POST", m_http->docs(collection + QStringLiteral("?documentId=scelto")),
                                              ValueMap{{"fields", ValueMap()}}, m_user.idToken);
        QCOMPARE(twice.status, 409);
        QCOMPARE(twice.errorStatus(), QStringLiteral("ALREADY_EXISTS"));
    }

    void deleteRemoves()
    {
        const QString path = newPath();
        m_http->patchDoc(path, {{"v", Typed::integer(1)}}, m_user.idToken);
        const HttpResult r = m_http->deleteDoc(path, m_user.idToken);
        QCOMPARE(r.status, 200);
        // The answer to a delete is an empty JSON object, compared byte for byte.
        QCOMPARE(r.body, QByteArray("{}"));
        QCOMPARE(m_http->getDoc(path, m_user.idToken).status, 404);
        // Deleting what is not there succeeds, as Firestore does.
        QCOMPARE(m_http->deleteDoc(path, m_user.idToken).status, 200);
    }

    // Deleting a document does not reach below it: figli/uno stays readable although its parent is
    // gone.
    void deleteKeepsSubcollections()
    {
        const QString path = newPath();
        m_http->patchDoc(path, {}, m_user.idToken);
        m_http->patchDoc(path + QStringLiteral("/figli/uno"), {}, m_user.idToken);
        m_http->deleteDoc(path, m_user.idToken);
        QCOMPARE(m_http->getDoc(path + QStringLiteral("/figli/uno"), m_user.idToken).status, 200);
    }

    // Values may be sent in several spellings but come back in one. The integer 42 returns as the
    // text '42'. The time 10:30:00.123456789+01:00 returns in UTC as 09:30:00.123456Z: one hour
    // earlier and cut to microseconds, as rounding would give .123457. An empty array stays {}
    // with no "values" list.
    void valuesComeBackCanonical()
    {
        const QString path = newPath();
        const QByteArray body =
            "{'fields':{'i':{'integerValue':42},'d':{'doubleValue':1.5},'t':{'timestampValue':'2025-03-01T10:30:00.123456789+01:00'},"
            "'n':{'doubleValue':'NaN'},'b':{'bytesValue':'AAEC'},'g':{'geoPointValue':{'latitude':45.5,'longitude':9.2}},"
            "'r':{'referenceValue':'projects/demo-brivana/databases/(default)/documents/users/x'},"
            "'l':{'arrayValue':{'values':[{'stringValue':'s'},{'nullValue':null}]}},'e':{'arrayValue':{}},"
            "'m':{'mapValue':{'fields':{'k':{'booleanValue':false}}}}}}";
        QCOMPARE(patchRaw(path, QByteArray(body).replace('\'', '"')).status, 200);
        const QByteArray expected =
            "{'i':{'integerValue':'42'},'d':{'doubleValue':1.5},'t':{'timestampValue':'2025-03-01T09:30:00.123456Z'},"
            "'n':{'doubleValue':'NaN'},'b':{'bytesValue':'AAEC'},'g':{'geoPointValue':{'latitude':45.5,'longitude':9.2}},"
            "'r':{'referenceValue':'projects/demo-brivana/databases/(default)/documents/users/x'},"
            "'l':{'arrayValue':{'values':[{'stringValue':'s'},{'nullValue':null}]}},'e':{'arrayValue':{}},"
            "'m':{'mapValue':{'fields':{'k':{'booleanValue':false}}}}}";
        // The text comparison also checks that the ten fields come back in the order they were
        // sent.
        QCOMPARE(Json::write(fieldsOf(path)), QByteArray(expected).replace('\'', '"'));
    }

    void documentIdsAreDecoded()
    {
        // %20 is a space, %3A a colon and %C3%A0 the two UTF-8 bytes of à. arg() fills only the
        // lowest-numbered marker, here %1, so %20 and %3 survive; a second arg() call would
        // replace the %3.
        const QString path = QStringLiteral("users/%1/prove/con%20spazio%3Ae%C3%A0").arg(m_user.uid);
        const HttpResult r = m_http->patchDoc(path, {}, m_user.idToken);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json().value(u"name").toString(),
                 m_http->documentName(QStringLiteral("users/%1/prove/con spazio:eà").arg(m_user.uid)));
        QCOMPARE(m_http->getDoc(path, m_user.idToken).status, 200);
    }

    // Documents have an even number of path segments and collections an odd one: users/UID is a
    // document, users/UID/prove a collection. UID stands for the user's id, which is not known
    // when the rows are built. In the last row %2F decodes to a slash within one segment, which an
    // id may not hold.
    void pathErrors_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("collection read as document") << QByteArray("GET") << "users/UID/prove" << 400;
        QTest::newRow("patch of a collection") << QByteArray("PATCH") << "users/UID/prove" << 400;
        QTest::newRow("post to a document") << QByteArray("POST") << "users/UID" << 400;
        QTest::newRow("empty segment") << QByteArray("GET") << "users/UID//x" << 400;
        QTest::newRow("reserved id") << QByteArray("GET") << "users/UID/prove/__x__" << 400;
        QTest::newRow("slash inside an id") << QByteArray("GET") << "users/UID/prove/a%2Fb" << 400;
    }

    void pathErrors()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        // The token is valid and the paths lie under its own user, so the refusals come from the
        // shape of the path and not from missing rights.
        const HttpResult r = m_http->send(method,
                                          m_http->docs(QString(path).replace(QStringLiteral("UID"), m_user.uid)),
                                          method == "GET" ? QByteArray() : QByteArray("{}"),
                                          BackendHttp::bearer(m_user.idToken, QByteArray()));
        QCOMPARE(r.status, status);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
    }

    // The path is spelled out in full because it has to name another project. The user id and
    // token are good, so only the project can cause the 404.
    void otherProjectIsNotFound()
    {
        const HttpResult r = m_http->send("GET",
                                          QStringLiteral("/v1/projects/altro/databases/(default)/documents/users/") +
                                              m_user.uid,
                                          {}, BackendHttp::bearer(m_user.idToken, QByteArray()));
        QCOMPARE(r.status, 404);
        QCOMPARE(r.errorStatus(), QStringLiteral("NOT_FOUND"));
    }

    // Several documents in one read: each found one whole, each missing one by
    // name, in the order asked; one the caller may not read refuses them all.
    void batchGet()
    {
        const QString a = newPath();
        const QString b = newPath();
        const QString assente = newPath();
        QCOMPARE(m_http->patchDoc(a, {{"n", Typed::integer(1)}}, m_user.idToken).status, 200);
        QCOMPARE(m_http->patchDoc(b, {}, m_user.idToken).status, 200);
        // Turns short paths into the full document names the request needs. It returns the raw
        // result, so the same helper serves the good request and the refused ones.
        const auto chiedi = [this](const QStringList& paths, const QString& token) {
            ValueList nomi;
            for (const QString& p : paths)
                nomi << m_http->documentName(p);
            return m_http->json("POST", m_http->docs(QStringLiteral(":batchGet")), ValueMap{{"documents", nomi}},
                                token);
        };
        // Asked as b, missing, a, which is not the order of writing, so an answer sorted by
        // creation or with the missing one moved to the end would fail.
        const HttpResult r = chiedi({b, assente, a}, m_user.idToken);
        QCOMPARE(r.status, 200);
        const ValueList voci = r.jsonArray();
        QCOMPARE(voci.size(), 3);
        QCOMPARE(voci.at(0).toMap().value(u"found").toMap().value(u"name").toString(), m_http->documentName(b));
        QVERIFY(!voci.at(0).toMap().value(u"found").toMap().contains(u"fields"));
        QCOMPARE(voci.at(1).toMap().value(u"missing").toString(), m_http->documentName(assente));
        // A found entry is the same whole document that a single read returns.
        QCOMPARE(voci.at(2).toMap().value(u"found").toMap(), m_http->getDoc(a, m_user.idToken).json());
        for (const Value& v : voci)
            QVERIFY(v.toMap().value(u"readTime").toString().endsWith(u'Z'));

        const TestUser altro = m_http->newUser();
        // The other user's document was never written, so the refusal rests on whose path it is
        // and not on what is stored there.
        QCOMPARE(chiedi({QStringLiteral("users/%1/prove/x").arg(altro.uid), a}, m_user.idToken).errorStatus(),
                 QStringLiteral("PERMISSION_DENIED"));
        QCOMPARE(chiedi({}, m_user.idToken).errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
        QStringList troppi;
        // 101 names are refused even though they all name the same readable document.
        for (int i = 0; i < 101; ++i)
            troppi << a;
        QCOMPARE(chiedi(troppi, m_user.idToken).errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
        QCOMPARE(chiedi({QStringLiteral("users/%1/prove").arg(m_user.uid)}, m_user.idToken).errorStatus(),
                 QStringLiteral("INVALID_ARGUMENT"));
        // The document list is fine here; the "transaction" key alone makes the request invalid.
        QCOMPARE(m_http
                     ->json("POST", m_http->docs(QStringLiteral(":batchGet")),
                            ValueMap{{"documents", ValueList{m_http->documentName(a)}}, {"transaction", "t"}},
                            m_user.idToken)
                     .errorStatus(),
                 QStringLiteral("INVALID_ARGUMENT"));
    }

    void cleanupTestCase() { m_backend.stop(); }
};

// Makes a main() with a QCoreApplication, so the test needs no display. The .moc include below is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestLocalBackendDocuments)
#include "test_localbackend_documents.moc"
