/*
 * Shows a task's progress by elapsed time, as the work itself reports none. Starting opens the
 * overlay, starts a 16 ms timer and launches the work as a coroutine of its own; each tick
 * recomputes one value from the clock and the phase and derives bar, percentage, step text and
 * spinner colour from it. When the work ends, the phase goes from Running through Finishing to
 * Done, with clock waits between, and the overlay then closes with result 1.
 */
#include "widgets/import_progress.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_label.h"
#include "widgets/glass_card.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
constexpr int kEdge = 32;
constexpr int kMaxWidth = 520;

// The small spinning indicator: violet while running, green once full.
class Spinner : public QWidget
{
public:
    Spinner() { setFixedSize(14, 14); }
    void step(const QColor& color)
    {
        m_color = color;
        // 12 degrees per step make a full turn in 30 steps, about half a second at the 16 ms tick.
        m_angle = (m_angle + 12) % 360;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus sign makes the
        // arc turn clockwise, and 270 leaves a quarter open.
        p.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    }

private:
    QColor m_color = BvColors::violet;
    int m_angle = 0;
};
} // namespace

ImportProgressDialog::ImportProgressDialog(QWidget* context, QString title, QStringList steps)
    : BvOverlay(context), m_steps(std::move(steps))
{
    // Nothing but the end of the work closes it.
    setBarrierDismissible(false);
    setEscapeCloses(false);

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(0);
    head->addWidget(new BvIconView(BvIcon("auto_awesome"), 20, BvColors::pink));
    head->addSpacing(8);
    auto* titleLabel = new BvLabel(title, {16, 700});
    titleLabel->setElided(true);
    head->addWidget(titleLabel, 1);
    m_percent = new BvLabel(percentLabel(0), {14, 700, BvColors::pink});
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(m_percent);
    col->addLayout(head);
    col->addSpacing(16);
    m_bar = new BvBarraProgresso(8, 8, bvAlpha(BvColors::white, 0.10), BvColors::pink);
    col->addWidget(m_bar);
    col->addSpacing(12);
    auto* foot = new QHBoxLayout;
    foot->setSpacing(0);
    m_spinner = new Spinner;
    foot->addWidget(m_spinner, 0, Qt::AlignVCenter);
    foot->addSpacing(10);
    m_step = new BvLabel(stepLabel(0, m_steps), {13, 400, BvColors::textDim()});
    m_step->setElided(true);
    foot->addWidget(m_step, 1);
    col->addLayout(foot);

    m_panel = new GlassCard(body, QMargins(20, 22, 20, 22), bvAlpha(BvColors::surfaceHigh, 0.92));
    m_panel->setParent(this);

    m_tick = new QTimer(this);
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, this, &ImportProgressDialog::refresh);
}

void ImportProgressDialog::start(std::function<QCoro::Task<>()> work)
{
    // Set before the first refresh, which measures elapsed time from it.
    m_started = Platform::clock().now();
    open();
    m_tick->start();
    refresh();
    esegui(this, std::move(work)); // runs beside the bar; not awaited
}

// Static, with a guarded pointer, because the work can outlast the dialog. Every wait is followed
// by a new check before the dialog is touched again.
QCoro::Task<> ImportProgressDialog::esegui(QPointer<ImportProgressDialog> dialog, std::function<QCoro::Task<>()> work)
{
    co_await work(); // never throws: the outcome already holds any failure
    if (!dialog || dialog->isFinished())
        co_return;
    dialog->beginFinishing();
    co_await Platform::clock().sleep(kToFull);
    if (!dialog || dialog->isFinished())
        co_return;
    dialog->m_phase = Phase::Done;
    dialog->refresh();
    co_await Platform::clock().sleep(kLinger);
    if (!dialog || dialog->isFinished())
        co_return;
    dialog->done(1);
}

void ImportProgressDialog::beginFinishing()
{
    // Read while the phase is still Running: after the switch progress() would start from m_from
    // itself, not from where the bar stands.
    m_from = progress();
    m_finishing = Platform::clock().now();
    m_phase = Phase::Finishing;
    refresh();
}

qreal ImportProgressDialog::progress() const
{
    const QDateTime now = Platform::clock().now();
    switch (m_phase) {
    case Phase::Running: {
        // Towards 0.92 over 0.92 of the full 9 s run, fast at first.
        const qreal span = kFullRun.count() * kHold;
        const qreal t = std::clamp(m_started.msecsTo(now) / span, 0.0, 1.0);
        // The span is 9000 * 0.92 = 8280 ms. Halfway, at 4140 ms, the curve gives 1 - 0.5^3 =
        // 0.875 and the bar stands at 0.805; from 8280 ms on it waits at 0.92.
        return kHold * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    }
    case Phase::Finishing: {
        // Linear over 350 ms from where the bar stood: starting at 0.80, it is at 0.90 after 175
        // ms.
        const qreal t = std::clamp(m_finishing.msecsTo(now) / qreal(kToFull.count()), 0.0, 1.0);
        return m_from + (1.0 - m_from) * t;
    }
    case Phase::Done:
        return 1.0;
    }
    return 0;
}

QString ImportProgressDialog::stepLabel(qreal value, const QStringList& steps)
{
    if (steps.isEmpty())
        return {};
    const qsizetype n = steps.size();
    // With four steps, 0.5 gives index 2; 1.0 would give 4, one past the end, so it is clamped to
    // 3.
    const qsizetype index = std::clamp<qsizetype>(qsizetype(std::floor(value * n)), 0, n - 1);
    return steps[index];
}

QString ImportProgressDialog::percentLabel(qreal value)
{
    return QString::number(std::lround(value * 100)) + u'%';
}

QString ImportProgressDialog::stepText() const
{
    return stepLabel(progress(), m_steps);
}

QString ImportProgressDialog::percentText() const
{
    return percentLabel(progress());
}

QColor ImportProgressDialog::spinnerColor() const
{
    return progress() < 1.0 ? QColor(BvColors::violet) : QColor(BvColors::green);
}

void ImportProgressDialog::refresh()
{
    const qreal v = progress();
    m_bar->setValue(v);
    m_percent->setText(percentLabel(v));
    m_step->setText(stepLabel(v, m_steps));
    static_cast<Spinner*>(m_spinner)->step(v < 1.0 ? QColor(BvColors::violet) : QColor(BvColors::green));
}

QRect ImportProgressDialog::panelGeometry() const
{
    // 32 px stay free on either side: a 400 px window gives 336, a 1000 px one the 520 limit;
    // below 64 px the width is 0 rather than negative.
    const int w = std::max(0, std::min(width() - 2 * kEdge, kMaxWidth));
    const int h = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : m_panel->sizeHint().height();
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}
