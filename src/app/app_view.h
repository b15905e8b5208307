#pragma once

#include <QWidget>
#include <functional>

// The engine's view: the root widget the host places in its window. It
// reports its first painted frame with content, so the host shows the window
// once the application has something to show.
class AppView : public QWidget
{
public:
    explicit AppView(QWidget* parent = nullptr);

    void setNextFrameCallback(std::function<void()> callback);
    // Produces a frame: drawn at once when on screen, prepared for the
    // window's first exposure while hidden; then the next-frame callback runs.
    void forceRedraw();
    // Replaces what the view shows.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Runs `callback` once, after the window has drawn the view's first frame
    // on screen: work that may wait goes there, out of that frame's way.
    void afterFirstFrame(std::function<void()> callback);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_nextFrame;
    std::function<void()> m_afterFirstFrame;
    QWidget* m_content = nullptr;
};
