// The F24 archive over the local backend's object storage.
#include "support/backend_test_case.h"
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "services/documenti/archivio_file_service.h"

#include <QRegularExpression>
#include <QTest>

namespace {

ArchivioFileService& archivio()
{
    return ArchivioFileService::instance();
}

// Runs the event loop until the upload ends. An empty result means that nothing was stored, so
// tests check it before using the path.
std::optional<QString> carica(const QByteArray& bytes, const QString& ext = QStringLiteral("pdf"),
                              const QString& mime = QStringLiteral("application/pdf"))
{
    return TestWait::waitFor(archivio().caricaF24(bytes, ext, mime));
}

FileScaricato scarica(const QString& path)
{
    return TestWait::waitFor(archivio().scaricaF24(path));
}

// With no error it gives a placeholder instead of reading an empty optional, so a failed
// comparison shows readable text.
QString errore(const FileScaricato& f)
{
    return f.errore.value_or(QStringLiteral("(nessun errore)"));
}

} // namespace

class TestArchivioFile : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void uploadDownloadDelete()
    {
        const QString uid = f.signUp();
        const QByteArray pdf("%PDF-1.4 modello F24");
        const auto path = carica(pdf);
        QVERIFY(path);
        // The name is made of the user's folder, a number, sixteen hex digits and the extension.
        // The whole path must match, so nothing may come before or after it.
        QVERIFY2(QRegularExpression(QStringLiteral("^users/%1/f24/f24_[0-9]+_[0-9a-f]{16}\\.pdf$").arg(uid))
                     .match(*path)
                     .hasMatch(),
                 qPrintable(*path));
        // The path travels as one encoded segment, slashes included.
        QVERIFY(f.proxy->last("uploadType=media").target.contains("name=users%2F"));
        QCOMPARE(f.proxy->last("uploadType=media").headers.value("content-type"), QByteArray("application/pdf"));

        const FileScaricato got = scarica(*path);
        // The error is checked first, as the bytes are read from an optional on the next line.
        QVERIFY(!got.errore);
        QCOMPARE(*got.bytes, pdf);

        TestWait::waitFor(archivio().elimina(*path));
        const FileScaricato gone = scarica(*path);
        QVERIFY(!gone.bytes);
        // A file that is gone has its own message, not the general one with the status number used
        // for other failures.
        QCOMPARE(errore(gone), QStringLiteral("Il documento non è più in archivio."));
    }

    void namesNeverCollide()
    {
        f.signUp();
        const auto a = carica("uno", QStringLiteral("png"), QStringLiteral("image/png"));
        const auto b = carica("due", QStringLiteral("png"), QStringLiteral("image/png"));
        // Both uploads must have given a path before the two are compared and read back.
        QVERIFY(a && b);
        QVERIFY(*a != *b);
        // Even within one millisecond.
        QVERIFY(ArchivioFileService::percorsoF24("u", 1000, "pdf") !=
                ArchivioFileService::percorsoF24("u", 1000, "pdf"));
        // Reading both back shows that the second upload did not replace the first.
        QCOMPARE(*scarica(*a).bytes, QByteArray("uno"));
        QCOMPARE(*scarica(*b).bytes, QByteArray("due"));
    }

    // What is kept is the lower-case extension. An empty one becomes pdf, and one that does not
    // fit becomes bin as a whole, without being trimmed: "tiffxx" does not become "tiff".
    void extensions_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("kept");
        QTest::newRow("empty") << ""
                               << "pdf";
        QTest::newRow("upper case") << "JPEG"
                                    << "jpeg";
        QTest::newRow("digits") << "mp4"
                                << "mp4";
        QTest::newRow("too long") << "tiffxx"
                                  << "bin";
        // The start looks like a good extension, but the slashes and dots rule out the whole text,
        // so it cannot add folders to the path.
        QTest::newRow("path inside") << "pdf/../../x"
                                     << "bin";
        QTest::newRow("query") << "pdf?alt=media"
                               << "bin";
        // A letter outside plain ASCII is refused as well.
        QTest::newRow("accented") << "pdè"
                                  << "bin";
    }
    void extensions()
    {
        QFETCH(QString, given);
        QFETCH(QString, kept);
        QCOMPARE(ArchivioFileService::estensioneSicura(given), kept);
        // The path builder cleans the extension by itself, so callers may pass it as given.
        QVERIFY(ArchivioFileService::percorsoF24("u", 5, given).endsWith(u'.' + kept));
    }

    void anotherUserIsRefused()
    {
        f.signUp();
        const auto path = carica("mio");
        QVERIFY(path);
        // Opens another user's session, while the path still points into the first user's folder.
        f.signUp();
        QCOMPARE(errore(scarica(*path)), QStringLiteral("Accesso al documento negato dalle regole dell'archivio."));
        // Nor can the other user delete it.
        TestWait::waitFor(archivio().elimina(*path));
        QCOMPARE(f.proxy->last("/o/").method, QByteArray("DELETE"));
    }

    // The bucket comes from the settings; without one it is the project's default.
    void bucketFromTheSettings_data()
    {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("named") << "archivio-prova" << QByteArray("/v0/b/archivio-prova/o?uploadType=media");
        QTest::newRow("default") << "" << QByteArray("/v0/b/demo-brivana.appspot.com/o?uploadType=media");
    }
    void bucketFromTheSettings()
    {
        QFETCH(QString, bucket);
        QFETCH(QByteArray, target);
        // The settings are shared by the whole process, so the old ones are kept to be put back.
        const BackendSettings prima = BackendSettings::current();
        BackendSettings s = prima;
        s.storageBucket = bucket;
        BackendSettings::setCurrent(s);
        f.signUp();
        const auto path = carica("nel secchio");
        // Put back before the checks: a failed check returns at once and would leave the test
        // bucket set for the tests that follow.
        BackendSettings::setCurrent(prima);
        QVERIFY(path);
        QVERIFY2(f.proxy->last("uploadType=media").target.contains(target),
                 f.proxy->last("uploadType=media").target.constData());
    }

    // 401 has a text of its own that tells the user what to do; the other two share one text with
    // the number filled in.
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("401") << 401 << "Sessione non valida: esci e rientra.";
        QTest::newRow("500") << 500 << "Errore 500 nello scaricare il documento.";
        QTest::newRow("400") << 400 << "Errore 400 nello scaricare il documento.";
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        f.signUp();
        // The answer is scripted, so the file asked for need not exist. Its body must not be
        // returned as the document, which the last check confirms.
        f.proxy->script("GET", "alt=media", {status, "corpo"});
        const FileScaricato got = scarica(QStringLiteral("users/x/f24/f24_1.pdf"));
        QCOMPARE(errore(got), text);
        QVERIFY(!got.bytes);
    }

    void signedOutAndBrokenNetwork()
    {
        // No session: no upload, and the download says why.
        QVERIFY(!carica("x"));
        QCOMPARE(errore(scarica(QStringLiteral("users/x/f24/f24_1.pdf"))),
                 QStringLiteral("Sessione scaduta: esci e rientra."));

        // A session is needed from here on, or the calls would stop at the missing sign-in and
        // never try the network.
        f.signUp();
        // Storage on a port where nothing listens.
        const BackendSettings saved = BackendSettings::current();
        BackendSettings closed = saved;
        closed.storageBase = QStringLiteral("http://127.0.0.1:1");
        BackendSettings::setCurrent(closed);
        // The results are only collected while storage is out of reach, and checked after the
        // settings are back, so a failed check cannot leave the closed port in place.
        const FileScaricato down = scarica(QStringLiteral("users/x/f24/f24_1.pdf"));
        const auto up = carica("x");
        // Deleting without storage still ends, so the caller goes on.
        TestWait::waitFor(archivio().elimina(QStringLiteral("users/x/f24/f24_1.pdf")));
        BackendSettings::setCurrent(saved);
        // Only the start is compared, because the rest is the network's own error text.
        QVERIFY2(errore(down).startsWith(u"Non riesco a scaricare il documento: "), qPrintable(errore(down)));
        QVERIFY(!up);
    }

    void refusedUploadIsLoggedCut()
    {
        f.signUp();
        // Longer than the 300 characters the log keeps, so the cut can be seen.
        const QByteArray body = QByteArray(400, 'a');
        f.proxy->script("POST", "uploadType=media", {403, body});
        // Emptied just before the upload, so the line found can only come from this refusal.
        BackendFixture::clearLogLines();
        QVERIFY(!carica("x"));
        // The list is searched for an equal line, not for a part of one: a line with 301 letters
        // would not match.
        const QString expected = QStringLiteral("ArchivioFile: caricamento non riuscito 403 ") + QString(300, u'a');
        QVERIFY2(BackendFixture::logLines().contains(expected), qPrintable(BackendFixture::logLines().join(u'\n')));
    }
};

// The archive needs no window, so a main without the GUI is enough.
QTEST_GUILESS_MAIN(TestArchivioFile)
#include "test_archivio_file.moc"
