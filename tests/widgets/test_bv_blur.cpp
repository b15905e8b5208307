#include "widgets/bv_blur.h"
#include "widgets/bv_shadow.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The blur as it first was, plain and slow: what the fast one must give byte for byte.
namespace riferimento {

void boxSizes(double sigma, int sizes[3])
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4));
    for (int i = 0; i < 3; ++i)
        sizes[i] = i < m ? lower : upper;
}

void boxLine(const quint32* src, quint32* dst, int count, int stride, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            dst[i * stride] = src[i * stride];
        return;
    }
    const int window = 2 * radius + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](quint32 px, int sign) {
        sum[0] += sign * int(px & 0xff);
        sum[1] += sign * int((px >> 8) & 0xff);
        sum[2] += sign * int((px >> 16) & 0xff);
        sum[3] += sign * int((px >> 24) & 0xff);
    };
    auto at = [&](int i) { return src[std::clamp(i, 0, count - 1) * stride]; };
    for (int i = -radius; i <= radius; ++i)
        add(at(i), 1);
    for (int i = 0; i < count; ++i) {
        dst[i * stride] = quint32(sum[0] / window) | (quint32(sum[1] / window) << 8) |
                          (quint32(sum[2] / window) << 16) | (quint32(sum[3] / window) << 24);
        add(at(i + radius + 1), 1);
        add(at(i - radius), -1);
    }
}

void blur(QImage& image, double sigma)
{
    if (sigma <= 0.3 || image.isNull())
        return;
    const int w = image.width();
    const int h = image.height();
    const int stride = int(image.bytesPerLine() / 4);
    auto* data = reinterpret_cast<quint32*>(image.bits());
    std::vector<quint32> tmp(size_t(stride) * h);
    int sizes[3];
    boxSizes(sigma, sizes);
    for (int pass = 0; pass < 3; ++pass) {
        const int r = (sizes[pass] - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxLine(data + y * stride, tmp.data() + y * stride, w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(tmp.data() + x, data + x, h, stride, r);
    }
}

} // namespace riferimento

// Premultiplied noise: every channel at every level, the alpha above each colour.
QImage rumore(const QSize& size, quint32 seme)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator gen(seme);
    for (int y = 0; y < size.height(); ++y) {
        auto* riga = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = int(gen.bounded(256));
            riga[x] = qRgba(int(gen.bounded(a + 1)), int(gen.bounded(a + 1)), int(gen.bounded(a + 1)), a);
        }
    }
    return img;
}

// A card as the shadows draw it: a rounded box of one colour, antialiased, on transparent.
QImage carta(const QSize& size, qreal margine, qreal raggio, const QColor& colore)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(margine, margine, -margine, -margine), raggio,
                      raggio);
    return img;
}

constexpr int kBordo = 80;

} // namespace

class TestBvBlur : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void comeIlRiferimento_data()
    {
        QTest::addColumn<QImage>("immagine");
        QTest::addColumn<double>("sigma");
        QTest::newRow("noise, tiny sigma: passes of radius 0") << rumore(QSize(37, 23), 1) << 0.5;
        QTest::newRow("noise, sigma 2") << rumore(QSize(64, 48), 2) << 2.0;
        QTest::newRow("noise, odd sizes, sigma 7.3") << rumore(QSize(53, 97), 3) << 7.3;
        QTest::newRow("noise, wider than a band by one") << rumore(QSize(17, 40), 4) << 4.0;
        QTest::newRow("noise, one column") << rumore(QSize(1, 50), 5) << 3.0;
        QTest::newRow("noise, one row") << rumore(QSize(50, 1), 6) << 3.0;
        QTest::newRow("noise, one pixel") << rumore(QSize(1, 1), 7) << 5.0;
        QTest::newRow("noise, window past both ends") << rumore(QSize(9, 6), 8) << 20.0;
        QTest::newRow("noise, sigma a little above the threshold") << rumore(QSize(30, 30), 9) << 0.31;
        QTest::newRow("white opaque: the sums at their largest") << QImage() << 15.0;
        QTest::newRow("card shadow, sigma of blur 24")
            << carta(QSize(218, 218), 43, 22, QColor(0, 0, 0, 61)) << 24 * 0.57735 + 0.5;
        QTest::newRow("card shadow, sigma of blur 30, pink")
            << carta(QSize(262, 140), 54, 22, QColor(255, 77, 160, 31)) << 30 * 0.57735 + 0.5;
        QTest::newRow("button shadow, twice the pixels")
            << carta(QSize(200, 120), 24, 44, QColor(255, 77, 160, 140)) << 2 * (10 * 0.57735 + 0.5);
        QTest::newRow("backdrop, large sigma on a small image") << rumore(QSize(60, 14), 10) << 16 * 0.25;
        QTest::newRow("noise, window wider than the fast path takes") << rumore(QSize(7, 5), 11) << 1100.0;
    }
    void comeIlRiferimento()
    {
        QFETCH(QImage, immagine);
        QFETCH(double, sigma);
        if (immagine.isNull()) {
            immagine = QImage(QSize(120, 90), QImage::Format_ARGB32_Premultiplied);
            immagine.fill(qRgba(255, 255, 255, 255));
        }
        QImage atteso = immagine.copy();
        riferimento::blur(atteso, sigma);
        QImage fatto = immagine.copy();
        bvBlur(fatto, sigma);
        QCOMPARE(fatto.format(), atteso.format());
        QCOMPARE(fatto.size(), atteso.size());
        for (int y = 0; y < fatto.height(); ++y)
            QVERIFY2(std::memcmp(fatto.constScanLine(y), atteso.constScanLine(y), size_t(fatto.width()) * 4) == 0,
                     qPrintable(QStringLiteral("row %1 differs").arg(y)));
    }

    // A card's shadows, cut from cached patches and strips, are the card blurred whole by the
    // reference: the same pixels the window showed before.
    void ombreDiUnaCarta_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("raggio");
        QTest::addColumn<qreal>("sfocatura");
        QTest::newRow("large card, in patches") << QSizeF(600, 300) << qreal(22) << qreal(24);
        QTest::newRow("wide short card, a strip") << QSizeF(800, 60) << qreal(22) << qreal(30);
        QTest::newRow("small box, whole") << QSizeF(50, 44) << qreal(22) << qreal(10);
    }
    void ombreDiUnaCarta()
    {
        QFETCH(QSizeF, box);
        QFETCH(qreal, raggio);
        QFETCH(qreal, sfocatura);
        const BvShadowSpec spec{QColor(0, 0, 0, 61), QPointF(0, 0), sfocatura, 0};
        const QSize lato = QSize(int(box.width()), int(box.height())) + QSize(2 * kBordo, 2 * kBordo);
        QImage atteso(lato, QImage::Format_ARGB32_Premultiplied);
        atteso.fill(Qt::transparent);
        {
            QPainter p(&atteso);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(spec.color);
            p.drawRoundedRect(QRectF(QPointF(kBordo, kBordo), box), raggio, raggio);
        }
        riferimento::blur(atteso, sfocatura * 0.57735 + 0.5);
        QImage dipinta(lato, QImage::Format_ARGB32_Premultiplied);
        dipinta.fill(Qt::transparent);
        {
            QPainter p(&dipinta);
            BvShadow::paint(p, QRectF(QPointF(kBordo, kBordo), box), raggio, {spec});
        }
        QCOMPARE(dipinta, atteso);
    }
};

QTEST_MAIN(TestBvBlur)
#include "test_bv_blur.moc"
