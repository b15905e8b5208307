/*
 * Draws a track and, over it, a fill whose width follows a stored fraction. setValue normalises
 * the fraction and asks for a repaint only when it changed; paintEvent reads it back.
 */
#include "widgets/bv_barra_progresso.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

BvBarraProgresso::BvBarraProgresso(qreal height, qreal radius, QColor track, QColor fill, QWidget* parent)
    : QWidget(parent), m_height(height), m_radius(radius), m_track(track), m_fill(fill)
{
    setFixedHeight(int(std::lround(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BvBarraProgresso::setValue(qreal value)
{
    // NaN needs the finite test, since clamp would let it through; it counts as 0, and so do both
    // infinities.
    const qreal v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    if (v == m_value)
        return;
    m_value = v;
    update();
}

QSize BvBarraProgresso::sizeHint() const
{
    return QSize(120, int(std::lround(m_height)));
}

void BvBarraProgresso::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF track = rect();
    const qreal r = std::min(m_radius, track.height() / 2);
    p.setBrush(m_track);
    p.drawRoundedRect(track, r, r);
    if (m_value <= 0)
        return;
    // The filled part keeps its rounded ends even when short.
    p.setBrush(m_fill);
    // With a track 100 wide, r at 4 and a value of 0.02, the fill is 8 wide instead of 2.
    const qreal w = std::max(track.width() * m_value, 2 * r);
    p.drawRoundedRect(QRectF(0, 0, w, track.height()), r, r);
}
