#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Writes the host's first-frame line once the window has painted its first
// frame on screen: the start-up figure is measured to that line.
class FirstFrameProbe : public QObject
{
public:
    static void watch(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstFrameProbe(QWidget& window);
    QPointer<QWidget> m_window;
    bool m_fired = false;
};
