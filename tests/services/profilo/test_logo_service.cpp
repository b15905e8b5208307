// The logo pipeline (QImage) and the logo store over the local backend.
#include "support/service_test.h"

#include "backend/rest_exceptions.h"
#include "services/profilo/logo_service.h"
#include "services/profilo/profilo_service.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Exercises the two halves of LogoService. The static preparaCon takes file bytes and a PNG size
// budget, and returns a cropped and scaled LogoAziendale or throws LogoException with the text for
// the user; its tests draw pictures in memory with the helpers below. The store half goes through
// the shared instance: salva prepares and writes the document, leggi reads it and remembers the
// answer for the current user, and perCedente hands it out only for the user's own VAT number.
// Request counts at the proxy tell a cached answer from a real read.
LogoService& logo()
{
    return LogoService::instance();
}

// Encodes in memory, so the tests need no picture files. A quality of -1 leaves the choice to Qt's
// default for the format.
QByteArray codifica(const QImage& img, const char* format, int quality = -1)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format, quality);
    return out;
}

QImage tela(int w, int h, QColor fondo, QImage::Format format = QImage::Format_ARGB32)
{
    QImage img(w, h, format);
    img.fill(fondo);
    return img;
}

QImage conRettangolo(QImage img, const QRect& r, QColor colore)
{
    QPainter p(&img);
    p.fillRect(r, colore);
    return img;
}

// Random pixels hardly compress as PNG, which is what pushes a picture over its byte budget. The
// fixed seed gives the same picture on every run, and channels stay between 0 and 199, well away
// from white, so there is no blank border to crop.
QImage rumore(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(int(rng.bounded(200)), int(rng.bounded(200)), int(rng.bounded(200)));
    }
    return img;
}

// Turns the outcome into a string so that refusals can be compared directly. An accepted picture
// gives a marker text instead of a message, and an exception other than LogoException is not
// caught here.
QString messaggio(const QByteArray& bytes)
{
    try {
        LogoService::preparaCon(bytes, LogoService::kMaxPngBytes);
    } catch (const LogoException& e) {
        return e.messaggio();
    }
    return QStringLiteral("(accettata)");
}

// The checksum that closes each PNG chunk, computed bit by bit. The cast to quint8 matters: where
// char is signed, a byte above 127 would otherwise be sign-extended and flip the upper bits of c.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// PNG stores its integers with the most significant byte first. For example 40000, which is
// 0x9C40, is appended as 00 00 9C 40.
void be32(QByteArray& out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

// A PNG that is only a header claiming w x h pixels: no pixel data follows.
QByteArray soloIntestazionePng(quint32 w, quint32 h)
{
    // The buffer starts with the chunk type because the checksum covers type and data together,
    // but not the length.
    QByteArray ihdr("IHDR");
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += QByteArray::fromHex("0806000000");
    QByteArray out = QByteArray::fromHex("89504E470D0A1A0A");
    // The length counts the data alone: 4 bytes of width, 4 of height and the 5 appended above
    // make 13, without the type or the checksum.
    be32(out, 13);
    out += ihdr;
    be32(out, crc32(ihdr));
    be32(out, 0); // an empty IDAT: the header is complete, no pixel follows
    out += "IDAT";
    be32(out, crc32("IDAT"));
    be32(out, 0);
    out += "IEND";
    be32(out, crc32("IEND"));
    return out;
}

// Decodes the bytes again instead of trusting larghezza and altezza, so a result whose fields
// disagree with its picture is caught. Bytes that do not decode give an empty size.
QSize dimensioniPng(const QByteArray& png)
{
    return QImage::fromData(png, "PNG").size();
}

// Uses whoever is signed in at the moment of the call, so it must come after signUp and gives a
// different path after a second one.
QString logoPath()
{
    return LogoService::path(uidCorrente());
}

const QString kVuota = QStringLiteral("L'immagine sembra vuota: carica il file del logo.");

} // namespace

class TestLogoService : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        // The service instance outlives each test, so what it remembers is dropped here to let
        // every test start without a cached logo.
        logo().dimentica();
    }
    void cleanupTestCase() { f.stop(); }

    void emptyPictures()
    {
        // Two kinds of blank get the same refusal: fully transparent pixels, and opaque white ones
        // in a JPG, which has no transparency.
        QCOMPARE(messaggio(codifica(tela(200, 100, Qt::transparent), "PNG")), kVuota);
        QCOMPARE(messaggio(codifica(tela(200, 100, Qt::white, QImage::Format_RGB32), "JPG", 95)), kVuota);
    }

    void lightLogoOnTransparency()
    {
        // chiaro marks a logo whose visible pixels are light on a transparent ground. The same
        // rectangle in dark blue must leave it false.
        const QImage bianco = conRettangolo(tela(300, 120, Qt::transparent), QRect(20, 20, 200, 60), Qt::white);
        QVERIFY(LogoService::preparaCon(codifica(bianco, "PNG"), LogoService::kMaxPngBytes).chiaro);
        const QImage scuro = conRettangolo(tela(300, 120, Qt::transparent), QRect(20, 20, 200, 60), QColor(20, 20, 60));
        QVERIFY(!LogoService::preparaCon(codifica(scuro, "PNG"), LogoService::kMaxPngBytes).chiaro);
        // A white logo on an opaque background is never "light": its background is cut away as empty.
        const QImage opaco = conRettangolo(tela(300, 120, Qt::black, QImage::Format_RGB32), QRect(20, 20, 200, 60),
                                           Qt::white);
        QVERIFY(!LogoService::preparaCon(codifica(opaco, "PNG"), LogoService::kMaxPngBytes).chiaro);
    }

    void whiteBorderIsCroppedWithATwoPercentMargin()
    {
        // The rectangle covers columns 100 to 299 and rows 50 to 149, and the longer span sets the
        // margin for both directions. The kept area is then columns 96 to 303, which is 208
        // pixels, and rows 46 to 153, which is 108.
        const QImage img = conRettangolo(tela(400, 200, Qt::white, QImage::Format_RGB32), QRect(100, 50, 200, 100),
                                         Qt::black);
        const LogoAziendale l = LogoService::preparaCon(codifica(img, "PNG"), LogoService::kMaxPngBytes);
        // Span 199 x 99, margin round(199 * 0.02) = 4 on every side.
        QCOMPARE(QSize(l.larghezza, l.altezza), QSize(208, 108));
        QCOMPARE(dimensioniPng(l.png), QSize(208, 108));

        // JPG compression smears the edge between black and white, so the detected border may move
        // by a few pixels even at quality 100. Hence the tolerance of 6 instead of an exact size.
        const LogoAziendale jpg = LogoService::preparaCon(codifica(img, "JPG", 100), LogoService::kMaxPngBytes);
        QVERIFY2(qAbs(jpg.larghezza - 208) <= 6 && qAbs(jpg.altezza - 108) <= 6,
                 qPrintable(QStringLiteral("%1x%2").arg(jpg.larghezza).arg(jpg.altezza)));
    }

    void largePictureIsDecodedAtMost1800()
    {
        // One plain colour that is not white, so nothing is cropped. From 1800 x 450 the width
        // decides the fit: 900 / 1800 is 0.5 while 450 / 450 is 1, and the smaller factor gives
        // 900 x 225.
        const QImage grande = tela(4000, 1000, QColor(200, 30, 30), QImage::Format_RGB32);
        const LogoAziendale l = LogoService::preparaCon(codifica(grande, "PNG"), LogoService::kMaxPngBytes);
        // Read at 1800 x 450, then fitted in 900 x 450.
        QCOMPARE(QSize(l.larghezza, l.altezza), QSize(900, 225));
    }

    void smallLogoIsNotEnlarged()
    {
        // Filling 900 x 450 would take a factor of min(3, 4.5) = 3. The factor is never allowed
        // above 1 here, so the size stays as it is.
        const QImage piccolo = tela(300, 100, QColor(10, 80, 160), QImage::Format_RGB32);
        const LogoAziendale l = LogoService::preparaCon(codifica(piccolo, "PNG"), LogoService::kMaxPngBytes);
        QCOMPARE(QSize(l.larghezza, l.altezza), QSize(300, 100));
    }

    void pngIsKeptWithinItsBudget()
    {
        // By size alone this noise would come out at exactly 900 x 450. Both sides being strictly
        // smaller shows that it was rendered again at a lower scale to meet the byte budget.
        const LogoAziendale l = LogoService::preparaCon(codifica(rumore(1800, 900), "PNG"), LogoService::kMaxPngBytes);
        QVERIFY2(l.png.size() <= LogoService::kMaxPngBytes, qPrintable(QString::number(l.png.size())));
        QVERIFY(l.larghezza < 900 && l.altezza < 450);
    }

    void fifthRenderingIsTakenAnyway()
    {
        // A budget of 100 bytes cannot be met by noise, so each attempt is refused and the scale
        // is multiplied by 0.72. The fifth result is accepted although it is over budget, which
        // keeps the retries finite. Rounding gives 80.6 to 81 and 26.9 to 27.
        const LogoAziendale l = LogoService::preparaCon(codifica(rumore(300, 100), "PNG"), 100);
        // Scale 0.72^4 after four refusals: 300 x 0.2687 and 100 x 0.2687.
        QCOMPARE(QSize(l.larghezza, l.altezza), QSize(81, 27));
        QVERIFY(l.png.size() > 100);
    }

    void refusals()
    {
        // A file of exactly the maximum size is still accepted; the limit is inclusive.
        QCOMPARE(LogoService::fileTroppoGrande(LogoService::kMaxFileBytes), std::nullopt);
        QCOMPARE(*LogoService::fileTroppoGrande(16 * 1000 * 1000),
                 QStringLiteral("Il file è troppo grande (oltre 15 MB)."));
        // These bytes are no picture either, yet the answer is about the size, so the size is
        // checked before any attempt to read the image.
        QCOMPARE(messaggio(QByteArray(16 * 1000 * 1000, 'x')),
                 QStringLiteral("Il file è troppo grande (oltre 15 MB)."));
        QCOMPARE(messaggio("questo non è un'immagine"),
                 QStringLiteral(
                     "Non riesco a leggere questa immagine. Usa un file PNG o JPG (gli SVG e i PDF non vanno "
                     "bene)."));
        QCOMPARE(messaggio(codifica(tela(60, 20, Qt::black, QImage::Format_RGB32), "PNG")),
                 QStringLiteral("L'immagine è troppo piccola (60×20 px): nel PDF verrebbe sgranata. Serve almeno 80 px "
                                "di larghezza e 30 di altezza."));
    }

    // A header that claims absurd dimensions is refused before any pixel is decoded.
    void absurdDimensionsAreRefusedFromTheHeader()
    {
        // The data chunk is empty, so an attempt to decode would end in the message about an
        // unreadable image. Getting the message with the dimensions shows that the header alone
        // decided. The last case is a thin strip of only 5 million pixels with one very long side.
        QCOMPARE(messaggio(soloIntestazionePng(40000, 40000)),
                 QStringLiteral("L'immagine è troppo grande (40000×40000 px): usa un file più piccolo."));
        QCOMPARE(messaggio(soloIntestazionePng(9000, 9000)),
                 QStringLiteral("L'immagine è troppo grande (9000×9000 px): usa un file più piccolo."));
        QCOMPARE(messaggio(soloIntestazionePng(50000, 100)),
                 QStringLiteral("L'immagine è troppo grande (50000×100 px): usa un file più piccolo."));
    }

    // The store.
    void saveSignedOut()
    {
        // The picture itself is valid, so the refusal can only come from the missing session.
        // Reading while signed out is milder and simply gives no logo.
        const auto e = failureOf<LogoException>(logo().salva(codifica(tela(300, 100, Qt::blue), "PNG")));
        QVERIFY(e);
        QCOMPARE(e->messaggio(), QStringLiteral("Accedi prima di caricare il logo."));
        QVERIFY(!TestWait::waitFor(logo().leggi()));
    }

    void saveReplacesTheWholeDocument()
    {
        f.signUp();
        // The old key must be gone after the save, which shows that the document is replaced and
        // not merged. The keys are compared as a list, so their order counts too.
        scriviDoc(logoPath(), ValueMap{{"vecchio", true}});
        const LogoAziendale l = TestWait::waitFor(
            logo().salva(codifica(tela(300, 100, Qt::blue, QImage::Format_RGB32), "PNG")));
        const ValueMap doc = *leggiDoc(logoPath());
        QCOMPARE(doc.keys(), (QStringList{"png", "chiaro", "larghezza", "altezza", "aggiornatoIl"}));
        QCOMPARE(QByteArray::fromBase64(doc.value(u"png").toString().toLatin1()), l.png);
        QCOMPARE(doc.value(u"larghezza"), Value(300));
        QVERIFY(doc.value(u"aggiornatoIl").toString().endsWith(u'Z'));
        // Counted after the save: the number stays the same only if salva left the logo in the
        // cache for leggi to find.
        const int letture = f.proxy->count("/meta/logo");
        QCOMPARE(TestWait::waitFor(logo().leggi())->png, l.png); // from the cache
        QCOMPARE(f.proxy->count("/meta/logo"), letture);
    }

    void failedPreparationStoresNothing()
    {
        f.signUp();
        // The exception comes from the preparation step, before anything is written, so the
        // document must not exist afterwards.
        QVERIFY(failureOf<LogoException>(logo().salva(codifica(tela(200, 100, Qt::transparent), "PNG"))));
        QVERIFY(!leggiDoc(logoPath()));
    }

    void readOncePerUser()
    {
        f.signUp();
        // The stored bytes are not a PNG, and leggi returns them all the same: it decodes the
        // base64 without checking the picture. A missing larghezza reads as 0.
        scriviDoc(logoPath(), ValueMap{{"png", QString::fromLatin1(QByteArray("abc").toBase64())}, {"chiaro", "true"}},
                  false);
        const int prima = f.proxy->count("/meta/logo");
        const LogoAziendale l = *TestWait::waitFor(logo().leggi());
        QCOMPARE(l.png, QByteArray("abc"));
        QVERIFY(!l.chiaro); // only a stored boolean true counts
        QCOMPARE(l.larghezza, 0);
        // The second read must come from the cache, so two reads add one request in total.
        TestWait::waitFor(logo().leggi());
        QCOMPARE(f.proxy->count("/meta/logo"), prima + 1);

        // Removal also leaves "no logo" as the remembered answer, so the read that follows finds
        // nothing and sends no request.
        TestWait::waitFor(logo().rimuovi());
        QVERIFY(!leggiDoc(logoPath()));
        const int dopoRimozione = f.proxy->count("/meta/logo");
        QVERIFY(!TestWait::waitFor(logo().leggi()));
        QCOMPARE(f.proxy->count("/meta/logo"), dopoRimozione);

        f.signUp(); // another user reads afresh
        QVERIFY(!TestWait::waitFor(logo().leggi()));
        QCOMPARE(f.proxy->count("/meta/logo"), dopoRimozione + 1);
    }

    void emptyStoredPngIsNoLogo()
    {
        f.signUp();
        scriviDoc(logoPath(), ValueMap{{"png", ""}});
        QVERIFY(!TestWait::waitFor(logo().leggi()));
    }

    void logoForTheUsersOwnCompanyOnly()
    {
        f.signUp();
        ProfiloFiscale p;
        p.pIva = QStringLiteral("09876543217");
        TestWait::waitFor(ProfiloService::instance().salva(p));
        const LogoAziendale salvato = TestWait::waitFor(
            logo().salva(codifica(tela(300, 100, Qt::darkGreen, QImage::Format_RGB32), "PNG")));
        // Spaces and the IT prefix are ignored in the comparison, so this text matches the
        // 09876543217 of the profile.
        QCOMPARE(TestWait::waitFor(logo().perCedente(QStringLiteral("IT 0987 6543 217")))->png, salvato.png);
        QVERIFY(!TestWait::waitFor(logo().perCedente(QStringLiteral("01234567890"))));
        // Once the prefix is taken off, nothing is left to compare, and an empty number never
        // matches.
        QVERIFY(!TestWait::waitFor(logo().perCedente(QStringLiteral("IT"))));
    }

    void noVatNumberInTheProfileGivesNoLogo()
    {
        f.signUp();
        // A logo is stored, but the profile has no VAT number to compare with, so even a complete
        // number gets nothing.
        TestWait::waitFor(ProfiloService::instance().salva(ProfiloFiscale()));
        TestWait::waitFor(logo().salva(codifica(tela(300, 100, Qt::darkGreen, QImage::Format_RGB32), "PNG")));
        QVERIFY(!TestWait::waitFor(logo().perCedente(QStringLiteral("09876543217"))));
    }

    // A stored logo that does not read must not stop an invoice PDF.
    void unreadableStoredLogoIsNoLogo()
    {
        f.signUp();
        ProfiloFiscale p;
        p.pIva = QStringLiteral("09876543217");
        TestWait::waitFor(ProfiloService::instance().salva(p));
        // Invalid base64 makes leggi throw, while perCedente turns the same LogoException into no
        // logo.
        scriviDoc(logoPath(), ValueMap{{"png", "%%% non base64 %%%"}, {"chiaro", true}});
        QVERIFY(failureOf<LogoException>(logo().leggi()));
        QVERIFY(!TestWait::waitFor(logo().perCedente(QStringLiteral("09876543217"))));

        // Makes the next call read the new document, whatever the failed read left behind. This
        // one is valid base64 around bytes that are no picture, which leggi would pass on, so
        // perCedente has to reject them itself.
        logo().dimentica();
        scriviDoc(logoPath(), ValueMap{{"png", QString::fromLatin1(QByteArray("non un png").toBase64())}});
        QVERIFY(!TestWait::waitFor(logo().perCedente(QStringLiteral("09876543217"))));
    }

    void storeFailureReachesThePdf()
    {
        f.signUp();
        ProfiloFiscale p;
        p.pIva = QStringLiteral("09876543217");
        TestWait::waitFor(ProfiloService::instance().salva(p));
        // Scripted only after the profile is saved, and only for the logo path, so the profile
        // check succeeds first. Unlike an unreadable logo, a failing store is not turned into no
        // logo: the exception reaches the caller.
        f.proxy->script("GET", "/meta/logo", RecordingProxy::Reply{500, "{}"});
        QVERIFY(failureOf<RestFirestoreException>(logo().perCedente(QStringLiteral("09876543217"))));
    }
};

QTEST_MAIN(TestLogoService)
#include "test_logo_service.moc"
