#include "widgets/glass_background.h"

#include "theme/bv_colors.h"

#include <QPainter>
#include <QPaintEvent>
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

void GlassBackground::paintEvent(QPaintEvent* event)
{
    const qreal dpr = devicePixelRatioF();
    const QSize want = size() * dpr;
    if (m_cache.size() != want || m_cache.devicePixelRatio() != dpr) {
        Preparato& pronto = preparato();
        if (pronto.image.valid() && pronto.size == size() && pronto.dpr == dpr) {
            m_cache = QPixmap::fromImage(pronto.image.get());
        } else {
            m_cache = QPixmap(want);
            m_cache.setDevicePixelRatio(dpr);
            QPainter cp(&m_cache);
            paintGradient(cp, QRectF(QPointF(0, 0), QSizeF(size())));
        }
    }
    QPainter p(this);
    const QRect r = event->rect();
    p.drawPixmap(r, m_cache, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr));
}
