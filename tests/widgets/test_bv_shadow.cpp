// Shadows drawn from cached pieces against the same rounded box blurred whole:
// wide short cards of two lengths, a narrow tall one, a small one and a large one.
#include "widgets/bv_blur.h"
#include "widgets/bv_shadow.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kBordo = 80;

QImage tela(const QSizeF& box)
{
    QImage img(QSize(int(box.width()) + 2 * kBordo, int(box.height()) + 2 * kBordo),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The largest difference of one channel between two images of the same size.
int scarto(const QImage& a, const QImage& b)
{
    int peggiore = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                peggiore = std::max(peggiore, std::abs(int((ra[x] >> shift) & 0xff) - int((rb[x] >> shift) & 0xff)));
    }
    return peggiore;
}

} // namespace

class TestBvShadow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void piecesMatchTheWholeBlur_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("blur");
        QTest::newRow("wide and short") << QSizeF(700, 60) << qreal(30);
        // Its pieces again, from the cache when the rows run in order.
        QTest::newRow("wider, same height") << QSizeF(880, 60) << qreal(30);
        QTest::newRow("narrow and tall") << QSizeF(60, 500) << qreal(24);
        QTest::newRow("small both ways") << QSizeF(90, 70) << qreal(30);
        QTest::newRow("large both ways") << QSizeF(600, 400) << qreal(24);
    }
    void piecesMatchTheWholeBlur()
    {
        QFETCH(QSizeF, box);
        QFETCH(qreal, blur);
        const QColor colore(0, 0, 0, 120);
        const qreal raggio = 22;
        const QRectF r(QPointF(kBordo, kBordo), box);

        QImage atteso = tela(box);
        {
            QPainter p(&atteso);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colore);
            p.drawRoundedRect(r, raggio, raggio);
        }
        bvBlur(atteso, blur * 0.57735 + 0.5);

        // Twice: the pieces blurred for it, then the pieces kept.
        for (int volta = 0; volta < 2; ++volta) {
            QImage disegnato = tela(box);
            {
                QPainter p(&disegnato);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                BvShadow::paint(p, r, raggio, {{colore, {0, 0}, blur, 0}});
            }
            QVERIFY2(scarto(disegnato, atteso) <= 3, qPrintable(QString::number(scarto(disegnato, atteso))));
        }
    }
};

QTEST_MAIN(TestBvShadow)
#include "test_bv_shadow.moc"
