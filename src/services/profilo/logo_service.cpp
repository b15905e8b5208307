/*
 * Turns a picture chosen by the user into a cropped PNG of limited size, stores it as base64 text
 * in the user's document and hands it out for the invoices the user issues. preparaCon does all
 * the image work and throws LogoException with a text for the user; salva stores its result. leggi
 * answers from memory when it can, and perCedente adds the check that the seller is the user. The
 * logo and the seller's digits held in memory are each tied to a uid, so a change of user makes
 * them stale.
 */
#include "services/profilo/logo_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_auth.h"
#include "core/rules/cifre.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/profilo/profilo_service.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QString kIllegibile = QStringLiteral(
    "Non riesco a leggere questa immagine. Usa un file PNG o JPG (gli SVG e i PDF non vanno bene).");

int arrotonda(double v)
{
    return int(std::round(v)); // halves away from zero
}

std::optional<QString> uidCorrente()
{
    return RestBackend::instance().auth().uid();
}

QImage decodifica(const QByteArray& bytes, const QSize& scala = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // With a valid size the reader delivers the picture already scaled; otherwise it comes at its
    // own size. A failed read gives a null image, which the callers test.
    if (scala.isValid())
        reader.setScaledSize(scala);
    return reader.read(); // the first frame
}

QByteArray comePng(const QImage& image)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

bool pngLeggibile(const QByteArray& png)
{
    return !decodifica(png).isNull();
}

} // namespace

LogoService& LogoService::instance()
{
    static LogoService service;
    return service;
}

void LogoService::dimentica()
{
    m_logoUid.reset();
    m_logo.reset();
    // An empty m_logo is not enough to mean "not read": it also stands for a user known to have no
    // logo. This flag tells the two apart.
    m_logoValido = false;
    m_cedenteUid.reset();
    m_cedenteCifre.reset();
}

std::optional<QString> LogoService::fileTroppoGrande(qint64 bytes)
{
    if (bytes > kMaxFileBytes)
        return QStringLiteral("Il file è troppo grande (oltre 15 MB).");
    return std::nullopt;
}

QCoro::Task<LogoAziendale> LogoService::prepara(QByteArray bytes)
{
    // Nothing is awaited here, so the work runs on the caller's thread; a LogoException surfaces
    // when the task is awaited.
    co_return preparaCon(bytes, kMaxPngBytes);
}

LogoAziendale LogoService::preparaCon(const QByteArray& bytes, int maxPngBytes)
{
    if (const auto troppo = fileTroppoGrande(bytes.size()))
        throw LogoException(*troppo);

    // The header's size first: a picture that claims absurd dimensions is never decoded,
    // and a large one is decoded straight at the reduced size.
    QSize dimensione;
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        dimensione = QImageReader(&buffer).size();
    }
    // The product is taken in 64 bits: 50000×50000 is 2,500,000,000, beyond a 32-bit int.
    if (dimensione.isValid() && (dimensione.width() > kLatoAssurdo || dimensione.height() > kLatoAssurdo ||
                                 qint64(dimensione.width()) * dimensione.height() > kPixelAssurdi))
        throw LogoException(QStringLiteral("L'immagine è troppo grande (%1×%2 px): usa un file più piccolo.")
                                .arg(dimensione.width())
                                .arg(dimensione.height()));

    QImage image;
    // Some files give no size in the header. They are decoded whole to learn it, and the image is
    // reused below unless it must be reduced.
    if (!dimensione.isValid()) {
        image = decodifica(bytes);
        if (image.isNull())
            throw LogoException(kIllegibile);
        dimensione = image.size();
    }
    if (dimensione.width() < kMinLarghezza || dimensione.height() < kMinAltezza)
        throw LogoException(QStringLiteral("L'immagine è troppo piccola (%1×%2 px): nel PDF verrebbe sgranata. Serve "
                                           "almeno %3 px di larghezza e %4 di altezza.")
                                .arg(dimensione.width())
                                .arg(dimensione.height())
                                .arg(kMinLarghezza)
                                .arg(kMinAltezza));
    if (dimensione.width() > kMaxLato || dimensione.height() > kMaxLato) {
        // The smaller ratio keeps the proportions and brings both sides within the limit: a width
        // of twice kMaxLato with a height below it gives 0.5, and both sides are halved.
        const double f = std::min(double(kMaxLato) / dimensione.width(), double(kMaxLato) / dimensione.height());
        image = decodifica(bytes, QSize(arrotonda(dimensione.width() * f), arrotonda(dimensione.height() * f)));
    } else if (image.isNull()) {
        image = decodifica(bytes);
    }
    if (image.isNull())
        throw LogoException(kIllegibile);
    // Fixes the bytes of a pixel as red, green, blue, alpha on every platform, which the px[0] to
    // px[3] below count on.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();

    bool trasparente = false;
    // Looks at one pixel in four, by a running index over the rows, and stops at the first that is
    // not almost opaque. With a width of 10, index 24 is row 2, column 4.
    for (qint64 i = 0; i < qint64(w) * h && !trasparente; i += 4) {
        const uchar* px = image.constScanLine(int(i / w)) + (i % w) * 4;
        trasparente = px[3] < 250;
    }

    // The bounds start inside out, so the first drawn pixel sets all four; maxX still at -1
    // afterwards means that nothing was drawn.
    int minX = w, minY = h, maxX = -1, maxY = -1;
    qint64 campioni = 0;
    double luce = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* riga = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const uchar* px = riga + x * 4;
            // Near-white counts as background only in an opaque picture. In a transparent one it
            // is part of the drawing, or a white logo would be cropped away.
            const bool vuoto = px[3] < 12 || (!trasparente && px[0] > 244 && px[1] > 244 && px[2] > 244);
            if (vuoto)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            // One drawn pixel in about three, along diagonals, is enough for the average
            // brightness. The weights add up to 1, so a white pixel gives 1 and a black one 0.
            if ((x + y) % 3 == 0) {
                ++campioni;
                luce += (0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2]) / 255.0;
            }
        }
    }
    if (maxX < 0)
        throw LogoException(QStringLiteral("L'immagine sembra vuota: carica il file del logo."));

    // Two per cent of the longer extent: a drawing spanning 500 by 200 gets 10 pixels on each
    // side, cut below where the picture ends.
    const int margine = arrotonda(std::max(maxX - minX, maxY - minY) * 0.02);
    // Both corners belong to the rectangle, hence the limits w - 1 and h - 1.
    const QRect ritaglio(QPoint(std::max(minX - margine, 0), std::max(minY - margine, 0)),
                         QPoint(std::min(w - 1, maxX + margine), std::min(h - 1, maxY + margine)));
    // Only a transparent logo can be called light, since an opaque one brings its own background.
    // A tiny drawing may miss every sampled diagonal, so the count is tested before dividing.
    const bool chiaro = trasparente && campioni > 0 && luce / double(campioni) > 0.82;

    // Fits the crop into 900×450 without ever enlarging it: 1800×600 gives the least of 0.5, 0.75
    // and 1, so 900×300.
    double scala = std::min({900.0 / ritaglio.width(), 450.0 / ritaglio.height(), 1.0});
    // Each round draws again from the full crop, not from the last reduction, so the losses do not
    // add up. The fifth round is returned whatever its size, which ends the loop: by then the
    // scale is 0.72 to the fourth, about 0.27 of the first.
    for (int resa = 1;; ++resa) {
        const QSize dim(std::max(1, arrotonda(ritaglio.width() * scala)),
                        std::max(1, arrotonda(ritaglio.height() * scala)));
        QImage tela(dim, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawing is blended over them.
        tela.fill(Qt::transparent);
        {
            // The block ends the painter before the canvas is encoded.
            QPainter p(&tela);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRect(QPoint(0, 0), dim), image, ritaglio);
        }
        const QByteArray png = comePng(tela);
        if (png.size() <= maxPngBytes || resa == 5)
            return LogoAziendale{png, chiaro, dim.width(), dim.height()};
        scala *= 0.72;
    }
}

QCoro::Task<LogoAziendale> LogoService::salva(QByteArray bytes)
{
    const std::optional<QString> uid = uidCorrente();
    if (!uid)
        throw LogoException(QStringLiteral("Accedi prima di caricare il logo."));
    // Done before any write: a picture that is refused leaves both the stored logo and the one in
    // memory as they were.
    const LogoAziendale logo = preparaCon(bytes, kMaxPngBytes);
    // Makes the next perCedente read the profile again.
    m_cedenteCifre.reset();
    ValueMap doc;
    doc.append(QStringLiteral("png"), QString::fromLatin1(logo.png.toBase64()));
    doc.append(QStringLiteral("chiaro"), logo.chiaro);
    doc.append(QStringLiteral("larghezza"), logo.larghezza);
    doc.append(QStringLiteral("altezza"), logo.altezza);
    doc.append(QStringLiteral("aggiornatoIl"), Platform::clock().now().toUTC().toString(Qt::ISODateWithMs));
    co_await RestBackend::instance().db().setDoc(path(*uid), doc, false);
    // Memory follows only once the write has succeeded, under the uid the document was written
    // for.
    m_logoUid = uid;
    m_logo = logo;
    m_logoValido = true;
    co_return logo;
}

QCoro::Task<std::optional<LogoAziendale>> LogoService::leggi()
{
    const std::optional<QString> uid = uidCorrente();
    if (!uid)
        co_return std::nullopt;
    // Also answers for a user known to have no logo, without another read.
    if (m_logoValido && m_logoUid == uid)
        co_return std::optional<LogoAziendale>(m_logo); // a copy: co_return moves from lvalues
    const std::optional<ValueMap> doc = co_await RestBackend::instance().db().getDoc(path(*uid));
    std::optional<LogoAziendale> logo;
    const Value png = doc ? doc->value(u"png") : Value();
    const QString testo = png.isNull() ? QString() : png.textForm();
    if (!testo.isEmpty()) {
        // The strict option matters: by default Qt skips invalid characters and would return
        // damaged bytes. The throw comes before anything is remembered, so the next call reads the
        // document again.
        const auto decoded = QByteArray::fromBase64Encoding(testo.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw LogoException(QStringLiteral("Il logo salvato non è leggibile."));
        // The sides are left at 0 here, unlike in a logo just saved, and anything but a true
        // `chiaro` reads as false.
        logo = LogoAziendale{*decoded, doc->value(u"chiaro") == Value(true), 0, 0};
    }
    m_logoUid = uid;
    m_logo = logo;
    m_logoValido = true;
    co_return logo;
}

QCoro::Task<> LogoService::rimuovi()
{
    const std::optional<QString> uid = uidCorrente();
    if (!uid)
        co_return;
    co_await RestBackend::instance().db().deleteDoc(path(*uid));
    m_logoUid = uid;
    m_logo.reset();
    // The absence itself is remembered, so the next leggi need not ask the backend.
    m_logoValido = true;
}

QCoro::Task<std::optional<LogoAziendale>> LogoService::perCedente(QString pivaCedente)
{
    const QString venditore = soloCifre(pivaCedente);
    if (venditore.isEmpty())
        co_return std::nullopt;
    const std::optional<QString> uid = uidCorrente();
    if (!uid)
        co_return std::nullopt;
    // Empty digits are not trusted from memory: a profile that gets its number later is found at
    // the next call.
    if (m_cedenteUid != uid || !m_cedenteCifre || m_cedenteCifre->isEmpty()) {
        const std::optional<ProfiloFiscale> profilo = co_await ProfiloService::instance().load();
        m_cedenteUid = uid;
        m_cedenteCifre = soloCifre(profilo && profilo->pIva ? *profilo->pIva : QString());
    }
    // An invoice issued by someone else must not carry the user's logo.
    if (m_cedenteCifre->isEmpty() || *m_cedenteCifre != venditore)
        co_return std::nullopt;
    try {
        std::optional<LogoAziendale> logo = co_await leggi();
        // A stored logo that does not decode must not stop the invoice PDF: it goes out without one.
        if (logo && !pngLeggibile(logo->png)) {
            qDebug().noquote() << "[logo] logo salvato non leggibile: il documento esce senza";
            co_return std::nullopt;
        }
        // Only LogoException is turned into "no logo" below; a failure of the backend read still
        // reaches the caller.
        co_return logo;
    } catch (const LogoException& e) {
        qDebug().noquote() << "[logo] " + e.message() + " Il documento esce senza logo.";
        co_return std::nullopt;
    }
}
