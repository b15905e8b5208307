#include "widgets/bv_blur.h"
#include "widgets/bv_shadow.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kBordo = 80;

// The shadows `spec` of `box` painted by BvShadow on a transparent image with room around it.
QImage dipinta(const QSizeF& box, qreal raggio, const BvShadowSpec& spec, int dpr)
{
    QImage img((QSize(int(box.width()), int(box.height())) + QSize(2 * kBordo, 2 * kBordo)) * dpr,
               QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    BvShadow::paint(p, QRectF(QPointF(kBordo, kBordo), box), raggio, {spec});
    return img;
}

// What a box shadow is: the rounded box filled and blurred whole, with the blur's sigma
// a box shadow's blur gives.
QImage attesa(const QSizeF& box, qreal raggio, const BvShadowSpec& spec, int dpr)
{
    QImage img((QSize(int(box.width()), int(box.height())) + QSize(2 * kBordo, 2 * kBordo)) * dpr,
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(spec.color);
        p.drawRoundedRect(QRectF(QPointF(kBordo, kBordo), box), raggio, raggio);
    }
    bvBlur(img, (spec.blur * 0.57735 + 0.5) * dpr);
    return img;
}

int scarto(const QImage& a, const QImage& b)
{
    int peggiore = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            peggiore = std::max({peggiore, std::abs(qAlpha(ra[x]) - qAlpha(rb[x])), std::abs(qRed(ra[x]) - qRed(rb[x])),
                                 std::abs(qGreen(ra[x]) - qGreen(rb[x])), std::abs(qBlue(ra[x]) - qBlue(rb[x]))});
    }
    return peggiore;
}

} // namespace

class TestBvShadow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A box long one way and short the other is drawn from a strip stretched along it:
    // what shows is the box blurred whole, as a small box's or a large one's shadow is.
    void comeLaScatolaSfocata_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("raggio");
        QTest::addColumn<qreal>("sfocatura");
        QTest::addColumn<int>("dpr");
        QTest::newRow("small, drawn whole") << QSizeF(60, 40) << qreal(12) << qreal(24) << 1;
        QTest::newRow("wide and short") << QSizeF(900, 40) << qreal(12) << qreal(24) << 1;
        QTest::newRow("tall and narrow") << QSizeF(36, 700) << qreal(8) << qreal(20) << 1;
        QTest::newRow("wide, fully rounded ends") << QSizeF(640, 30) << qreal(15) << qreal(16) << 1;
        QTest::newRow("wide and short, twice the pixels") << QSizeF(700, 40) << qreal(12) << qreal(24) << 2;
        QTest::newRow("large, cut in patches") << QSizeF(500, 400) << qreal(16) << qreal(24) << 1;
        QTest::newRow("wide card, large radius") << QSizeF(700, 60) << qreal(22) << qreal(30) << 1;
        // The same strip again, from the cache when the rows run in order.
        QTest::newRow("wider, same height") << QSizeF(880, 60) << qreal(22) << qreal(30) << 1;
    }
    void comeLaScatolaSfocata()
    {
        QFETCH(QSizeF, box);
        QFETCH(qreal, raggio);
        QFETCH(qreal, sfocatura);
        QFETCH(int, dpr);
        const BvShadowSpec spec{QColor(0, 0, 0, 140), QPointF(0, 0), sfocatura, 0};
        const QImage atteso = attesa(box, raggio, spec, dpr);
        // Twice: the pieces blurred for it, then the pieces kept.
        for (int volta = 0; volta < 2; ++volta)
            QCOMPARE(scarto(dipinta(box, raggio, spec, dpr), atteso), 0);
    }
};

QTEST_MAIN(TestBvShadow)
#include "test_bv_shadow.moc"
