#include "app/app_view.h"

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
    // grab() paints the whole tree even when the view is not on screen yet.
    grab();
    update();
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

void AppView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0x0B, 0x0F, 0x1A));
    if (m_nextFrame && m_content) {
        // Called once, after the frame is done, outside the paint.
        QTimer::singleShot(0, this, [cb = std::exchange(m_nextFrame, nullptr)] { cb(); });
    }
}
