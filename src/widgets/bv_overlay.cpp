#include "widgets/bv_overlay.h"

#include "theme/bv_colors.h"
#include "widgets/guardia_modifiche.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

BvOverlay::BvOverlay(QWidget* context) : QWidget(context ? context->window() : nullptr)
{
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("bvOverlay"));
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    hide();
}

BvOverlay::~BvOverlay()
{
    // A window that goes away takes its overlays along: they end unanswered. Nothing hears
    // `finished` from here: the subclass whose fields its handlers read is already gone.
    const QSignalBlocker muto(this);
    finish(kDismissed);
}

QList<BvOverlay*> BvOverlay::openOver(const QWidget* context)
{
    QList<BvOverlay*> out;
    if (!context)
        return out;
    for (QObject* c : context->window()->children())
        if (auto* o = qobject_cast<BvOverlay*>(c); o && !o->isFinished())
            out << o;
    return out;
}

void BvOverlay::open()
{
    if (QWidget* w = parentWidget())
        setGeometry(w->rect());
    layoutPanel();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    if (QWidget* p = panel()) {
        QWidget* first = nullptr;
        for (QWidget* w = p->nextInFocusChain(); w && w != p && p->isAncestorOf(w); w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(p) && w->isEnabled()) {
                first = w;
                break;
            }
        // With nothing to type in, the focus starts on the answer Enter gives.
        if (m_default && m_default->isEnabled() && (!first || qobject_cast<QAbstractButton*>(first)))
            first = m_default;
        if (!first)
            first = p->nextInFocusChain();
        if (first && p->isAncestorOf(first))
            first->setFocus(Qt::TabFocusReason);
    }
    m_focusGuard = connect(qApp, &QApplication::focusChanged, this,
                           [this](QWidget*, QWidget* now) { keepFocusInside(now); });
}

QCoro::Task<int> BvOverlay::exec()
{
    auto state = m_state;
    if (!isVisible() && !state->done)
        open();
    // Only the shared state is touched once resumed: the overlay is gone by then.
    Wait wait{state.get()};
    const int result = co_await wait;
    co_return result;
}

void BvOverlay::done(int result)
{
    if (m_state->done)
        return;
    finish(result);
    hide();
    deleteLater();
}

void BvOverlay::finish(int result)
{
    if (m_state->done)
        return;
    disconnect(m_focusGuard);
    m_state->done = true;
    m_state->result = result;
    // Waiters resume from the event loop, never inside done() or the destructor.
    for (std::coroutine_handle<> h : std::exchange(m_state->waiters, {}))
        QTimer::singleShot(0, qApp, [h] { h.resume(); });
    if (!signalsBlocked())
        Q_EMIT finished(result);
}

void BvOverlay::keepFocusInside(QWidget* now)
{
    if (!now || now == this || isAncestorOf(now) || !isVisible())
        return;
    // Focus may move only among overlays above this one.
    const QList<BvOverlay*> open = openOver(this);
    const qsizetype mine = open.indexOf(this);
    for (qsizetype i = mine + 1; i < open.size(); ++i)
        if (open[i]->isAncestorOf(now) || open[i] == now)
            return;
    if (mine == open.size() - 1)
        setFocus(Qt::OtherFocusReason);
}

void BvOverlay::setDefaultButton(QPushButton* button)
{
    if (m_default)
        m_default->setDefault(false);
    m_default = button;
    if (button)
        button->setDefault(true);
}

bool BvOverlay::pressEnter()
{
    QWidget* p = panel();
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* target = focused && p && p->isAncestorOf(focused) ? focused : m_default.data();
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    target->click();
    return true;
}

QCoro::Task<> BvOverlay::dismiss()
{
    if (m_asking)
        co_return;
    QPointer<BvOverlay> self(this);
    if (GuardiaModifiche::sotto(panel())) {
        m_asking = true;
        const bool leave = co_await GuardiaModifiche::confermaUscita(this);
        if (!self)
            co_return;
        m_asking = false;
        if (!leave)
            co_return;
    }
    done(kDismissed);
}

void BvOverlay::layoutPanel()
{
    if (QWidget* p = panel())
        p->setGeometry(panelGeometry());
}

void BvOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), bvAlpha(BvColors::black, 0.54));
}

void BvOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    QWidget* p = panel();
    if (m_barrierDismissible && (!p || !p->geometry().contains(event->position().toPoint())))
        dismiss();
}

void BvOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (m_escapeCloses)
            dismiss();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && pressEnter()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BvOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}
