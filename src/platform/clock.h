#pragma once

#include <QDateTime>
#include <QObject>
#include <QCoroTask>
#include <chrono>
#include <coroutine>
#include <vector>

// Time as the application sees it, so that waits of seconds can be tested
// without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;
};

// A clock that moves only when told to; sleepers wake when their time comes.
class ManualClock : public QObject, public Clock
{
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0)));
    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime& now);
    int sleepers() const { return m_sleepers; }
    // Total time asked for by every sleep so far.
    std::chrono::milliseconds slept() const { return m_slept; }

Q_SIGNALS:
    void moved();
    void sleepStarted();

private:
    struct Waiter
    {
        QDateTime until;
        std::coroutine_handle<> handle;
    };
    // Holds only plain values: g++ 12 may destroy a co_await temporary twice.
    struct Wait
    {
        ManualClock* clock;
        qint64 untilMs;
        bool await_ready() const noexcept { return clock->m_now.toMSecsSinceEpoch() >= untilMs; }
        void await_suspend(std::coroutine_handle<> h)
        {
            clock->m_waiters.push_back({QDateTime::fromMSecsSinceEpoch(untilMs), h});
        }
        void await_resume() const noexcept {}
    };
    // Sleepers due by now wake at once, in the order of their times.
    void wakeDue();

    QDateTime m_now;
    int m_sleepers = 0;
    std::chrono::milliseconds m_slept{0};
    std::vector<Waiter> m_waiters;
};
