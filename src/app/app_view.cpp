#include "app/app_view.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

AppView::AppView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void AppView::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
}

void AppView::forceRedraw()
{
    if (isVisible()) {
        repaint();
    } else if (m_content) {
        // A hidden view gets no paint events, and rendering it off screen would
        // only be thrown away: the polished content is the frame, and the
        // window's first exposure draws it.
        m_content->ensurePolished();
    }
    if (m_content && m_nextFrame) {
        // Called once, after the frame, outside whatever asked for it.
        QTimer::singleShot(0, this, [cb = std::exchange(m_nextFrame, nullptr)] { cb(); });
    }
}

void AppView::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        // The host waits for the application's first frame, not the empty view's.
        if (m_nextFrame)
            forceRedraw();
    }
}

void AppView::afterFirstFrame(std::function<void()> callback)
{
    m_afterFirstFrame = std::move(callback);
    // The view's own paint event may never come (its content covers it), so
    // the first paint of any widget of the view is watched.
    QCoreApplication::instance()->installEventFilter(this);
}

bool AppView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Paint || !m_afterFirstFrame || !isVisible() || !watched->isWidgetType() ||
        (watched != this && !isAncestorOf(static_cast<QWidget*>(watched))))
        return false;
    QCoreApplication::instance()->removeEventFilter(this);
    // The rest of the frame paints and is flushed before the loop comes back.
    QTimer::singleShot(0, this, [cb = std::exchange(m_afterFirstFrame, nullptr)] { cb(); });
    return false;
}

void AppView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0B, 0x0F, 0x1A));
}
