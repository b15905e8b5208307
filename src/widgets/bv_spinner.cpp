#include "widgets/bv_spinner.h"

#include <QPainter>
#include <QTimer>
#include <cmath>

namespace {
constexpr qreal kTurnMs = 1400;   // one full turn of the arc's centre
constexpr qreal kBreathMs = 1333; // one grow-and-shrink of its length
} // namespace

BvSpinner::BvSpinner(qreal diameter, qreal stroke, QColor color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_stroke(stroke), m_color(color), m_tick(new QTimer(this))
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

void BvSpinner::setColor(const QColor& color)
{
    m_color = color;
    update();
}

QSize BvSpinner::sizeHint() const
{
    const int side = int(std::ceil(m_diameter));
    return {side, side};
}

void BvSpinner::showEvent(QShowEvent* event)
{
    m_tick->start();
    QWidget::showEvent(event);
}

void BvSpinner::hideEvent(QHideEvent* event)
{
    m_tick->stop();
    QWidget::hideEvent(event);
}

void BvSpinner::paintEvent(QPaintEvent*)
{
    // Starts at its longest, so even the first frame shows a clear arc.
    const qreal t = qreal(m_clock.elapsed()) + kBreathMs / 2;
    const qreal breath = 0.5 - 0.5 * std::cos(2 * M_PI * std::fmod(t, kBreathMs) / kBreathMs);
    const qreal sweep = 40 + 230 * breath;
    const qreal start = -360.0 * std::fmod(t, kTurnMs) / kTurnMs - 1.3 * sweep;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const qreal inset = m_stroke / 2 + 0.5;
    const QRectF box = QRectF(0, 0, m_diameter, m_diameter).adjusted(inset, inset, -inset, -inset);
    p.drawArc(box, int(start * 16), int(-sweep * 16));
}
