// parseSpesa, parseFattura, parseBilancio and parseF24 over photos and scans:
// the fixtures are drawn here with QPainter, as a phone or a scanner would hand them over.
#include "localbackend/backend_http.h"
#include "support/local_backend_process.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTest>

#include "core/json.h"

#include <memory>

namespace {

using Righe = QList<QStringList>;

// Rows of text on off-white paper, each cell at its own column, slightly turned as a hand-held shot is.
QImage foglio(const Righe& righe, int larghezza, int colonna, double rotazione = 0.6,
              const QColor& carta = QColor(0xf4, 0xf1, 0xe8))
{
    // The height follows the number of rows: the first baseline is at 80 and the last ends 86
    // pixels above the lower edge, which leaves room for the turn. Nine rows give 120 + 46 * 9 =
    // 534 pixels.
    const int passo = 46;
    // The format needs an alpha channel because one caller asks for transparent paper.
    QImage img(larghezza, 120 + passo * int(righe.size()), QImage::Format_ARGB32);
    img.fill(carta);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The origin is moved to the centre, turned there and moved back; turning around the top left
    // corner would shift the text across the sheet. At 0.6 degrees a row drifts by about 9 pixels
    // over a width of 900.
    p.translate(img.width() / 2.0, img.height() / 2.0);
    p.rotate(rotazione);
    p.translate(-img.width() / 2.0, -img.height() / 2.0);
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the fixture independent of the screen's resolution.
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(QColor(0x22, 0x22, 0x2a));
    int y = 80;
    for (const QStringList& riga : righe) {
        // An empty cell draws nothing but still takes its column, so later cells stay aligned.
        // With a column step of 300, the cells of {"1792", "", "2025", ...} start at 60, 360 and
        // 660.
        for (int i = 0; i < riga.size(); ++i)
            p.drawText(60 + colonna * i, y, riga[i]);
        y += passo;
    }
    return img;
}

// A picture that cannot be encoded ends the whole program, since the cases would otherwise send
// empty bytes and fail for a reason that has nothing to do with the backend. A quality of -1 means
// the encoder's default.
QByteArray codifica(const QImage& img, const char* formato, int qualita = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, formato, qualita))
        qFatal("cannot encode %s", formato);
    return out;
}

// A PDF with no text layer: the page is one picture, as a scanner writes it.
QByteArray scansione(const QImage& pagina)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The resolution is set before painting starts; from then on width() and height() count dots
    // at 300 per inch within the page margins, and the picture is scaled to fit them.
    writer.setResolution(300);
    QPainter p(&writer);
    const QRect pagina300(0, 0, writer.width(), writer.height());
    // The ratio is kept because stretching the picture to the page would distort the letters.
    const QSize dim = pagina.size().scaled(pagina300.size(), Qt::KeepAspectRatio);
    p.drawImage(QRect(QPoint(0, 0), dim), pagina);
    // Ending the painter completes the PDF. It has to happen before the return, as the painter's
    // destructor would run only after the bytes had been handed over.
    p.end();
    return out;
}

// The three items add up to the printed total, 1,20 + 1,50 + 3,50 = 6,20, so the total agrees with
// the lines above it. Amounts use the decimal comma.
Righe scontrino()
{
    return {{"BAR CENTRALE DI ROSSI"}, {"Via Roma 12, Milano"}, {"P.IVA 01234567890"},
            {"Caffè", "1,20"},         {"Cornetto", "1,50"},    {"Spremuta", "3,50"},
            {"TOTALE EURO", "6,20"},   {"di cui IVA", "0,56"},  {"10/05/2024 08:31"}};
}

// The four amounts sum to the balance: 3.120,50 + 1.248,20 + 1.500,00 + 85,30 = 5.954,00. The INPS
// and regional rows start with another number before the code, and the INPS row has two dates
// instead of one year, so the columns differ from section to section.
Righe f24()
{
    return {{"MODELLO DI PAGAMENTO UNIFICATO F24"},
            {"SEZIONE ERARIO"},
            {"codice tributo", "rateazione", "anno", "importi a debito"},
            {"1792", "", "2025", "3.120,50"},
            {"1790", "", "2026", "1.248,20"},
            {"SEZIONE INPS"},
            {"1300", "P10", "RSSMRA80A01H501U", "01/2025", "12/2025", "1.500,00"},
            {"SEZIONE REGIONI"},
            {"08", "3802", "", "2025", "85,30"},
            {"SALDO FINALE", "EURO", "5.954,00"},
            {"ESTREMI DEL VERSAMENTO", "DATA 16/06/2026"}};
}

// The figures agree with each other, as 150.000 less 120.000 is the 30.000 before tax, and all of
// them differ, so a value read from the wrong row would show.
Righe bilancio()
{
    return {{"Bilancio dell'esercizio 2023"},
            {"A) Valore della produzione", "150.000,00"},
            {"B) Costi della produzione", "120.000,00"},
            {"Risultato prima delle imposte", "30.000,00"},
            {"Utile (perdita) dell'esercizio", "22.000,00"},
            {"Totale attivo", "300.000,00"}};
}

// A valid PNG whose header claims the given size; its pixels are one, so only a header check can refuse it.
QByteArray pngDichiarato(quint32 w, quint32 h)
{
    QImage uno(1, 1, QImage::Format_Grayscale8);
    uno.fill(255);
    QByteArray png = codifica(uno, "PNG");
    // PNG stores its numbers with the highest byte first: 9000 is written as 00 00 23 28.
    auto metti = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    // The signature takes 8 bytes and the chunk's length and type 4 each, so the width starts at
    // byte 16 and the height at 20. Both must be in place before the checksum is computed.
    metti(16, w);
    metti(20, h);
    // The IHDR checksum covers the chunk type and its 13 bytes.
    quint32 crc = 0xffffffffu;
    // Bytes 12 to 28 are the 4 of the type plus the 13 of the data, and the checksum itself starts
    // right after, at 29.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        // One round per bit of the reflected CRC-32. The subtraction gives all ones when the
        // lowest bit is set and zero otherwise, so the polynomial is applied only in the first
        // case.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The checksum is stored inverted. With a wrong one, a reader could refuse the picture for
    // being damaged before it ever judged the size.
    metti(29, ~crc);
    return png;
}

// Grey noise edge to edge: a photo with nothing to read that keeps the recognition busy.
QImage rumore(int lato)
{
    QImage img(lato, lato, QImage::Format_Grayscale8);
    // The fixed seed draws the same noise at each run.
    QRandomGenerator gen(7);
    for (int y = 0; y < lato; ++y) {
        // Rows are fetched one at a time because QImage may pad each of them to a multiple of four
        // bytes.
        uchar* riga = img.scanLine(y);
        for (int x = 0; x < lato; ++x)
            riga[x] = uchar(gen.bounded(256));
    }
    return img;
}

} // namespace

class TestLocalBackendOcr : public QObject
{
    Q_OBJECT

    LocalBackendProcess m_backend;
    // Created only in initTestCase(), as the backend's address is known once it has started.
    std::unique_ptr<BackendHttp> m_http;
    TestUser m_user;

    // Sends one document as the signed-in test account and blocks until the answer is there; the
    // bytes travel as base64 inside the JSON body.
    HttpResult leggi(const QString& funzione, const QByteArray& bytes, const QString& mime)
    {
        return m_http->call(funzione,
                            ValueMap{{"dataBase64", QString::fromLatin1(bytes.toBase64())}, {"mimeType", mime}},
                            m_user.idToken);
    }
    // Sends a call and leaves its answer to come; the manager is the caller's, so calls go out side by side.
    QNetworkReply* avvia(QNetworkAccessManager& nam, const QString& funzione, const QByteArray& bytes,
                         const TestUser& u)
    {
        QNetworkRequest request(QUrl(m_backend.baseUrl().toString() + m_http->functionPath(funzione)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Authorization", "Bearer " + u.idToken.toLatin1());
        // Four times the limit of the blocking client, because several slow recognitions may have
        // to wait for one another.
        request.setTransferTimeout(120000);
        const QByteArray body = Json::write(ValueMap{
            {"data", ValueMap{{"dataBase64", QString::fromLatin1(bytes.toBase64())}, {"mimeType", "image/jpeg"}}}});
        return nam.post(request, body);
    }
    // For any answer but 200 the body and the end of the server's log are printed, and the map
    // comes back empty, so the caller's comparisons fail with the cause already in the output.
    ValueMap risultato(const HttpResult& r)
    {
        if (r.status != 200)
            qWarning().noquote() << "answer" << r.status << r.body << "\n" << m_backend.serverLog().right(2000);
        return r.json().value(u"result").toMap();
    }

private Q_SLOTS:
    // Runs once before the other slots, and Qt Test skips them if it fails. The order matters: the
    // address comes from the started backend, and the account needs the client.
    void initTestCase()
    {
        QVERIFY2(!m_backend.start().isEmpty(), qPrintable(m_backend.errorText()));
        m_http = std::make_unique<BackendHttp>(m_backend.baseUrl());
        m_user = m_http->newUser();
    }

    void photosDoNotHoldUpOtherRequests()
    {
        const QByteArray foto = codifica(rumore(600), "JPEG", 92);
        // The replies belong to their managers, so the managers have to live until the last check
        // on a reply.
        std::vector<std::unique_ptr<QNetworkAccessManager>> nams;
        QList<QNetworkReply*> letture;
        int inviate = 0;
        for (int i = 0; i < 3; ++i) {
            nams.push_back(std::make_unique<QNetworkAccessManager>());
            // Each photo comes from an account of its own, which keeps the limit per account out
            // of this case. Signing up runs an event loop, so the uploads posted in earlier rounds
            // already advance during it.
            QNetworkReply* r = avvia(*nams.back(), QStringLiteral("parseSpesa"), foto, m_http->newUser());
            // Connected right after posting, before control returns to the event loop, so no
            // progress is missed. The test on the total leaves out reports with a size of 0 or an
            // unknown one, given as -1.
            connect(r, &QNetworkReply::uploadProgress, this, [&inviate](qint64 sent, qint64 total) {
                if (total > 0 && sent == total)
                    ++inviate;
            });
            letture << r;
        }
        // The backend can be busy with the photos only once it has them, so the other request
        // waits until all three are uploaded.
        QTRY_COMPARE_WITH_TIMEOUT(inviate, 3, 60000);
        // Another account's read is answered while the photos are still being read.
        QCOMPARE(m_http->getDoc(QStringLiteral("users/%1/spese/x").arg(m_user.uid), m_user.idToken).status, 404);
        // Without a reading still open at this point, the quick answer above would prove nothing.
        QVERIFY(std::any_of(letture.cbegin(), letture.cend(), [](QNetworkReply* r) { return !r->isFinished(); }));
        // The wait is longer than the 120 seconds after which a silent call is aborted, so a stuck
        // one counts as finished, has status 0 and fails the check below.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(letture.cbegin(), letture.cend(),
                                             [](QNetworkReply* r) { return r->isFinished(); }),
                                 200000);
        // Noise holds nothing to read: each is answered, none refused for being too many.
        for (QNetworkReply* r : letture) {
            const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QVERIFY2(status >= 400 && status != 429, qPrintable(QString::number(status)));
        }
    }

    void oneAccountHasOnlyAFewSlowJobsAtOnce()
    {
        const QByteArray foto = codifica(rumore(600), "JPEG", 92);
        const TestUser u = m_http->newUser();
        std::vector<std::unique_ptr<QNetworkAccessManager>> nams;
        QList<QNetworkReply*> letture;
        for (int i = 0; i < 7; ++i) {
            // One manager per call, because QNetworkAccessManager opens at most six connections to
            // a host at a time: a seventh call through the same one would wait on the client and
            // not reach the backend together with the rest.
            nams.push_back(std::make_unique<QNetworkAccessManager>());
            letture << avvia(*nams.back(), QStringLiteral("parseSpesa"), foto, u);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(letture.cbegin(), letture.cend(),
                                             [](QNetworkReply* r) { return r->isFinished(); }),
                                 200000);
        int rifiutate = 0;
        for (QNetworkReply* r : letture) {
            // Only refusals are examined; the accepted calls end in an error of their own, as
            // noise holds no text.
            if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 429)
                continue;
            ++rifiutate;
            const ValueMap errore = Json::parseObject(r->readAll()).value(u"error").toMap();
            QCOMPARE(errore.value(u"status").toString(), QStringLiteral("RESOURCE_EXHAUSTED"));
            QVERIFY2(errore.value(u"message").toString().contains(u"Troppe elaborazioni"),
                     qPrintable(errore.value(u"message").toString()));
        }
        // At least one of the seven calls must be refused and at least four accepted. The range
        // leaves room for calls that come in after an earlier job has ended.
        QVERIFY(rifiutate >= 1 && rifiutate <= 3);
        // Once they are done the account is served again.
        QCOMPARE(leggi(QStringLiteral("parseSpesa"), QByteArray("non un'immagine"), QStringLiteral("image/jpeg"))
                         .status == 429,
                 false);
    }

    void receiptPhoto_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        const QImage img = foglio(scontrino(), 900, 500);
        QTest::newRow("jpeg from the camera") << codifica(img, "JPG", 85) << "image/jpeg";
        QTest::newRow("png") << codifica(img, "PNG") << "image/png";
        // The balance-sheet dialog sends anything it does not know as a JPEG.
        QTest::newRow("png declared as jpeg") << codifica(img, "PNG") << "image/jpeg";
        // WebP support comes from an optional Qt plugin, so the row exists only where the encoder
        // is present.
        if (QImageWriter::supportedImageFormats().contains("webp"))
            QTest::newRow("webp") << codifica(img, "WEBP", 85) << "image/webp";
        // Transparent pixels are stored as black with zero alpha, so a reader that simply drops
        // the alpha channel would be left with dark text on black. The sheet is not turned, as a
        // screenshot is straight.
        const QImage trasparente = foglio(scontrino(), 900, 500, 0, Qt::transparent);
        QTest::newRow("screenshot on a transparent background") << codifica(trasparente, "PNG") << "image/png";
    }
    void receiptPhoto()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        const ValueMap r = risultato(leggi(QStringLiteral("parseSpesa"), bytes, mime));
        // The total has to be told from the item prices and from the VAT line below it, and the
        // date is read day first: 10/05/2024 is 10 May.
        QCOMPARE(r.value(u"importo").toDouble(), 6.2);
        QCOMPARE(r.value(u"iva").toDouble(), 0.56);
        QCOMPARE(r.value(u"data").toString(), QStringLiteral("2024-05-10"));
        QCOMPARE(r.value(u"esercente").toString(), QStringLiteral("BAR CENTRALE DI ROSSI"));
    }

    void f24Photo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        // The longest row has six cells, the last of which starts at 60 + 300 * 5 = 1560, hence
        // the width of 2000.
        const QImage img = foglio(f24(), 2000, 300);
        QTest::newRow("png") << codifica(img, "PNG") << "image/png";
        QTest::newRow("jpeg") << codifica(img, "JPG", 85) << "image/jpeg";
        QTest::newRow("scanned pdf") << scansione(img) << "application/pdf";
    }
    void f24Photo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        const ValueMap r = risultato(leggi(QStringLiteral("parseF24"), bytes, mime));
        QStringList righe;
        // Each tax row is folded into one string, so a single comparison checks number, order and
        // fields together, and a failure shows the whole row. The amount is printed with two
        // decimals to avoid differences in how doubles are written.
        for (const Value& v : r.value(u"tributi").toList()) {
            const ValueMap t = v.toMap();
            righe << t.value(u"codice").toString() + u'/' + t.value(u"sezione").toString() + u'/' +
                         t.value(u"anno").toString() + u'/' + QString::number(t.value(u"importo").toDouble(), 'f', 2);
        }
        // The code is not always the first cell: P10 and 3802 stand second in their rows. For the
        // INPS row the year comes from the period 01/2025 to 12/2025.
        QCOMPARE(righe, QStringList({"1792/Erario/2025/3120.50", "1790/Erario/2026/1248.20", "P10/INPS/2025/1500.00",
                                     "3802/Regioni/2025/85.30"}));
        QCOMPARE(r.value(u"totale").toDouble(), 5954.0);
        QCOMPARE(r.value(u"dataVersamento").toString(), QStringLiteral("2026-06-16T00:00:00"));
    }

    void scannedBalanceSheet()
    {
        // No turn here, as a flatbed scan lies straight; the way through the PDF page is what this
        // case adds.
        const QByteArray pdf = scansione(foglio(bilancio(), 1700, 900, 0));
        const ValueMap b = risultato(leggi(QStringLiteral("parseBilancio"), pdf, QStringLiteral("application/pdf")));
        QCOMPARE(b.value(u"anno").toString(), QStringLiteral("2023"));
        QCOMPARE(b.value(u"ricavi").toDouble(), 150000.0);
        QCOMPARE(b.value(u"costi").toDouble(), 120000.0);
        QCOMPARE(b.value(u"utileAnteImposte").toDouble(), 30000.0);
        QCOMPARE(b.value(u"utileNetto").toDouble(), 22000.0);
        QCOMPARE(b.value(u"totaleAttivo").toDouble(), 300000.0);
    }

    void invoicePhoto()
    {
        // Two VAT numbers appear, and the roles must not be swapped: the one under the heading is
        // the seller's, and the one on the "Cliente" line the buyer's. The seller's is also
        // printed with a country prefix that the result must not contain.
        const Righe fattura = {{"Studio Grafico Bianchi"},
                               {"P.IVA IT 01234567890"},
                               {"Fattura n. 27/2024 del 15/03/2024"},
                               {"Cliente: Rossi Srl P.IVA 09876543210"},
                               {"Imponibile", "1.000,00"},
                               {"IVA 22%", "220,00"},
                               {"Totale documento", "1.220,00"}};
        const ValueMap r = risultato(
            leggi(QStringLiteral("parseFattura"), codifica(foglio(fattura, 1400, 700), "JPG", 85), "image/jpeg"));
        // The amount is the document total including VAT, 1.000,00 + 220,00, not the taxable base.
        QCOMPARE(r.value(u"importo").toDouble(), 1220.0);
        QCOMPARE(r.value(u"imponibile").toDouble(), 1000.0);
        QCOMPARE(r.value(u"iva").toDouble(), 220.0);
        QCOMPARE(r.value(u"data").toString(), QStringLiteral("2024-03-15"));
        QCOMPARE(r.value(u"numero").toString(), QStringLiteral("27/2024"));
        QCOMPARE(r.value(u"cedentePiva").toString(), QStringLiteral("01234567890"));
        QCOMPARE(r.value(u"cessionarioPiva").toString(), QStringLiteral("09876543210"));
        QCOMPARE(r.value(u"cedenteNome").toString(), QStringLiteral("Studio Grafico Bianchi"));
    }

    void nothingToRead_data()
    {
        QTest::addColumn<QString>("funzione");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("motivo");
        QImage bianca(600, 800, QImage::Format_RGB32);
        bianca.fill(Qt::white);
        const QByteArray lettera = codifica(foglio({{"Gentile cliente,"}, {"la ringraziamo per la fiducia."}}, 900, 0),
                                            "PNG");
        QTest::newRow("blank photo") << "parseSpesa" << codifica(bianca, "JPG", 85) << "image/jpeg"
                                     << "UNAVAILABLE"
                                     << "non si riconosce alcun testo";
        QTest::newRow("blank scan") << "parseBilancio" << scansione(bianca) << "application/pdf"
                                    << "UNAVAILABLE"
                                    << "non si riconosce alcun testo";
        QTest::newRow("a letter, no figures") << "parseSpesa" << lettera << "image/png"
                                              << "UNAVAILABLE"
                                              << "non si ricava alcun dato";
        QTest::newRow("a letter, no F24") << "parseF24" << lettera << "image/png"
                                          << "UNAVAILABLE"
                                          << "alcun tributo né il saldo";
        // The bytes begin like a GIF but hold only text, so going by the first bytes is not enough
        // to accept them.
        QTest::newRow("not an image") << "parseSpesa" << QByteArray("GIF89a solo testo") << "image/jpeg"
                                      << "UNAVAILABLE"
                                      << "non si apre";
        // The first 300 bytes keep the signature and the header with a plausible size, so the
        // damage shows only when the pixels are decoded.
        QTest::newRow("png cut short") << "parseF24" << codifica(bianca, "PNG").left(300) << "image/png"
                                       << "UNAVAILABLE"
                                       << "non si apre";
        // Each scan is one more decoding pass: hundreds of them are refused before any pass.
        const QByteArray scansione = QByteArray("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\x12\x34", 12);
        QByteArray scansioni = codifica(bianca, "JPG", 85);
        // The last two bytes of a JPEG are its end marker, and the additional scans must stand
        // before it to count as part of the picture.
        scansioni.insert(scansioni.size() - 2, scansione.repeated(600));
        QTest::newRow("jpeg with more scans than a camera writes") << "parseSpesa" << scansioni << "image/jpeg"
                                                                   << "UNAVAILABLE"
                                                                   << "non si apre";
        // The same bytes inside a comment are no scans: the photo opens, and is blank.
        QByteArray commento = codifica(bianca, "JPG", 85);
        // 600 copies of 12 bytes make 7200, which fits in one comment segment, whose 16-bit length
        // ends at 65535.
        const QByteArray testoCommento = scansione.repeated(600);
        // The segment goes right after the two-byte start marker. Its length is stored high byte
        // first and counts its own two bytes: 7200 + 2 = 7202, written as 1c 22.
        commento.insert(2, QByteArray("\xff\xfe", 2) + char((testoCommento.size() + 2) >> 8) +
                               char((testoCommento.size() + 2) & 0xff) + testoCommento);
        QTest::newRow("scan markers inside a comment") << "parseSpesa" << commento << "image/jpeg"
                                                       << "UNAVAILABLE"
                                                       << "non si riconosce alcun testo";
        // Each side is 9000, which makes 81 million pixels in total.
        QTest::newRow("over the pixel cap") << "parseSpesa" << pngDichiarato(9000, 9000) << "image/png"
                                            << "INVALID_ARGUMENT"
                                            << "troppo grande";
        // Only 300,000 pixels in all, so a limit on the area alone would let this one through.
        QTest::newRow("over the side cap") << "parseF24" << pngDichiarato(30000, 10) << "image/png"
                                           << "INVALID_ARGUMENT"
                                           << "troppo grande";
        // PNG allows sides up to 2^31 - 1, so this header is invalid rather than merely large, and
        // the answer is that the file does not open. A size product computed in 32 bits would also
        // wrap here.
        QTest::newRow("largest side claimed")
            << "parseBilancio" << pngDichiarato(0xffffffffu, 0xffffffffu) << "image/png"
            << "UNAVAILABLE"
            << "non si apre";
    }
    void nothingToRead()
    {
        QFETCH(QString, funzione);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        QFETCH(QString, status);
        QFETCH(QString, motivo);
        const HttpResult r = leggi(funzione, bytes, mime);
        QCOMPARE(r.errorStatus(), status);
        // Only a part of the message is compared, enough to tell the reasons apart, since several
        // rows share one status.
        QVERIFY2(r.errorMessage().contains(motivo), qPrintable(r.errorMessage()));
        // A document that could not be read must also say that the local backend is the limit; a
        // refusal for size is the caller's error and needs no such note.
        if (status == u"UNAVAILABLE")
            QVERIFY2(r.errorMessage().contains(u"non disponibile sul backend locale"), qPrintable(r.errorMessage()));
    }
};

// Drawing text with QPainter needs the fonts of a GUI application, so the main without one would
// not do here.
QTEST_MAIN(TestLocalBackendOcr)
#include "test_localbackend_ocr.moc"
