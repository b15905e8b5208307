/*
 * Paints a rounded translucent card and holds content in a vertical layout. The painting is a free
 * function of box, colour and radius, so other surfaces can draw the same body, while the widget
 * adds the shadows, the padding and the replaceable child.
 */
#include "widgets/glass_card.h"

#include "widgets/bv_shadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

void bvPaintGlassCard(QPainter& p, const QRectF& box, const QColor& color, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // What lies behind a card is the page's smooth gradient, whose blur is the
    // gradient itself, so the card spends nothing on it per frame.
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0.0, bvAlpha(BvColors::white, 0.14));
    g.setColorAt(0.62, color);
    g.setColorAt(1.0, color);
    // Half a pixel in on each side, so the 1-px outline lies wholly inside the box instead of
    // being cut at the widget's edge.
    const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bvAlpha(BvColors::white, 0.20), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

GlassCard::GlassCard(QWidget* child, QMargins padding, QColor color, QWidget* parent) : QWidget(parent), m_color(color)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    setChild(child);
    BvShadow::cast(this, kRadius,
                   {{bvAlpha(BvColors::black, 0.24), {0, 14}, 24, -4},
                    {bvAlpha(BvColors::pink, 0.12), {0, 6}, 30, -12}});
}

QVBoxLayout* GlassCard::contentLayout() const
{
    // The cast holds because the constructor installs a QVBoxLayout; it must do so before
    // setChild, which adds through here.
    return static_cast<QVBoxLayout*>(layout());
}

void GlassCard::setChild(QWidget* child)
{
    if (m_child == child)
        return;
    if (m_child) {
        // Hidden at once, since deleteLater leaves the old child alive until the event loop runs.
        m_child->hide();
        contentLayout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        contentLayout()->addWidget(child);
}

void GlassCard::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void GlassCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    bvPaintGlassCard(p, rect(), m_color, kRadius);
}
