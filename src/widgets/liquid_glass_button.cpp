/*
 * Paints a tinted glass button over a blurred copy of what lies beneath it. The copy is not made
 * during the paint: a paint queues one refresh, which renders the backdrop and asks for another
 * paint only if the picture changed. The first paint therefore has only the tint and sheen, and
 * the cycle ends once two renders match.
 */
#include "widgets/liquid_glass_button.h"

#include "widgets/bv_backdrop.h"
#include "widgets/bv_shadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr qreal kRadius = 18;
constexpr qreal kSheen = 18;
} // namespace

LiquidGlassButton::LiquidGlassButton(BvAction onTap, BvIcon icon, const QString& label, QWidget* parent)
    : BvChip(std::move(icon), label, parent)
{
    Look l;
    l.content = BvColors::white;
    l.textSize = 15;
    l.weight = 800;
    l.iconSize = 20;
    l.gap = 8;
    l.padH = 20;
    l.padV = 13;
    l.radius = kRadius;
    setLook(l);
    setOnTap(std::move(onTap));
    BvShadow::cast(this, kRadius, {{bvAlpha(BvColors::pink, 0.38), {0, 10}, 24, -2}});
}

void LiquidGlassButton::paintEvent(QPaintEvent* event)
{
    if (BvBackdrop::rendering())
        return; // never part of its own backdrop
    BvChip::paintEvent(event);
}

void LiquidGlassButton::paintBackground(QPainter& p, const QRectF& box)
{
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.save();
    p.setClipPath(shape);
    if (!m_backdrop.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(box, m_backdrop, QRectF(QPointF(0, 0), m_backdrop.size()));
    }
    // One refresh at a time, run from the event loop after this paint. With the button as context,
    // it is dropped if the button is destroyed first.
    if (!m_refreshQueued) {
        m_refreshQueued = true;
        QTimer::singleShot(0, this, [this] { refreshBackdrop(); });
    }
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, bvAlpha(BvColors::pink, 0.60));
    fill.setColorAt(1, bvAlpha(BvColors::orchid, 0.48));
    p.fillPath(shape, fill);
    // The sheen: the top 18 px, white fading out.
    QLinearGradient sheen(box.topLeft(), QPointF(box.left(), box.top() + kSheen));
    sheen.setColorAt(0, bvAlpha(BvColors::white, 0.30));
    sheen.setColorAt(1, bvAlpha(BvColors::white, 0.0));
    p.fillRect(QRectF(box.left(), box.top(), box.width(), kSheen), sheen);
    p.restore();
    // Half the 1.2 pen width inwards, with the radius reduced by the same 0.6 so the corners stay
    // parallel to the shape's.
    const QRectF edge = box.adjusted(0.6, 0.6, -0.6, -0.6);
    p.setPen(QPen(bvAlpha(BvColors::white, 0.28), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(edge, kRadius - 0.6, kRadius - 0.6);
}

void LiquidGlassButton::refreshBackdrop()
{
    // Cleared before any early return, or a button found hidden here could never queue a refresh
    // again.
    m_refreshQueued = false;
    if (!isVisible())
        return;
    const QPixmap backdrop = BvBackdrop::under(this, 16);
    const QImage image = backdrop.toImage();
    // The same backdrop as painted: nothing to do, so the paints come to rest.
    if (image == m_backdropImage)
        return;
    m_backdrop = backdrop;
    m_backdropImage = image;
    update();
}
