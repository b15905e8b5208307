// The AI readers: picking a file, the request they send and how they read the answer.
#include "readers_test_support.h"

#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/rest_exceptions.h"
#include "core/json.h"
#include "core/models/record_type_error.h"
#include "platform/platform.h"
#include "services/bilancio/bilancio_import_service.h"
#include "services/incassi/fattura_import_service.h"
#include "services/incassi/spesa_import_service.h"

#include <QBuffer>
#include <QImage>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

namespace {

// Takes the import services for invoices, receipts and balance sheets from the choice of a file to
// the typed result. Scripted dialogs answer pick with files written to a temporary folder, and
// analyze sends the document to a function. Where the proxy has a scripted answer, the test is
// about the request, the conversion of fields or the failure passed on. Where it has none, the
// local backend does the reading, on a signed invoice, on PDFs drawn by pdfDiProva and on a blank
// picture.
QByteArray risposta(const QByteArray& result)
{
    // The argument is pasted in as it stands, so it has to be valid JSON by itself. It need not be
    // an object: [1,2] gives {"result":[1,2]}, which one of the failing answers relies on.
    return "{\"result\":" + result + "}";
}

// A one-page PDF with a text layer, one line per text.
QByteArray pdfDiProva(const QStringList& lines)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Makes one painter unit one point, so the positions below are in points. At the writer's
    // default of 1200 dots per inch a step of 20 units would be 1.2 points, and the lines would
    // lie on top of each other.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    // The first line sits 60 points down and each next one 20 lower, which keeps 11-point text
    // apart. No new page is started and long lines are not wrapped, so the texts must be few and
    // short.
    int y = 60;
    for (const QString& line : lines) {
        painter.drawText(50, y, line);
        y += 20;
    }
    // Ending the painter completes the PDF in the buffer. Without it the bytes would be copied out
    // while the document is still unfinished, because the writer and painter live until the
    // function returns.
    painter.end();
    return out;
}

} // namespace

class TestImportDocumenti : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Not owned: the platform owns the dialogs once they are installed. The pointer is set anew in
    // init, so it refers to the dialogs of the running test.
    FilterRecordingDialogs* m_dialogs = nullptr;
    // One folder for all tests of the class. A file written again under the same name replaces the
    // earlier content.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the test functions, so none of them runs without a
        // backend.
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<FilterRecordingDialogs>();
        // The pointer is taken before the move below, which leaves d empty.
        m_dialogs = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
        f.signUp();
    }
    void cleanupTestCase() { f.stop(); }

    void pickedNames_data()
    {
        // The same file goes to the invoice picker and to the balance-sheet picker. The extension
        // is expected to be the same from both, while the type may differ: the last two columns
        // hold one for each service.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("fattura");
        QTest::addColumn<QString>("bilancio");
        // Only the part after the last dot counts. The invoice picker takes p7m as XML, while the
        // balance-sheet picker does not know it and falls back to JPEG.
        QTest::newRow("signed xml") << "fattura.xml.p7m"
                                    << "p7m"
                                    << "text/xml"
                                    << "image/jpeg";
        QTest::newRow("upper-case jpg") << "SCAN.JPG"
                                        << "jpg"
                                        << "image/jpeg"
                                        << "image/jpeg";
        QTest::newRow("jpeg") << "bilancio.jpeg"
                              << "jpeg"
                              << "image/jpeg"
                              << "image/jpeg";
        QTest::newRow("pdf") << "Bilancio 2023.PDF"
                             << "pdf"
                             << "application/pdf"
                             << "application/pdf";
        QTest::newRow("webp") << "f.webp"
                              << "webp"
                              << "image/webp"
                              << "image/webp";
        // Without a dot the whole name, in lower case, becomes the extension. Neither picker knows
        // it, so each shows its own fallback type.
        QTest::newRow("no dot") << "FATTURA"
                                << "fattura"
                                << "text/xml"
                                << "image/jpeg";
    }
    void pickedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, fattura);
        QFETCH(QString, bilancio);
        const QString path = fileDiProva(m_dir, name, "contenuto");
        // Two answers with the same path, because each of the two picks below uses up one.
        m_dialogs->openAnswers = {path, path};
        const auto f1 = TestWait::waitFor(FatturaImportService::instance().pick());
        const auto b1 = TestWait::waitFor(BilancioImportService::instance().pick());
        QVERIFY(f1 && b1);
        QCOMPARE(f1->extension, extension);
        QCOMPARE(f1->mimeType, fattura);
        QCOMPARE(f1->bytes, QByteArray("contenuto"));
        QCOMPARE(b1->extension, extension);
        QCOMPARE(b1->mimeType, bilancio);
    }

    void dialogsOfferTheirTypes()
    {
        // An empty answer is a dialog closed without a choice, and pick must then return nothing
        // instead of failing.
        m_dialogs->openAnswers = {std::nullopt, std::nullopt};
        QVERIFY(!TestWait::waitFor(FatturaImportService::instance().pick()));
        QVERIFY(!TestWait::waitFor(BilancioImportService::instance().pick()));
        QCOMPARE(m_dialogs->offered.size(), 2);
        // The filters are kept in the order the dialogs were opened, so index 0 is the invoice
        // picker and index 1 the balance-sheet one.
        QVERIFY(m_dialogs->offered[0].join(u' ').contains(u"*.p7m"));
        const QString bilancio = m_dialogs->offered[1].join(u' ');
        for (const char* ext : {"*.pdf", "*.jpg", "*.jpeg", "*.png", "*.webp"})
            QVERIFY(bilancio.contains(QLatin1String(ext)));
        // Searching for tif rules out tiff as well.
        QVERIFY(!bilancio.contains(u"tif"));
    }

    void photoNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mimeType");
        // The backslash has to be taken as a separator whatever system the test runs on.
        QTest::newRow("windows path png") << "C:\\Users\\Anna\\Foto.PNG"
                                          << "png"
                                          << "image/png";
        QTest::newRow("slash path webp") << "/home/anna/Scontrino.WebP"
                                         << "webp"
                                         << "image/webp";
        // The dot belongs to the folder and the file name has none, so the result is the JPEG
        // fallback and not png.
        QTest::newRow("folder with a dot") << "C:\\foto.png\\scontrino"
                                           << "jpg"
                                           << "image/jpeg";
        // An extension that is not kept is replaced together with its type, so the two never
        // disagree: heic becomes jpg with image/jpeg.
        QTest::newRow("heic") << "IMG_0001.HEIC"
                              << "jpg"
                              << "image/jpeg";
    }
    void photoNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, mimeType);
        // Works on the path as text and on the bytes given, so the files named in the table need
        // not exist.
        const PickedDoc doc = SpesaImportService::docDaImmagine(path, "x");
        QCOMPARE(doc.extension, extension);
        QCOMPARE(doc.mimeType, mimeType);
    }

    void photoWiderThan2000IsScaled()
    {
        // A thousand pixels over the limit, so the width read back at the end must be exactly
        // 2000. The picture is a real PNG, since the service has to decode it before it can scale
        // it.
        QImage wide(3000, 100, QImage::Format_RGB32);
        wide.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(wide.save(&buffer, "PNG"));
        m_dialogs->openAnswers = {fileDiProva(m_dir, QStringLiteral("Largo.PNG"), png)};
        const auto doc = TestWait::waitFor(SpesaImportService::instance().pick(SorgenteImmagine::galleria));
        QVERIFY(doc);
        // Scaling must not change the format: the document is still declared a PNG.
        QCOMPARE(doc->mimeType, QStringLiteral("image/png"));
        QCOMPARE(QImage::fromData(doc->bytes).width(), 2000);
    }

    void analyzeSendsBase64AndType()
    {
        f.proxy->script("POST", "parseFattura", {200, risposta(R"({"importo":120,"numero":"7"})")});
        const PickedDoc doc{QByteArray("<xml/>"), QStringLiteral("text/xml"), QStringLiteral("p7m")};
        const FatturaResult r = TestWait::waitFor(FatturaImportService::instance().analyze(doc));
        QCOMPARE(*r.importo, 120.0);
        QCOMPARE(*r.numero, QStringLiteral("7"));
        const ValueMap data = Json::parseObject(f.proxy->last("parseFattura").body).value(u"data").toMap();
        // Only the content and the type travel. The extension p7m stays with the client.
        QCOMPARE(data.keys(), QStringList({"dataBase64", "mimeType"}));
        // The six bytes of <xml/> give eight characters without padding. The final plus sign shows
        // the standard Base64 alphabet, as the URL variant would have a minus there.
        QCOMPARE(data.value(u"dataBase64").toString(), QStringLiteral("PHhtbC8+"));
        QCOMPARE(data.value(u"mimeType").toString(), QStringLiteral("text/xml"));
    }

    void fatturaAnswers()
    {
        // The answer mixes the shapes a field can take: a VAT number with country code and spaces,
        // a number where text is wanted, a null, and a field left out altogether.
        f.proxy->script("POST", "parseFattura",
                        {200, risposta(R"({"importo":122.5,"imponibile":100,"iva":22.5,"aliquotaIva":22,)"
                                       R"("data":"2024-05-10","cedentePiva":"IT 012 345 678 90","cedenteNome":"Rossi",)"
                                       R"("cessionarioPiva":null,"numero":12})")});
        const PickedDoc doc{QByteArray("x"), QStringLiteral("application/pdf"), QStringLiteral("pdf")};
        const FatturaResult r = TestWait::waitFor(FatturaImportService::instance().analyze(doc));
        QCOMPARE(*r.imponibile, 100.0);
        QCOMPARE(*r.iva, 22.5);
        QCOMPARE(*r.data, QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
        // IT 012 345 678 90 is reduced to its eleven digits, which lets it be compared with a
        // number written in another way.
        QCOMPARE(*r.cedentePiva, QStringLiteral("01234567890"));
        QCOMPARE(*r.numero, QStringLiteral("12"));
        // A null and an absent field both come out as an empty optional.
        QVERIFY(!r.cessionarioPiva);
        QVERIFY(!r.cessionarioNome);
        // The number asked about is normalised like the one in the answer, so the IT prefix makes
        // no difference. A different number, or a text that is no VAT number, gives false. With no
        // number on one of the two sides there is nothing to contradict, and the answer is true.
        QVERIFY(r.emessaDa(QStringLiteral("IT01234567890")));
        QVERIFY(!r.emessaDa(QStringLiteral("09876543210")));
        QVERIFY(!r.emessaDa(QStringLiteral("ABC")));
        QVERIFY(r.emessaDa(std::nullopt));
        FatturaResult senzaCedente;
        QVERIFY(senzaCedente.emessaDa(QStringLiteral("01234567890")));
    }

    void unreadableDateIsMissing()
    {
        // A date that is not in ISO form is left out and the other fields are still read. This is
        // milder than for an amount of the wrong kind, which fails the whole answer in the next
        // test.
        const SpesaResult r = SpesaResult::fromMap(ValueMap{{"data", "10/05/2024"}, {"esercente", "Bar Sport"}});
        QVERIFY(!r.data);
        QCOMPARE(*r.esercente, QStringLiteral("Bar Sport"));
        // The year arrives as a number and is kept as text, while a figure that was not sent stays
        // empty.
        const BilancioResult b = BilancioResult::fromMap(ValueMap{{"anno", 2023}, {"ricavi", 1000.5}});
        QCOMPARE(*b.anno, QStringLiteral("2023"));
        QCOMPARE(*b.ricavi, 1000.5);
        QVERIFY(!b.costi);
    }

    void answersThatDoNotRead_data()
    {
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<QByteArray>("result");
        // Text is not converted to a number, even when it looks like one: the whole answer fails
        // with RecordTypeError.
        QTest::newRow("amount as text") << QByteArray("parseFattura") << QByteArray(R"({"importo":"120,00"})");
        QTest::newRow("rate not kept, still a number")
            << QByteArray("parseFattura") << QByteArray(R"({"aliquotaIva":"22%"})");
        // The result has to be an object. A list is well-formed JSON but has no fields to read.
        QTest::newRow("list answer") << QByteArray("parseSpesa") << QByteArray(R"([1,2])");
        QTest::newRow("taxable of a receipt") << QByteArray("parseSpesa") << QByteArray(R"({"imponibile":"10"})");
        QTest::newRow("balance-sheet figure") << QByteArray("parseBilancio") << QByteArray(R"({"utileNetto":true})");
    }
    void answersThatDoNotRead()
    {
        QFETCH(QByteArray, function);
        QFETCH(QByteArray, result);
        f.proxy->script("POST", function, {200, risposta(result)});
        // The content does not matter, because the answer is scripted.
        const PickedDoc doc{QByteArray("x"), QStringLiteral("image/jpeg"), QStringLiteral("jpg")};
        std::optional<RecordTypeError> e;
        // The function name selects the service, and any name not listed falls to the
        // balance-sheet one. A table row for another function needs its own branch, or its
        // scripted answer would not be the one asked for.
        if (function == "parseFattura")
            e = failureOf<RecordTypeError>(FatturaImportService::instance().analyze(doc));
        else if (function == "parseSpesa")
            e = failureOf<RecordTypeError>(SpesaImportService::instance().analyze(doc));
        else
            e = failureOf<RecordTypeError>(BilancioImportService::instance().analyze(doc));
        QVERIFY(e);
    }

    // The local backend reads a FatturaPA file with the same reader as the application.
    void localBackendReadsFatturaPa()
    {
        // Within this test f is the file and hides the fixture of the same name.
        QFile f(QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture/p7m_der/input.p7m"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The signed envelope is sent as it is. Taking the XML out of it is left to the backend,
        // and no answer is scripted.
        const PickedDoc doc{f.readAll(), QStringLiteral("text/xml"), QStringLiteral("p7m")};
        const FatturaResult r = TestWait::waitFor(FatturaImportService::instance().analyze(doc));
        // The figures hang together, 1002 and 220 making the 1222 of the total, and differ from
        // one another, so a value read into the wrong field would show.
        QCOMPARE(*r.imponibile, 1002.0);
        QCOMPARE(*r.iva, 220.0);
        QCOMPARE(*r.importo, 1222.0);
        QCOMPARE(*r.data, QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
        QCOMPARE(*r.numero, QStringLiteral("12/2024"));
        QCOMPARE(*r.cedentePiva, QStringLiteral("01234567890"));
        QCOMPARE(*r.cedenteNome, QStringLiteral("Studio Rossi"));
        QCOMPARE(*r.cessionarioNome, QStringLiteral("Cliente Srl"));
    }

    void localBackendReadsPdfText()
    {
        // The amounts have a decimal comma and the date puts the day first: 12,50 becomes 12.5 and
        // 10/05/2024 is 10 May. The merchant is expected from the first line.
        const QByteArray pdf = pdfDiProva(
            {"Bar Centrale di Rossi", "Scontrino del 10/05/2024", "TOTALE EURO 12,50", "di cui IVA 2,25"});
        const PickedDoc doc{pdf, QStringLiteral("application/pdf"), QStringLiteral("pdf")};
        const SpesaResult r = TestWait::waitFor(SpesaImportService::instance().analyze(doc));
        QCOMPARE(*r.importo, 12.5);
        QCOMPARE(*r.iva, 2.25);
        QCOMPARE(*r.data, QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
        QCOMPARE(*r.esercente, QStringLiteral("Bar Centrale di Rossi"));

        // Here dots separate thousands and the comma decimals, so 150.000,00 is 150000. Each line
        // has a different figure, which tells the result before taxes from the net one although
        // the wording is close.
        const QByteArray bilancio = pdfDiProva(
            {"Bilancio dell'esercizio 2023", "A) Valore della produzione 150.000,00",
             "B) Costi della produzione 120.000,00", "Risultato prima delle imposte 30.000,00",
             "Utile (perdita) dell'esercizio 22.000,00", "Totale attivo 300.000,00"});
        const BilancioResult b = TestWait::waitFor(BilancioImportService::instance().analyze(
            PickedDoc{bilancio, QStringLiteral("application/pdf"), QStringLiteral("pdf")}));
        QCOMPARE(*b.anno, QStringLiteral("2023"));
        QCOMPARE(*b.ricavi, 150000.0);
        QCOMPARE(*b.costi, 120000.0);
        QCOMPARE(*b.utileAnteImposte, 30000.0);
        QCOMPARE(*b.utileNetto, 22000.0);
        QCOMPARE(*b.totaleAttivo, 300000.0);
        // No line of the page mentions this figure, so it must stay empty and not become zero.
        QVERIFY(!b.patrimonioNetto);
    }

    void localBackendSaysWhatItCannotRead()
    {
        QImage photo(40, 40, QImage::Format_RGB32);
        photo.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        // A blank picture has no text layer for the local backend to read, so the function must
        // answer with an error that reaches the caller as an exception.
        const auto e = failureOf<RestFunctionsException>(
            SpesaImportService::instance().analyze(PickedDoc{png, QStringLiteral("image/png"), QStringLiteral("png")}));
        QVERIFY(e);
        QVERIFY2(e->message().contains(u"non disponibile sul backend locale"), qPrintable(e->message()));
        // This PDF does have text, but no figure in it. That must be a failure too, and not a
        // result with all its fields empty.
        const auto vuoto = failureOf<RestFunctionsException>(FatturaImportService::instance().analyze(
            PickedDoc{pdfDiProva({"Nessuna cifra qui"}), QStringLiteral("application/pdf"), QStringLiteral("pdf")}));
        QVERIFY(vuoto);
        QCOMPARE(vuoto->code(), std::optional<QString>(QStringLiteral("unavailable")));
    }

    void functionFailureReachesTheCaller()
    {
        f.proxy->script("POST", "parseBilancio",
                        {500, R"({"error":{"status":"INTERNAL","message":"lettura non riuscita"}})"});
        const PickedDoc doc{QByteArray("x"), QStringLiteral("application/pdf"), QStringLiteral("pdf")};
        const auto e = failureOf<RestFunctionsException>(BilancioImportService::instance().analyze(doc));
        QVERIFY(e);
        // The message begins with the function's name, so whoever shows it can tell which reading
        // failed.
        QVERIFY2(e->message().startsWith(u"parseBilancio:"), qPrintable(e->message()));
    }
};

// An application with GUI support is needed here, as pdfDiProva draws text with fonts.
QTEST_MAIN(TestImportDocumenti)
#include "test_import_documenti.moc"
