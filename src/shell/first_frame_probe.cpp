#include "shell/first_frame_probe.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstFrameProbe::FirstFrameProbe(QWidget& window) : QObject(&window), m_window(&window)
{
    // Opaque children paint over the window without the window itself getting a
    // paint event, so every widget of the window is watched until the first one.
    QCoreApplication::instance()->installEventFilter(this);
}

void FirstFrameProbe::watch(QWidget& window)
{
    new FirstFrameProbe(window);
}

bool FirstFrameProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fired || event->type() != QEvent::Paint || !watched->isWidgetType() || !m_window || !m_window->isVisible() ||
        static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    m_fired = true;
    // The rest of the window paints and the frame is flushed before the event
    // loop comes back: the line is written after the whole frame.
    QTimer::singleShot(0, this, [this] {
        qDebug().noquote() << "[host] finestra mostrata al primo fotogramma";
        QCoreApplication::instance()->removeEventFilter(this);
    });
    return false;
}
