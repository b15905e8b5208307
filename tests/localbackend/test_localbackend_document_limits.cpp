/*
 * Checks the limits on the size of a document and of a field name, with values exactly at the
 * boundary and just past it. Two helper functions count bytes so that a test can build a document
 * of an exact stored size; it is then written by one of several routes and read back, to see that
 * a refusal stored nothing new. The test of the masked update measures the server's peak memory
 * and has to run first, which its place as the first test gives it, since Qt Test runs the slots
 * in declaration order.
 */
#include "backend_http.h"
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTest>

#include <memory>

namespace {

// Firestore's size of a document name: each segment's UTF-8 bytes and one, and 16.
qsizetype nameSize(const QString& path)
{
    // For users/abc/limiti/d1 this gives 16 + 6 + 4 + 7 + 3 = 36.
    qsizetype size = 16;
    for (const QString& segment : path.split(u'/'))
        size += segment.toUtf8().size() + 1;
    return size;
}

// A document at `path` of one text field "s" whose stored size is `bytes`.
ValueMap ofSize(const QString& path, qsizetype bytes)
{
    // The name, 32 bytes, the field's name and a null, the text's bytes and a null.
    return {{"s", Typed::str(QString(bytes - nameSize(path) - 32 - 2 - 1, u'x'))}};
}

} // namespace

class TestLocalBackendDocumentLimits : public QObject
{
    Q_OBJECT
private:
    LocalBackendProcess m_backend;
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;
    int m_docs = 0;

    QString newPath() { return QStringLiteral("users/%1/limiti/d%2").arg(m_user.uid).arg(++m_docs); }

    // Its failed checks return to the caller, which carries on with its own. The size passed is
    // the document's full stored size, not the length of its text.
    void expectTooLarge(const HttpResult& r, const QString& path, qsizetype size)
    {
        QCOMPARE(r.status, 400);
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
        // The two-argument arg fills both places in one pass, so a percent sign in the name could
        // not be taken for a placeholder. The US locale groups digits as the message does: 1048577
        // becomes 1,048,577.
        QCOMPARE(r.errorMessage(),
                 QStringLiteral("Document '%1' cannot be written because its size (%2 bytes) exceeds the maximum "
                                "allowed size of 1,048,576 bytes.")
                     .arg(m_http->documentName(path),
                          QLocale(QLocale::English, QLocale::UnitedStates).toString(qint64(size))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    // An update of 100 fields under one map field, by an update mask of 100 paths;
    // first, so that the server's peak is still that of its start.
    void aHundredPathMaskedUpdate()
    {
        const QString path = newPath();
        // The field prima is outside the mask sent later, so it must survive the update and bring
        // the final count to 100 + 1 = 101.
        QCOMPARE(m_http->patchDoc(path, {{"m", Typed::map({{"prima", Typed::str("c'era")}})}}, m_user.idToken).status,
                 200);
        ValueMap inner;
        QString query = QStringLiteral("?");
        for (int i = 0; i < 100; ++i) {
            inner.insert(QStringLiteral("campo%1").arg(i), Typed::str(QStringLiteral("valore %1").arg(i)));
            // Each path ends in an ampersand, and the last one is chopped off when the request is
            // made.
            query += QStringLiteral("updateMask.fieldPaths=m.campo%1&").arg(i);
        }
        // VmHWM is Linux's high-water mark of resident memory. It doesn't fall when memory is
        // freed, so the difference shows just the growth beyond any earlier peak; a larger request
        // before this test would hide the cost.
        const qint64 peakBefore = m_backend.memoryKb("VmHWM:");
        QElapsedTimer t;
        t.start();
        const HttpResult r = m_http->patchDoc(path + query.chopped(1), {{"m", Typed::map(inner)}}, m_user.idToken);
        const qint64 ms = t.elapsed();
        const qint64 grown = m_backend.memoryKb("VmHWM:") - peakBefore;
        qInfo("100-path masked update: %d after %lld ms, server peak grew %lld KiB", r.status, ms, grown);
        QCOMPARE(r.status, 200);
        const ValueMap m =
            r.json().value(u"fields").toMap().value(u"m").toMap().value(u"mapValue").toMap().value(u"fields").toMap();
        QCOMPARE(m.size(), 101);
        QCOMPARE(m.value(u"campo99").toMap().value(u"stringValue").toString(), QStringLiteral("valore 99"));
        QCOMPARE(m.value(u"prima").toMap().value(u"stringValue").toString(), QStringLiteral("c'era"));
        // The mark is in KiB, so the bound is 50 MiB.
        QVERIFY2(grown < 50 * 1024, qPrintable(QString::number(grown)));
    }

    // A document of at most 1 MiB as Firestore counts it, written whole, by a
    // mask or in a commit; past it Firestore's refusal, and nothing written.
    void documentsAreAtMostOneMebibyte_data()
    {
        // Selects the route of the write: patch, create, commit, or mask, where a stored document
        // is grown past the limit.
        QTest::addColumn<QString>("how");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("exactly 1 MiB") << "patch" << qsizetype(1 << 20);
        QTest::newRow("one byte more") << "patch" << qsizetype((1 << 20) + 1);
        QTest::newRow("9 MB") << "patch" << qsizetype(9'000'000);
        QTest::newRow("created, one byte more") << "create" << qsizetype((1 << 20) + 1);
        QTest::newRow("in a commit, exactly 1 MiB") << "commit" << qsizetype(1 << 20);
        QTest::newRow("in a commit, one byte more") << "commit" << qsizetype((1 << 20) + 1);
        QTest::newRow("grown past it by a mask") << "mask" << qsizetype((1 << 20) + 1);
    }
    void documentsAreAtMostOneMebibyte()
    {
        QFETCH(QString, how);
        QFETCH(qsizetype, size);
        QString path = newPath();
        HttpResult r;
        QString other;
        if (how == u"patch") {
            r = m_http->patchDoc(path, ofSize(path, size), m_user.idToken);
        } else if (how == u"create") {
            // Drops the last segment, leaving the collection, to which a create request is posted
            // with the id in the query.
            const QString collection = path.section(u'/', 0, -2);
            // The path is replaced before ofSize runs because the name counts toward the size:
            // creato7 is five bytes longer than d7.
            path = collection + QStringLiteral("/creato%1").arg(m_docs);
            r = m_http->json("POST", m_http->docs(collection) + QStringLiteral("?documentId=creato%1").arg(m_docs),
                             ValueMap{{"fields", ofSize(path, size)}}, m_user.idToken);
        } else if (how == u"commit") {
            // A small valid write placed ahead of the one under test. A non-empty other also tells
            // the end of the test that there is a second document to look for.
            other = newPath();
            const auto update = [this](const QString& p, const ValueMap& fields) {
                return Value(ValueMap{{"update", ValueMap{{"name", m_http->documentName(p)}, {"fields", fields}}}});
            };
            r = m_http->json("POST", m_http->docs(QStringLiteral(":commit")),
                             ValueMap{{"writes", ValueList{update(other, {{"n", Typed::integer(1)}}),
                                                           update(path, ofSize(path, size))}}},
                             m_user.idToken);
        } else {
            // Half the size stored first, then the rest added under another field by a mask.
            const ValueMap whole = ofSize(path, size);
            const QString text = whole.value(u"s").toMap().value(u"stringValue").toString();
            const qsizetype half = text.size() / 2;
            // Half the text is far below the limit, so this write must succeed. The totals agree:
            // a text of L characters in one field costs L + 3 bytes, and the two fields cost half
            // + 3 and (L - half - 3) + 3, again L + 3.
            QCOMPARE(m_http->patchDoc(path, {{"s", Typed::str(text.left(half))}}, m_user.idToken).status, 200);
            // A second field costs its name, a null and the text's null: three characters fewer make the same total.
            r = m_http->patchDoc(path + QStringLiteral("?updateMask.fieldPaths=t"),
                                 {{"t", Typed::str(text.mid(half + 3))}}, m_user.idToken);
        }
        // Read after the write whatever its outcome, as both branches below need the stored state.
        const HttpResult stored = m_http->getDoc(path, m_user.idToken);
        if (size <= (1 << 20)) {
            QCOMPARE(r.status, 200);
            QCOMPARE(stored.status, 200);
            // The 35 is the 32, 2 and 1 that ofSize takes off. With a name of 36 bytes, a document
            // of exactly 1 MiB holds 1,048,576 - 36 - 35 = 1,048,505 characters.
            QCOMPARE(stored.json().value(u"fields").toMap().value(u"s").toMap().value(u"stringValue").toString().size(),
                     size - nameSize(path) - 35);
            return;
        }
        expectTooLarge(r, path, size);
        // By the mask route the document exists from its first half, so the proof is that t was
        // not added; by the others it must not exist at all.
        if (how == u"mask") {
            QCOMPARE(stored.json().value(u"fields").toMap().keys(), QStringList{QStringLiteral("s")});
        } else {
            QCOMPARE(stored.status, 404);
        }
        // A refused write of a commit takes the others with it.
        if (!other.isEmpty())
            QCOMPARE(m_http->getDoc(other, m_user.idToken).status, 404);
    }

    // A field name, at any depth, is at most 1,500 bytes of UTF-8.
    void fieldNamesAreAtMost1500Bytes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("status");
        QTest::newRow("1,500 bytes") << QString(1500, u'n') << false << 200;
        QTest::newRow("1,501 bytes") << QString(1501, u'n') << false << 400;
        QTest::newRow("1,600 bytes") << QString(1600, u'n') << false << 400;
        // From here characters and bytes part: this letter takes two bytes in UTF-8, the euro sign
        // three and the emoji four. Counting characters would let 501 euro signs through, though
        // they make 1,503 bytes.
        QTest::newRow("750 accented letters, 1,500 bytes") << QString(750, QChar(0xE0)) << false << 200;
        QTest::newRow("501 euro signs, 1,503 bytes") << QString(501, QChar(0x20AC)) << false << 400;
        QTest::newRow("375 emoji, 1,500 bytes") << QStringLiteral("\U0001F382").repeated(375) << false << 200;
        QTest::newRow("376 emoji, 1,504 bytes") << QStringLiteral("\U0001F382").repeated(376) << false << 400;
        QTest::newRow("1,600 bytes inside a map") << QString(1600, u'n') << true << 400;
    }
    void fieldNamesAreAtMost1500Bytes()
    {
        QFETCH(QString, name);
        QFETCH(bool, nested);
        QFETCH(int, status);
        const QString path = newPath();
        // The same one-field map is sent as the document itself or wrapped in the field m, so the
        // nested row differs from the 1,600-byte one in depth alone.
        const ValueMap inner{{name, Typed::integer(1)}};
        const HttpResult r = m_http->patchDoc(path, nested ? ValueMap{{"m", Typed::map(inner)}} : inner,
                                              m_user.idToken);
        QCOMPARE(r.status, status);
        if (status == 200) {
            const ValueMap fields = m_http->getDoc(path, m_user.idToken).json().value(u"fields").toMap();
            // A name at the limit must come back whole, not shortened.
            QVERIFY(fields.contains(name));
            return;
        }
        QCOMPARE(r.errorStatus(), QStringLiteral("INVALID_ARGUMENT"));
        QVERIFY2(r.errorMessage().contains(QStringLiteral("longer than 1500 bytes")), qPrintable(r.errorMessage()));
        // The path is new, so a 404 shows that the refused write created nothing.
        QCOMPARE(m_http->getDoc(path, m_user.idToken).status, 404);
    }

    void cleanupTestCase() { m_backend.stop(); }
};

QTEST_GUILESS_MAIN(TestLocalBackendDocumentLimits)
#include "test_localbackend_document_limits.moc"
