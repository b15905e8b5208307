// Reading an F24 file: the pick, and parseF24 of the local backend over a PDF with a text layer made here.
#include "tax_test_support.h"

#include "services/comuni/readers_test_support.h"

#include "backend/rest_exceptions.h"
#include "core/models/record_type_error.h"
#include "platform/platform.h"
#include "services/scadenze/f24_import_service.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

using RigheF24 = QList<QStringList>;

namespace {

// Writes F24 forms as rows of text, draws them into a PDF and sends that through the service to
// the local backend, so the reading is tested from the file's bytes to the typed result. The taxes
// found are flattened into short strings, which lets one comparison cover code, section, year,
// amount and order. The file pick is tested apart, with recorded dialogs that give prepared
// answers. Those dialogs and the signed-in user are set up anew before every test.
F24ImportService& lettore()
{
    return F24ImportService::instance();
}

// A one-page PDF whose text layer holds the rows, each cell in a column of its own.
QByteArray pdfDiRighe(const RigheF24& righe)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one point, so the positions below are in points. The sixth
    // cell, the most a row here has, starts at 30 + 95 * 5 = 505, within the 595 of an A4 page.
    writer.setResolution(72);
    QPainter p(&writer);
    QFont font = p.font();
    font.setPointSizeF(8);
    p.setFont(font);
    int y = 40;
    for (const QStringList& riga : righe) {
        // The column comes from the cell's index, so an empty cell draws nothing but keeps its
        // place, and the amounts after it stay in their own columns.
        for (int i = 0; i < riga.size(); ++i)
            p.drawText(30 + 95 * i, y, riga[i]);
        y += 16;
    }
    // Ending the painter completes the PDF in `out`; returned earlier, the bytes would be an
    // unfinished file.
    p.end();
    return out;
}

// A paid form of a flat-rate taxpayer: four sections, a credit offset on the local tax, the final balance.
RigheF24 f24Giugno()
{
    // The figures agree: the debits are 4,381.10 + 1,500.00 + 85.30 + 300.00 = 6,266.40, and less
    // the credit of 50.00 they give the final balance of 6,216.40. A changed amount must be
    // carried into the totals and into the expected values of the test.
    return {
        {"MODELLO DI PAGAMENTO UNIFICATO F24"},
        {"CONTRIBUENTE", "RSSMRA80A01H501U", "data di nascita 01/01/1980"},
        {"SEZIONE ERARIO"},
        {"codice tributo", "rateazione", "anno", "importi a debito", "importi a credito"},
        {"1792", "", "2025", "3.120,50"},
        {"1790", "", "2026", "1.248,20"},
        {"1668", "0101", "2025", "12,40"},
        {"TOTALE", "A 4.381,10", "B 0,00", "SALDO 4.381,10"},
        {"SEZIONE INPS"},
        {"codice sede", "causale", "matricola INPS", "da mm/aaaa", "a mm/aaaa", "importi a debito"},
        {"1300", "P10", "RSSMRA80A01H501U", "01/2025", "12/2025", "1.500,00"},
        {"SEZIONE REGIONI"},
        {"08", "3802", "", "2025", "85,30"},
        {"SEZIONE IMU E ALTRI TRIBUTI LOCALI"},
        {"H501", "3918", "", "2026", "300,00", "50,00"},
        {"SALDO FINALE", "EURO", "6.216,40"},
        {"ESTREMI DEL VERSAMENTO", "DATA 16/06/2026"},
    };
}

PickedDoc pdfDoc(const QByteArray& bytes)
{
    return PickedDoc{bytes, QStringLiteral("application/pdf"), QStringLiteral("pdf")};
}

// Waits for the answer, so it serves only the forms expected to be read; failures are tested on
// `analyze` itself.
F24Result leggi(const RigheF24& righe)
{
    return TestWait::waitFor(lettore().analyze(pdfDoc(pdfDiRighe(righe))));
}

QStringList codiciDi(const F24Result& r)
{
    QStringList out;
    // A tax gives, for example, "1790/Erario/2026/800.00". A missing section or year shows as "-",
    // and the fixed two decimals spare the comparison from rounding noise.
    for (const TributoF24& t : r.tributi)
        out << t.codice + u'/' + t.sezione.value_or(QStringLiteral("-")) + u'/' + t.anno.value_or(QStringLiteral("-")) +
                   u'/' + QString::number(t.importo, 'f', 2);
    return out;
}

} // namespace

class TestF24Import : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Owned by the platform after `init` hands it over, so it is never deleted here. `init` sets
    // it again for each test, since the object of the test before has been replaced.
    FilterRecordingDialogs* m_dialogs = nullptr;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes Qt Test skip all the tests, so none of them runs against a backend
        // that did not start.
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<FilterRecordingDialogs>();
        // The plain pointer is taken before the move, which leaves `d` empty.
        m_dialogs = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
        f.signUp();
    }
    void cleanupTestCase() { f.stop(); }

    // The extension comes out in small letters but is otherwise the file's own: jpg and jpeg stay
    // distinct while sharing one MIME type.
    void pickedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("mimeType");
        QTest::newRow("pdf in capitals") << "F24 Giugno.PDF"
                                         << "pdf"
                                         << "application/pdf";
        QTest::newRow("png") << "ricevuta.png"
                             << "png"
                             << "image/png";
        QTest::newRow("webp") << "foto.WEBP"
                              << "webp"
                              << "image/webp";
        QTest::newRow("jpeg") << "scatto.jpeg"
                              << "jpeg"
                              << "image/jpeg";
        QTest::newRow("jpg") << "scatto.JPG"
                             << "jpg"
                             << "image/jpeg";
    }
    void pickedFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, mimeType);
        // The content is plain text under every name, so the type can only come from the
        // extension, and the bytes must arrive unchanged.
        const QString path = fileDiProva(m_dir, name, "contenuto");
        m_dialogs->openAnswers = {path};
        const auto doc = TestWait::waitFor(lettore().pick());
        QVERIFY(doc);
        QCOMPARE(doc->extension, extension);
        QCOMPARE(doc->mimeType, mimeType);
        QCOMPARE(doc->bytes, QByteArray("contenuto"));
    }

    void cancelledPickGivesNothing()
    {
        m_dialogs->openAnswers = {std::nullopt};
        QVERIFY(!TestWait::waitFor(lettore().pick()));
        // `value(0)` gives an empty list if no dialog was opened, so the checks below fail instead
        // of reading out of range.
        const QString offerti = m_dialogs->offered.value(0).join(u' ');
        for (const char* ext : {"*.pdf", "*.jpg", "*.jpeg", "*.png", "*.webp"})
            QVERIFY(offerti.contains(QLatin1String(ext)));
        QVERIFY(!offerti.contains(u"xml"));
    }

    void readsOurForm()
    {
        // Kept in a variable because the bytes sent are compared with it at the end; a second
        // rendering could differ, for instance in its creation date.
        const QByteArray pdf = pdfDiRighe(f24Giugno());
        const F24Result r = TestWait::waitFor(lettore().analyze(pdfDoc(pdf)));
        // The INPS line takes its year from the period 01/2025 to 12/2025. The 3918 line keeps its
        // full debit of 300.00, and the credit beside it is not taken off there.
        QCOMPARE(codiciDi(r), (QStringList{"1792/Erario/2025/3120.50", "1790/Erario/2026/1248.20",
                                           "1668/Erario/2025/12.40", "P10/INPS/2025/1500.00", "3802/Regioni/2025/85.30",
                                           "3918/IMU e altri tributi locali/2026/300.00"}));
        // The printed final balance, not the sum of the lines, which would be 6,266.40.
        QCOMPARE(r.totale, 6216.40);
        // The form also bears a birth date, which comes first and must not be taken for this one.
        QCOMPARE(r.dataVersamento, QDateTime(QDate(2026, 6, 16), QTime(0, 0)));
        // The categories the coverage of deadlines works with.
        QCOMPARE(r.tributi[3].categoria(), QStringLiteral("inps"));
        QCOMPARE(r.tributi[5].etichettaFuoriCalendario(), QStringLiteral("IMU"));

        const ValueMap sent = Json::parseObject(f.proxy->last("parseF24").body).value(u"data").toMap();
        QCOMPARE(sent.value(u"mimeType"), Value("application/pdf"));
        QCOMPARE(sent.value(u"dataBase64"), Value(QString::fromLatin1(pdf.toBase64())));
    }

    void rules_data()
    {
        QTest::addColumn<RigheF24>("righe");
        QTest::addColumn<QStringList>("tributi");
        QTest::addColumn<std::optional<double>>("totale");
        QTest::addColumn<QDate>("data");
        QTest::newRow("bank receipt: total and date only")
            << RigheF24{{"Quietanza di pagamento F24"},
                        {"Importo addebitato", "1.234,56"},
                        {"Data addebito", "30/06/2026"}}
            << QStringList{} << std::optional<double>(1234.56) << QDate(2026, 6, 30);
        // The 6099 line has a debit of zero, so it is not listed; its credit shows only in the
        // balance, 800 - 500 = 300.
        QTest::newRow("credit-only line pays nothing")
            << RigheF24{{"SEZIONE ERARIO"},
                        {"6099", "", "2025", "0,00", "500,00"},
                        {"1790", "", "2026", "800,00"},
                        {"SALDO FINALE", "300,00"}}
            << QStringList{"1790/Erario/2026/800.00"} << std::optional<double>(300) << QDate();
        // The sum is 980.00 + 20.50 = 1,000.50. The year comes from the start of the period, so an
        // empty end month does no harm.
        QTest::newRow("no final balance: the lines' sum")
            << RigheF24{{"SEZIONE INPS"},
                        {"1300", "CXX", "RSSMRA80A01H501U", "10/2025", "", "980,00"},
                        {"1300", "AP", "RSSMRA80A01H501U", "01/2026", "03/2026", "20,50"}}
            << QStringList{"CXX/INPS/2025/980.00", "AP/INPS/2026/20.50"} << std::optional<double>(1000.50) << QDate();
        // The first 1790 line is left out of the total as well: 40, not 840.
        QTest::newRow("lines before any section are not taxes")
            << RigheF24{{"1790", "", "2026", "800,00"}, {"SEZIONE ERARIO"}, {"1791", "", "2026", "40,00"}}
            << QStringList{"1791/Erario/2026/40.00"} << std::optional<double>(40) << QDate();
        // The payment date is written with dots here and with slashes in the other rows; both
        // forms must read.
        QTest::newRow("birth date is not the payment date")
            << RigheF24{{"Data di nascita", "01/01/1980"},
                        {"SEZIONE ERARIO"},
                        {"1792", "", "2025", "10,00"},
                        {"Eseguito il", "16.06.2026"}}
            << QStringList{"1792/Erario/2025/10.00"} << std::optional<double>(10) << QDate(2026, 6, 16);
    }
    void rules()
    {
        QFETCH(RigheF24, righe);
        QFETCH(QStringList, tributi);
        QFETCH(std::optional<double>, totale);
        QFETCH(QDate, data);
        const F24Result r = leggi(righe);
        QCOMPARE(codiciDi(r), tributi);
        QCOMPARE(r.totale, totale);
        // With no date found this gives an invalid date, equal to the empty `QDate()` that such
        // rows expect.
        QCOMPARE(r.dataVersamento.value_or(QDateTime()).date(), data);
    }

    void answerThatIsNotAMapFailsTheReading()
    {
        // The scripted answer takes the place of the backend's, so the content of the file does
        // not matter here. A list where a map is due must fail as a type error, not give an empty
        // form.
        f.proxy->script("POST", "parseF24", risultato(ValueList{Value(1), Value(2)}));
        QVERIFY(failureOf<RecordTypeError>(lettore().analyze(pdfDoc("%PDF-1.4"))));
    }

    // Two kinds of failure: "unavailable" for an accepted file in which no form can be read,
    // "invalid-argument" for a file whose content or type is not accepted.
    void nothingReadableIsUnavailable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("code");
        QTest::newRow("a letter, no F24 in it")
            << pdfDiRighe({{"Gentile cliente,"}, {"la ringraziamo per la fiducia."}}) << "application/pdf"
            << "unavailable";
        // The length is given so that exactly these eight bytes are taken; a picture has no text
        // layer to read.
        QTest::newRow("a photo") << QByteArray("\x89PNG\r\n\x1a\n", 8) << "image/png"
                                 << "unavailable";
        // The declared type is right and the content is not, so the type alone does not get a file
        // through.
        QTest::newRow("not a PDF at all") << QByteArray("solo testo") << "application/pdf"
                                          << "invalid-argument";
        QTest::newRow("a kind of file it never takes") << QByteArray("<xml/>") << "text/xml"
                                                       << "invalid-argument";
    }
    void nothingReadableIsUnavailable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mimeType);
        QFETCH(QString, code);
        // The extension is a meaningless "x" in all rows: the outcome has to follow from the bytes
        // and the MIME type.
        const auto e = failureOf<RestFunctionsException>(
            lettore().analyze(PickedDoc{bytes, mimeType, QStringLiteral("x")}));
        QVERIFY(e);
        QCOMPARE(e->code(), code);
        QVERIFY2(e->message().startsWith(u"parseF24: "), qPrintable(e->message()));
        if (code == u"unavailable")
            QVERIFY(e->message().contains(u"non disponibile"));
    }
};

// Drawing text into a PDF needs Qt's fonts and so a GUI application object, which the guiless main
// would not create.
QTEST_MAIN(TestF24Import)
#include "test_f24_import.moc"
