#include "widgets/glass_background.h"

#include "theme/bv_colors.h"

#include <QPainter>
#include <QPaintEvent>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QVBoxLayout>

#include <future>

namespace {

// The one gradient drawn ahead, and the size it was drawn for.
struct Preparato
{
    QSize size;
    qreal dpr = 0;
    std::future<QImage> image;
};

Preparato& preparato()
{
    static Preparato p;
    return p;
}

QImage disegna(const QSize& size, qreal dpr, QImage::Format format)
{
    QImage image(size * dpr, format);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    GlassBackground::paintGradient(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace

GlassBackground::GlassBackground(QWidget* child, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
}

void GlassBackground::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    if (m_child) {
        // The old content leaves the page at once; only its deletion waits for the event loop.
        m_child->hide();
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        layout()->addWidget(child);
}

void GlassBackground::paintGradient(QPainter& p, const QRectF& area)
{
    // Centre at (-0.6, -0.8) of the area, where -1 and 1 are its edges.
    const QPointF centre(area.left() + area.width() * 0.2, area.top() + area.height() * 0.1);
    QRadialGradient g(centre, 1.4 * std::min(area.width(), area.height()));
    g.setColorAt(0.0, BvColors::surfaceHigh);
    g.setColorAt(0.5, BvColors::bg);
    g.setColorAt(1.0, BvColors::bgDeep);
    g.setSpread(QGradient::PadSpread);
    p.fillRect(area, g);
}

void GlassBackground::prepara(const QSize& size, qreal dpr)
{
    Preparato& p = preparato();
    if (size.isEmpty())
        return;
    // Same pixel format as the pixmap it stands in for, so the pixels are the same.
    const QImage::Format format = QPixmap(1, 1).toImage().format();
    p.size = size;
    p.dpr = dpr;
    p.image = std::async(std::launch::async, disegna, size, dpr, format);
}

// The gradient drawn for a size, shared by every background of that size: pages kept
// open together hold one picture of it, not one each.
QPixmap GlassBackground::gradiente(const QSize& size, qreal dpr)
{
    const QString chiave = QStringLiteral("bv-sfondo-%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap sfondo;
    if (QPixmapCache::find(chiave, &sfondo))
        return sfondo;
    Preparato& pronto = preparato();
    if (pronto.image.valid() && pronto.size == size && pronto.dpr == dpr) {
        sfondo = QPixmap::fromImage(pronto.image.get());
    } else {
        sfondo = QPixmap(size * dpr);
        sfondo.setDevicePixelRatio(dpr);
        QPainter cp(&sfondo);
        paintGradient(cp, QRectF(QPointF(0, 0), QSizeF(size)));
        cp.end();
    }
    QPixmapCache::insert(chiave, sfondo);
    return sfondo;
}

void GlassBackground::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    if (m_cache.size() != size() * dpr || m_cache.devicePixelRatio() != dpr)
        m_cache = gradiente(size(), dpr);
    QPainter p(this);
    const QRect r = event->rect();
    p.drawPixmap(r, m_cache, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}
