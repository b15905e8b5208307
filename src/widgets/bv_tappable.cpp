#include "widgets/bv_tappable.h"
#include "widgets/bv_animazioni.h"

#include "theme/bv_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <cmath>

BvTappable::BvTappable(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
}

void BvTappable::setOnTap(BvAction action)
{
    m_onTap = std::move(action);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
}

void BvTappable::setInkRadius(qreal radius)
{
    m_inkRadius = radius;
}

QPainterPath BvTappable::inkShape() const
{
    const QRectF r = rect();
    const qreal radius = m_inkRadius < 0 ? std::min(r.width(), r.height()) / 2 : m_inkRadius;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

void BvTappable::paintInk(QPainter& p) const
{
    if (!m_onTap)
        return;
    const bool ripple = m_ripple >= 0;
    if (!m_hover && !ripple && !m_keyFocus && !m_pressed)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = inkShape();
    p.setClipPath(shape, Qt::IntersectClip);
    if (m_hover || m_pressed)
        p.fillPath(shape, bvAlpha(BvColors::white, m_pressed ? 0.07 : 0.04));
    if (ripple) {
        const QRectF r = rect();
        qreal far = 0;
        for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
            far = std::max(far, std::hypot(c.x() - m_rippleCentre.x(), c.y() - m_rippleCentre.y()));
        const qreal t = m_ripple;
        const qreal radius = far * (1 - std::pow(1 - t, 3));
        const qreal alpha = 0.12 * (t < 0.6 ? 1.0 : (1 - t) / 0.4);
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::white, alpha));
        p.drawEllipse(m_rippleCentre, radius, radius);
    }
    p.restore();
    if (m_keyFocus) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(bvAlpha(BvColors::pink, 0.8), 1.5));
        p.setBrush(Qt::NoBrush);
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const qreal radius = m_inkRadius < 0 ? std::min(r.width(), r.height()) / 2 : m_inkRadius;
        p.drawRoundedRect(r, radius, radius);
        p.restore();
    }
}

void BvTappable::startRipple(const QPointF& at)
{
    m_rippleCentre = at;
    if (!m_anim) {
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(480);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_ripple = v.toReal();
            update();
        });
        connect(m_anim, &QVariantAnimation::finished, this, [this] {
            m_ripple = -1;
            update();
        });
    }
    m_anim->stop();
    BvAnimazioni::avvia(m_anim);
}

void BvTappable::tap()
{
    if (!m_onTap)
        return;
    const BvAction action = m_onTap; // the widget may go away inside the action
    action();
}

void BvTappable::mousePressEvent(QMouseEvent* event)
{
    if (!m_onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    startRipple(event->position());
}

void BvTappable::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_onTap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const bool inside = m_pressed && inkShape().contains(event->position());
    m_pressed = false;
    update();
    if (inside)
        tap();
}

void BvTappable::keyPressEvent(QKeyEvent* event)
{
    const int k = event->key();
    if (m_onTap && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter) && !event->isAutoRepeat()) {
        startRipple(rect().center());
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BvTappable::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void BvTappable::leaveEvent(QEvent* event)
{
    m_hover = false;
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void BvTappable::focusInEvent(QFocusEvent* event)
{
    const auto r = event->reason();
    m_keyFocus = r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
    update();
    QWidget::focusInEvent(event);
}

void BvTappable::focusOutEvent(QFocusEvent* event)
{
    m_keyFocus = false;
    update();
    QWidget::focusOutEvent(event);
}
