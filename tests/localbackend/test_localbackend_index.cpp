// The query index against the whole-collection scan: the same answers, in the
// same order, for the shapes the index serves and the ones it leaves to the scan,
// before and after writes, on a file made before the index, and while reads on
// other threads run beside writes.
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/document_writer.h"
#include "localbackend/query_engine.h"
#include "localbackend/typed_value.h"

#include "core/json.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The database's resource name, handed to the writer, to the query parser and to field
// normalisation. Document and collection paths in these tests are written without it.
const QString root = QStringLiteral("projects/p/databases/(default)/documents");
// The collection queried unless a test names another. It sits under the document users/u, which
// gives parse a parent path to split off.
const QString voci = QStringLiteral("users/u/voci");

// JSON written with single quotes, so that no raw string literal confuses moc.
QByteArray j(const char* text)
{
    // Every single quote is replaced, so a test literal cannot hold an apostrophe inside a value.
    return QByteArray(text).replace('\'', '"');
}

// Turns a literal in the typed wire form into the map a DocumentWrite carries. Seeds, patches and
// the hand-made old file all pass through here, so they hold the same normalised form of a value.
ValueMap fields(const char* json)
{
    return TypedValue::normalizeFields(Json::parse(j(json)), QStringLiteral("fields"), root);
}

// One query with the way it is expected to be read. The pointers refer to string literals, so a
// Case owns nothing and can be copied freely.
struct Case
{
    // Names the row in the data-driven test and the failing case in the message of allCasesAgree.
    const char* name;
    const char* query; // a structuredQuery over "voci"
    // The value usesIndex must give. It has no bearing on the answer, which must equal the scan's
    // either way, and mayReadWholeCollection is expected to be its opposite.
    bool indexed;
};

// Values of every ordered kind under `data`, ties under `createdAt` and `data`
// (1 and 1.0), documents without the fields.
const char* const seedDocuments[][2] = {
    {"a",
     "{'data':{'integerValue':'1'},'tipo':{'stringValue':'x'},'createdAt':{'timestampValue':'2025-01-01T00:00:00Z'}}"},
    {"b",
     "{'data':{'doubleValue':2.5},'tipo':{'stringValue':'y'},'createdAt':{'timestampValue':'2025-01-02T00:00:00Z'}}"},
    {"c",
     "{'data':{'integerValue':'3'},'tipo':{'stringValue':'x'},'createdAt':{'timestampValue':'2025-01-02T00:00:00Z'}}"},
    {"d", "{'data':{'stringValue':'3'},'tipo':{'stringValue':'x'},'n':{'integerValue':'1'}}"},
    {"e", "{'data':{'nullValue':null},'createdAt':{'timestampValue':'2024-12-31T23:59:59.999999Z'}}"},
    {"f", "{'data':{'booleanValue':true}}"},
    {"g", "{'data':{'booleanValue':false},'tipo':{'stringValue':'y'}}"},
    {"h", "{'data':{'timestampValue':'2025-06-01T00:00:00Z'},'tipo':{'stringValue':'z'}}"},
    {"i", "{'data':{'doubleValue':1.0},'tipo':{'stringValue':'x'}}"},
    {"j", "{'data':{'doubleValue':'NaN'}}"},
    {"k", "{'tipo':{'stringValue':'x'},'createdAt':{'timestampValue':'2025-03-01T00:00:00Z'}}"},
    {"l", "{'data':{'integerValue':'9007199254740993'}}"},
    {"m", "{'data':{'doubleValue':9007199254740992}}"},
    {"n", "{'data':{'stringValue':''}}"},
    {"o", "{'data':{'bytesValue':'AAE='}}"},
    {"p", "{'data':{'doubleValue':-0.0}}"},
    {"q", "{'data':{'integerValue':'-9223372036854775808'}}"},
    {"r", "{'data':{'doubleValue':'-Infinity'}}"},
    {"s", "{'data':{'timestampValue':'2024-01-01T00:00:00Z'}}"},
    {"t", "{'data':{'integerValue':'0'},'tipo':{'stringValue':'y'}}"},
    {"u", "{}"},
};

// Rows may be added at the end freely, as each test loops over the whole table. The row at
// position 2 is also picked by number in fileFromBeforeTheIndexOpens, which relies on its
// createdAt order and its limit of 3, so a row put before it changes that test.
const Case cases[] = {
    {"order asc", "{'orderBy':[{'field':{'fieldPath':'data'}}]}", true},
    {"order desc, limit", "{'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}],'limit':6}", true},
    {"newest first, tie by name",
     "{'orderBy':[{'field':{'fieldPath':'createdAt'},'direction':'DESCENDING'}],'limit':3}", true},
    {"oldest first", "{'orderBy':[{'field':{'fieldPath':'createdAt'}}]}", true},
    {"range orders by its field",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN_OR_EQUAL','value':{'integerValue':'1'}}}}",
     true},
    {"year of timestamps",
     "{'where':{'compositeFilter':{'op':'AND','filters':["
     "{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN_OR_EQUAL','value':{'timestampValue':'2025-01-01T00:00:00Z'}}},"
     "{'fieldFilter':{'field':{'fieldPath':'data'},'op':'LESS_THAN','value':{'timestampValue':'2026-01-01T00:00:00Z'}}}]}},"
     "'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}]}",
     true},
    {"below a number",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'LESS_THAN','value':{'doubleValue':2.5}}}}", true},
    {"at most a number",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'LESS_THAN_OR_EQUAL','value':{'integerValue':'9007199254740992'}}}}",
     true},
    {"above NaN",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN','value':{'doubleValue':'NaN'}}}}",
     true},
    {"above a string",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN','value':{'stringValue':''}}}}", true},
    {"below false",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'LESS_THAN_OR_EQUAL','value':{'booleanValue':false}}}}",
     true},
    {"int equals real",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'EQUAL','value':{'integerValue':'1'}}}}", true},
    {"zero equals minus zero",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'EQUAL','value':{'doubleValue':0}}}}", true},
    {"equal null", "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'EQUAL','value':{'nullValue':null}}}}",
     true},
    {"equal, limit",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'tipo'},'op':'EQUAL','value':{'stringValue':'x'}}},'limit':2}",
     true},
    {"equal and range",
     "{'where':{'compositeFilter':{'op':'AND','filters':["
     "{'fieldFilter':{'field':{'fieldPath':'tipo'},'op':'EQUAL','value':{'stringValue':'x'}}},"
     "{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN','value':{'integerValue':'0'}}}]}}}",
     true},
    {"equal on one, order by another",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'tipo'},'op':'EQUAL','value':{'stringValue':'x'}}},"
     "'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}]}",
     true},
    {"in, newest first",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'tipo'},'op':'IN','value':{'arrayValue':{'values':[{'stringValue':'x'},{'stringValue':'y'}]}}}},"
     "'orderBy':[{'field':{'fieldPath':'createdAt'},'direction':'DESCENDING'}]}",
     true},
    {"not equal",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'NOT_EQUAL','value':{'integerValue':'3'}}}}", true},
    {"not in",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'NOT_IN','value':{'arrayValue':{'values':[{'integerValue':'1'},{'booleanValue':true}]}}}}}",
     true},
    {"whole collection", "{}", true},
    {"whole, limit", "{'limit':4}", true},
    {"by name desc", "{'orderBy':[{'field':{'fieldPath':'__name__'},'direction':'DESCENDING'}],'limit':5}", true},
    {"limit 0", "{'orderBy':[{'field':{'fieldPath':'data'}}],'limit':0}", true},
    {"empty range",
     "{'where':{'compositeFilter':{'op':'AND','filters':["
     "{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN','value':{'integerValue':'5'}}},"
     "{'fieldFilter':{'field':{'fieldPath':'data'},'op':'LESS_THAN','value':{'integerValue':'2'}}}]}}}",
     true},
    {"field not indexed",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'n'},'op':'EQUAL','value':{'integerValue':'1'}}}}", false},
    {"two orders", "{'orderBy':[{'field':{'fieldPath':'tipo'}},{'field':{'fieldPath':'data'}}]}", false},
    {"field up, name down",
     "{'orderBy':[{'field':{'fieldPath':'data'}},"
     "{'field':{'fieldPath':'__name__'},'direction':'DESCENDING'}]}",
     false},
    {"range on another field",
     "{'where':{'fieldFilter':{'field':{'fieldPath':'tipo'},'op':'GREATER_THAN','value':{'stringValue':'x'}}},"
     "'orderBy':[{'field':{'fieldPath':'createdAt'}}]}",
     false},
};

// Each document as its path and stored fields.
QStringList rendered(const QList<StoredDocument>& docs)
{
    // The list keeps the order of the answer, so comparing two of them checks order as well as
    // content. Fields are written out from the map when a document carries no stored text. Create
    // and update times are left out and so are not compared.
    QStringList out;
    for (const StoredDocument& d : docs)
        out << d.path + u' ' + QString::fromUtf8(d.storedFields.isEmpty() ? Json::write(d.fields) : d.storedFields);
    return out;
}

// Splits the collection at its last slash: "users/u/voci" gives the id "voci" for the from clause
// and "users/u" as the parent. The collection therefore has to contain a slash.
StructuredQuery parse(const char* query, const QString& collection = voci)
{
    // The quotes are already double here, while the clause inserted below has single ones. For
    // "{'limit':4}" the result is "{'from':[{'collectionId':'voci'}],'limit':4}"; for "{}" the
    // comma is left out, since a trailing one would not be valid JSON.
    QByteArray q = j(query);
    const QString id = collection.mid(collection.lastIndexOf(u'/') + 1);
    // Every case names the collection it runs over the same way.
    q.insert(1, "'from':[{'collectionId':'" + id.toUtf8() + "'}]" + (q == "{}" ? "" : ","));
    // The second pass through j converts the quotes of the inserted clause and leaves the double
    // ones as they are.
    return StructuredQuery::parse(Json::parse(j(q.constData())), collection.left(collection.lastIndexOf(u'/')), root);
}

// A database with the document store and the writer on top of it, as one unit that a test can open
// on a file of its choice. The members are declared in the order they depend on each other,
// because that is the order they are built in, and they are destroyed in reverse.
class Store
{
public:
    explicit Store(const QString& file) : db(file), documents(db), writer(documents, root) {}

    // Runs one write in a transaction of its own. A test that needs several writes in one commit,
    // or a write that is not committed, opens the Transaction itself and calls writer.apply
    // directly.
    void write(const DocumentWrite& w)
    {
        Transaction tx(db);
        // Counting up instead of reading a clock gives every write a later time than the one
        // before; the first gets 1001.
        writer.apply(w, ++micros);
        tx.commit();
    }
    // Without a mask the document is replaced by f. With one, only the paths in the mask are
    // touched, and a path that is in the mask but not in f is dropped from the document.
    void put(const QString& path, const ValueMap& f, std::optional<QList<FieldPath>> mask = std::nullopt)
    {
        DocumentWrite w;
        w.path = path;
        w.fields = f;
        w.mask = std::move(mask);
        write(w);
    }
    // A delete needs only its kind and its path; the field map and the mask stay unset.
    void remove(const QString& path)
    {
        DocumentWrite w;
        w.kind = DocumentWrite::Kind::Delete;
        w.path = path;
        write(w);
    }

    Database db;
    DocumentStore documents;
    DocumentWriter writer;
    // Time of the last write. Tests that bypass write() have to raise it themselves. It is a plain
    // integer without a lock, so it is changed on the test's own thread only.
    qint64 micros = 1000;
};

} // namespace

// The slots run in the order they are declared and share one store. sameAnswersAsTheScan and
// knownOrder expect the seed as initTestCase left it, so they must stay ahead of
// indexFollowsWrites, which changes it. The slots after that work in collections or files of their
// own.
class TestLocalBackendIndex : public QObject
{
    Q_OBJECT
private:
    // Holds the database files of all the tests. It is declared before m_store so that the store
    // is destroyed first and its file is closed before the directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;

    // Every case of the table, index against scan.
    void allCasesAgree(const QString& step)
    {
        // runScan gives the reference and run the answer under test. QFAIL returns from this
        // helper alone: the first disagreement ends the loop and is recorded, and the calling slot
        // goes on. `step` tells in the message which writes came before.
        for (const Case& c : cases) {
            const StructuredQuery q = parse(c.query);
            const QStringList scanned = rendered(q.runScan(m_store->documents));
            const QStringList indexed = rendered(q.run(m_store->documents));
            if (indexed != scanned)
                QFAIL(qPrintable(QStringLiteral("%1, %2:\n index %3\n scan  %4")
                                     .arg(step, QLatin1StringView(c.name), indexed.join(u'|'), scanned.join(u'|'))));
            // Checked apart from the answers, because equal answers do not show which way they
            // were read.
            if (q.usesIndex(m_store->documents) != c.indexed)
                QFAIL(qPrintable(QStringLiteral("%1, %2: read through the index: %3")
                                     .arg(step, QLatin1StringView(c.name))
                                     .arg(q.usesIndex(m_store->documents))));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<Store>(m_dir.filePath(QStringLiteral("index.sqlite")));
        // The seed goes through the writer, so its index rows come from ordinary writes;
        // fileFromBeforeTheIndexOpens covers documents stored without them.
        for (const auto& [id, json] : seedDocuments)
            m_store->put(voci + u'/' + QLatin1StringView(id), fields(json));
        // Neither a sibling collection nor a sub-collection is part of the queries.
        m_store->put(QStringLiteral("users/u/altre/a"), fields("{'data':{'integerValue':'2'}}"));
        // This path begins with the collection's own path, so matching on that prefix alone would
        // let it in. Its 2 would then turn up between 1.0 and 2.5 in an ascending order by `data`.
        m_store->put(voci + QStringLiteral("/a/sotto/z"), fields("{'data':{'integerValue':'2'}}"));
    }

    void sameAnswersAsTheScan_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<bool>("indexed");
        // The rows come from the table that allCasesAgree walks, but here each case is reported as
        // a test of its own.
        for (const Case& c : cases)
            QTest::newRow(c.name) << QByteArray(c.query) << c.indexed;
    }

    void sameAnswersAsTheScan()
    {
        QFETCH(QByteArray, query);
        QFETCH(bool, indexed);
        const StructuredQuery q = parse(query.constData());
        const QList<StoredDocument> scanned = q.runScan(m_store->documents);
        QCOMPARE(rendered(q.run(m_store->documents)), rendered(scanned));
        QCOMPARE(q.usesIndex(m_store->documents), indexed);
        // Only those that read the whole collection wait in the line kept for them.
        QCOMPARE(q.mayReadWholeCollection(), !indexed);
    }

    void knownOrder()
    {
        // One answer spelled out, so that index and scan cannot agree on a wrong one.
        const QStringList ids = [&] {
            // Cutting off the collection's path and the slash after it leaves the bare document
            // id.
            QStringList out;
            for (const StoredDocument& d :
                 parse("{'orderBy':[{'field':{'fieldPath':'data'}}]}").run(m_store->documents))
                out << d.path.mid(voci.size() + 1);
            return out;
        }();
        // Null, false, true, then numbers from NaN and -Infinity upwards, timestamps, strings and
        // bytes. Equal values go by name: p (-0.0) before t (0), a (1) before i (1.0). l is
        // 9007199254740993 and m is one less; as doubles they would be equal and l would come
        // first by name, so m before l needs an exact comparison. k and u have no `data` and are
        // absent, which leaves 19 of the 21 seeds.
        QCOMPARE(ids, (QStringList{"e", "g", "f", "j", "r", "q", "p", "t", "a", "i", "b", "c", "m", "l", "s", "h", "n",
                                   "d", "o"}));
    }

    // Goes through the ways a document can change and compares the whole table after each group,
    // so a stale or lacking index row shows up as a difference from the scan.
    void indexFollowsWrites()
    {
        allCasesAgree(QStringLiteral("before"));
        // A masked patch that changes a field's kind, one that drops it, one that leaves it.
        m_store->put(voci + QStringLiteral("/a"), fields("{'data':{'stringValue':'zz'}}"),
                     QList<FieldPath>{FieldPath(QStringList{QStringLiteral("data")})});
        // The mask names createdAt and the map is empty, so b loses that field and must leave the
        // orders by createdAt, while its 2.5 under `data` stays.
        m_store->put(voci + QStringLiteral("/b"), ValueMap(),
                     QList<FieldPath>{FieldPath(QStringList{QStringLiteral("createdAt")})});
        // No case asks for `altro`, so c keeps its place in every answer, but its stored fields
        // change and the answers must carry the new ones.
        m_store->put(voci + QStringLiteral("/c"), fields("{'altro':{'integerValue':'4'}}"),
                     QList<FieldPath>{FieldPath(QStringList{QStringLiteral("altro")})});
        allCasesAgree(QStringLiteral("after masked patches"));
        // A replace, a delete, a new document and a commit of several.
        m_store->put(voci + QStringLiteral("/d"), fields("{'createdAt':{'timestampValue':'2030-01-01T00:00:00Z'}}"));
        m_store->remove(voci + QStringLiteral("/i"));
        // By now a holds a string under `data` and i is gone, so v is the one document that an
        // equality with 1 finds.
        m_store->put(voci + QStringLiteral("/v"), fields("{'data':{'integerValue':'1'},'tipo':{'stringValue':'x'}}"));
        {
            // Both writes share one commit, which Store::write cannot do, as it commits each write
            // alone.
            Transaction tx(m_store->db);
            DocumentWrite del;
            del.kind = DocumentWrite::Kind::Delete;
            del.path = voci + QStringLiteral("/t");
            m_store->writer.apply(del, ++m_store->micros);
            DocumentWrite upd;
            upd.path = voci + QStringLiteral("/w");
            // With b's createdAt dropped, w ties with c at 2025-01-02. Newest first gives d
            // (2030), then k (March 2025), and the limit of 3 falls inside the tie, so the order
            // by name decides which of the two is in the answer.
            upd.fields = fields("{'data':{'integerValue':'-1'},'createdAt':{'timestampValue':'2025-01-02T00:00:00Z'}}");
            m_store->writer.apply(upd, ++m_store->micros);
            tx.commit();
        }
        allCasesAgree(QStringLiteral("after replace, delete and commit"));
        // A rolled-back write leaves the index as it was.
        {
            // The block ends without a commit, which is what rolls the write back.
            Transaction tx(m_store->db);
            DocumentWrite upd;
            upd.path = voci + QStringLiteral("/x");
            upd.fields = fields("{'data':{'integerValue':'5'}}");
            m_store->writer.apply(upd, ++m_store->micros);
        }
        // No other document in the collection has 5 under `data`, so any result would have to come
        // from the write to x.
        QVERIFY(
            parse("{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'EQUAL','value':{'integerValue':'5'}}}}")
                .run(m_store->documents)
                .isEmpty());
        // A tree removed with its documents' index rows.
        m_store->documents.removeTree(voci + QStringLiteral("/a"));
        allCasesAgree(QStringLiteral("after a tree removal"));
    }

    // Whether the index serves a query depends on the stored values too: the table expects an
    // order by `data` over voci to use it, and here the same order must not. A collection apart
    // keeps these values from changing what the table expects.
    void unorderedKindsFallBackToTheScan()
    {
        // Arrays and maps share one key per kind: ordering by a field that holds them is the scan's.
        const QString misti = QStringLiteral("users/u/misti");
        // Compared element by element, [1, 9] comes before [2], while by name a comes before b. An
        // order that knew only the kind and settled ties by name would therefore differ from the
        // scan's.
        m_store->put(misti + QStringLiteral("/a"), fields("{'data':{'arrayValue':{'values':[{'integerValue':'2'}]}}}"));
        m_store->put(misti + QStringLiteral("/b"),
                     fields("{'data':{'arrayValue':{'values':[{'integerValue':'1'},{'integerValue':'9'}]}}}"));
        m_store->put(misti + QStringLiteral("/c"),
                     fields("{'data':{'mapValue':{'fields':{'k':{'integerValue':'1'}}}}}"));
        // The only number here, so NOT_EQUAL 7 has to give the other four, the very kinds that the
        // index does not order.
        m_store->put(misti + QStringLiteral("/d"), fields("{'data':{'integerValue':'7'}}"));
        m_store->put(misti + QStringLiteral("/e"), fields("{'data':{'geoPointValue':{'latitude':1,'longitude':2}}}"));
        for (
            const char* query :
            {"{'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}]}",
             "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'NOT_EQUAL','value':{'integerValue':'7'}}}}"}) {
            const StructuredQuery q = parse(query, misti);
            QVERIFY(!q.usesIndex(m_store->documents));
            QCOMPARE(rendered(q.run(m_store->documents)), rendered(q.runScan(m_store->documents)));
        }
        // A range of numbers never reaches them, nor does an equality.
        for (
            const char* query :
            {"{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'GREATER_THAN','value':{'integerValue':'1'}}}}",
             "{'where':{'fieldFilter':{'field':{'fieldPath':'data'},'op':'EQUAL','value':{'arrayValue':{'values':[{'integerValue':'2'}]}}}}}"}) {
            // The range has d as its only match. The equality with [2] must give a and leave out
            // b, an array with the same key, so matching keys are not enough and the values
            // themselves have to be compared.
            const StructuredQuery q = parse(query, misti);
            QVERIFY(q.usesIndex(m_store->documents));
            QCOMPARE(rendered(q.run(m_store->documents)), rendered(q.runScan(m_store->documents)));
        }
    }

    void fileFromBeforeTheIndexOpens()
    {
        // A store written before the index existed: documents only.
        const QString file = m_dir.filePath(QStringLiteral("old.sqlite"));
        {
            // A bare Database without a DocumentStore on it, so the tables are made by hand. The
            // block closes it before the file is opened as a Store.
            Database db(file);
            db.exec("CREATE TABLE documents (path TEXT PRIMARY KEY, parent TEXT NOT NULL, fields TEXT NOT NULL,"
                    " create_time INTEGER NOT NULL, update_time INTEGER NOT NULL)");
            db.exec("CREATE INDEX documents_parent ON documents (parent, path)");
            for (const auto& [id, json] : seedDocuments) {
                // The parent column repeats the collection's path, and the fields are bound as the
                // bytes of their JSON text. Every document gets 1 as its create and update time.
                db.prepare("INSERT INTO documents VALUES (?, ?, ?, 1, 1)")
                    .bind(1, voci + u'/' + QLatin1StringView(id))
                    .bind(2, voci)
                    .bindBlob(3, Json::write(fields(json)))
                    .run();
            }
        }
        // Nothing is written between here and the queries, so an index that answers them must have
        // been filled from the documents already in the file.
        Store reopened(file);
        for (const Case& c : cases) {
            const StructuredQuery q = parse(c.query);
            QCOMPARE(q.usesIndex(reopened.documents), c.indexed);
            QCOMPARE(rendered(q.run(reopened.documents)), rendered(q.runScan(reopened.documents)));
        }
        // An index of another form (here: emptied behind the store's back) is built again.
        reopened.db.exec("DELETE FROM document_index");
        // The recorded form no longer matches and the rows are gone, so the next Store on the file
        // has to notice the mark and fill the index anew.
        reopened.db.exec("UPDATE store_meta SET value = 'older' WHERE name = 'document_index'");
        Store again(file);
        // The "newest first" case: createdAt descending with a limit of 3.
        const StructuredQuery newest = parse(cases[2].query);
        QCOMPARE(rendered(newest.run(again.documents)), rendered(newest.runScan(again.documents)));
        // Two empty answers would pass the comparison above. Five seeds have a createdAt, so the
        // limit of 3 must be filled.
        QCOMPARE(newest.run(again.documents).size(), 3);
    }

    void readsBesideWritesSeeWholeCommits()
    {
        // Each commit writes a pair with one `data`; a read on another thread sees
        // both of a pair or neither, and every pair committed before it began.
        Store& s = *m_store;
        const QString coppie = QStringLiteral("users/u/coppie");
        // Number of pairs committed so far. It is raised only after the commit returns, so a
        // reader can take it as a lower bound for what it must see.
        std::atomic<int> committed{0};
        std::atomic<bool> done{false};
        // The readers only count what does not fit; the test's own thread judges the total once
        // they have ended.
        std::atomic<int> faults{0};
        std::atomic<int> reads{0};
        const StructuredQuery q = parse("{'orderBy':[{'field':{'fieldPath':'data'},'direction':'DESCENDING'}]}",
                                        coppie);
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&] {
                while (!done.load()) {
                    // Read before the scope opens. Taken later, it could include a commit that the
                    // read does not see yet and count it as lost.
                    const int before = committed.load();
                    Database::ReadScope scope(s.db);
                    const QList<StoredDocument> docs = q.run(s.documents);
                    // Seven documents would mean half a pair was seen. Six are three pairs, which
                    // is too few if four had been committed before the read began; more than
                    // `before` is fine, as commits go on meanwhile.
                    if (docs.size() % 2 != 0 || docs.size() / 2 < before)
                        ++faults;
                    // Both halves of a pair hold the same number, and no other pair has it, so the
                    // order by `data` puts them side by side: 0 and 1 are a pair, 2 and 3 the
                    // next.
                    for (qsizetype i = 0; i + 1 < docs.size(); i += 2) {
                        if (docs[i].storedFields != docs[i + 1].storedFields)
                            ++faults;
                    }
                    ++reads;
                }
            });
        }
        for (int i = 0; i < 200; ++i) {
            Transaction tx(s.db);
            for (const char* side : {"a", "b"}) {
                DocumentWrite w;
                // Names such as "0007-a" and "0007-b": one number per commit, one letter per half.
                w.path = coppie + QStringLiteral("/%1-%2").arg(i, 4, 10, QChar(u'0')).arg(QLatin1StringView(side));
                w.fields = TypedValue::normalizeFields(ValueMap{{"data",
                                                                 ValueMap{{"integerValue", QString::number(i)}}}},
                                                       QStringLiteral("f"), root);
                s.writer.apply(w, ++s.micros);
            }
            tx.commit();
            committed.store(i + 1);
        }
        QVERIFY(QTest::qWaitFor([&] { return reads.load() >= 20; }));
        done.store(true);
        for (std::thread& t : readers)
            t.join();
        QCOMPARE(faults.load(), 0);
        // 200 commits of two documents each, all there once the writing is over.
        QCOMPARE(parse("{}", coppie).run(s.documents).size(), 400);
    }
};

// Runs the slots under a QCoreApplication: no display is needed, and qWaitFor still has an event
// loop to work with.
QTEST_GUILESS_MAIN(TestLocalBackendIndex)
#include "test_localbackend_index.moc"
