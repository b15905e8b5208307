#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <coroutine>
#include <memory>
#include <vector>

// A modal layer over the whole window of a context: a barrier of black at
// 0.54 that blocks every tap beneath it, and a panel placed by the subclass.
// It ends once, with a result (-1: closed without an answer), and is then deleted.
class QPushButton;

class BvOverlay : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDismissed = -1;

    explicit BvOverlay(QWidget* context);
    ~BvOverlay() override;

    // Whether a tap on the barrier, or Escape, closes it without an answer.
    void setBarrierDismissible(bool on) { m_barrierDismissible = on; }
    void setEscapeCloses(bool on) { m_escapeCloses = on; }
    bool isFinished() const { return m_state->done; }
    // The button Enter presses when no button of the panel has the focus
    // (a focused one takes Enter itself). Dialogs default to their last action.
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return m_default; }

    void open();
    // Ends the overlay with `result`; later calls do nothing.
    void done(int result);
    // Opens it and waits for its result.
    QCoro::Task<int> exec();

    // The overlays open over the window of `context`, topmost last.
    static QList<BvOverlay*> openOver(const QWidget* context);
    // The dialog's card (or sheet); the barrier is everything else.
    virtual QWidget* panel() const = 0;

Q_SIGNALS:
    void finished(int result);

protected:
    // The panel's place for the current size; the barrier is everything else.
    virtual QRect panelGeometry() const = 0;
    void layoutPanel();
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct State
    {
        bool done = false;
        int result = kDismissed;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Trivially destructible on purpose: g++ 12 may destroy a co_await
    // temporary twice, so the awaiter owns nothing.
    struct Wait
    {
        State* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        int await_resume() const noexcept { return state->result; }
    };
    void finish(int result);
    void keepFocusInside(QWidget* now);
    bool pressEnter();
    // Closes without an answer, asking first when the panel holds unsaved changes.
    QCoro::Task<> dismiss();

    std::shared_ptr<State> m_state = std::make_shared<State>();
    bool m_barrierDismissible = true;
    bool m_escapeCloses = true;
    bool m_asking = false;
    QPointer<QPushButton> m_default;
    QMetaObject::Connection m_focusGuard;
};
