// The seed loader in process: timestamps in plain data, a bad one refused whole,
// and the seed's inbox copied into a user's inbox only while that is empty.
#include "core/errors.h"
#include "localbackend/backend.h"
#include "localbackend/document_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the folders on the way and replaces an existing file. The file is closed when the
// function returns, so the bytes are on disk before loadSeed() reads them.
void scrivi(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Wraps the given JSON object as the only document of a seed, at the path the tests look up
// afterwards.
QByteArray seedCon(const QByteArray& data)
{
    return R"({"accounts": [], "documents": [{"path": "users/u1/incassi/a", "data": )" + data + "}]}";
}

} // namespace

class TestSeedLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // 3 must come back as an integer and 3.0 as a double, and a timestamp must be recognised at
    // the top level as well as in a map inside a list.
    void timestampsAndNumbersKeepTheirKinds()
    {
        QTemporaryDir seed, dati;
        scrivi(seed.filePath("s.json"),
               seedCon(R"({"data": {"timestampValue": "2026-01-08T10:00:00Z"}, "n": 3, "x": 3.0,
                           "righe": [{"quando": {"timestampValue": "2026-02-01T09:30:00.5Z"}}]})"));
        Backend b(dati.path(), QStringLiteral("p"));
        b.loadSeed(seed.filePath("s.json"));
        const auto doc = b.documents().get(QStringLiteral("users/u1/incassi/a"));
        QVERIFY(doc);
        QCOMPARE(doc->fields.value(u"data").toMap().value(u"timestampValue").toString(),
                 QStringLiteral("2026-01-08T10:00:00Z"));
        // Integers are held as text in the typed form, hence the comparison with "3".
        QCOMPARE(doc->fields.value(u"n").toMap().value(u"integerValue").toString(), QStringLiteral("3"));
        QVERIFY(doc->fields.value(u"x").toMap().contains(u"doubleValue"));
        // Goes down through the typed wrappers to the first element of the list, whose own fields
        // are in turn wrapped in mapValue.
        const Value riga =
            doc->fields.value(u"righe").toMap().value(u"arrayValue").toMap().value(u"values").toList().value(0);
        QVERIFY(riga.toMap()
                    .value(u"mapValue")
                    .toMap()
                    .value(u"fields")
                    .toMap()
                    .value(u"quando")
                    .toMap()
                    .contains(u"timestampValue"));
    }

    // The error has to name the document's path, so that the bad entry can be found in a large
    // seed, and the document must not have been stored.
    void badTimestampRefusesTheWholeSeed()
    {
        QTemporaryDir seed, dati;
        scrivi(seed.filePath("s.json"), seedCon(R"({"data": {"timestampValue": "ieri"}})"));
        Backend b(dati.path(), QStringLiteral("p"));
        try {
            b.loadSeed(seed.filePath("s.json"));
            QFAIL("a bad timestamp was taken");
        } catch (const BrivanaError& e) {
            QVERIFY2(e.message().contains(u"users/u1/incassi/a"), qPrintable(e.message()));
        }
        QVERIFY(!b.documents().get(QStringLiteral("users/u1/incassi/a")));
    }

    // u1 starts without an inbox and gets the seed's file; u2 already has a file of its own, so
    // b.xml must not be added beside it.
    void inboxCopiedOnlyIntoAnEmptyOne()
    {
        QTemporaryDir seed, dati;
        scrivi(seed.filePath("s.json"), R"({"accounts": [], "documents": []})");
        scrivi(seed.filePath("inbox/u1/a.xml"), "<a/>");
        scrivi(seed.filePath("inbox/u2/b.xml"), "<b/>");
        const QString inbox = QDir(dati.path()).filePath(QStringLiteral("inbox"));
        scrivi(inbox + QStringLiteral("/u2/mio.xml"), "<mio/>");
        {
            // The block ends this backend before a second one opens the same data folder further
            // down.
            Backend b(dati.path(), QStringLiteral("p"));
            b.loadSeed(seed.filePath("s.json"));
        }
        QCOMPARE(QDir(inbox + QStringLiteral("/u1")).entryList(QDir::Files), QStringList{"a.xml"});
        QCOMPARE(QDir(inbox + QStringLiteral("/u2")).entryList(QDir::Files), QStringList{"mio.xml"});

        // A later start leaves what the user's inbox holds alone.
        QFile::remove(inbox + QStringLiteral("/u1/a.xml"));
        scrivi(inbox + QStringLiteral("/u1/altro.xml"), "<altro/>");
        Backend b(dati.path(), QStringLiteral("p"));
        b.loadSeed(seed.filePath("s.json"));
        // The folder held altro.xml at the second start, so a.xml, removed by the user, does not
        // come back.
        QCOMPARE(QDir(inbox + QStringLiteral("/u1")).entryList(QDir::Files), QStringList{"altro.xml"});
    }
};

QTEST_GUILESS_MAIN(TestSeedLoader)
#include "test_seed_loader.moc"
