/*
 * Implements waiting, on a real timer or on a clock moved by hand. A manual sleep parks its
 * coroutine in m_waiters, and advance or setNow resumes those due before emitting moved.
 */
#include "platform/clock.h"

#include <QCoroTimer>

QCoro::Task<> SystemClock::sleep(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

ManualClock::ManualClock(QDateTime start) : m_now(std::move(start)) {}

QCoro::Task<> ManualClock::sleep(std::chrono::milliseconds duration)
{
    const QDateTime until = m_now.addMSecs(duration.count());
    m_slept += duration;
    ++m_sleepers;
    Q_EMIT sleepStarted();
    // A deadline already reached, as with a zero duration, does not suspend at all.
    co_await Wait{this, until.toMSecsSinceEpoch()};
    --m_sleepers;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    m_now = m_now.addMSecs(by.count());
    wakeDue();
    Q_EMIT moved();
}

void ManualClock::setNow(const QDateTime& now)
{
    m_now = now;
    wakeDue();
    Q_EMIT moved();
}

void ManualClock::wakeDue()
{
    for (;;) {
        auto due = std::min_element(m_waiters.begin(), m_waiters.end(),
                                    [](const Waiter& a, const Waiter& b) { return a.until < b.until; });
        if (due == m_waiters.end() || due->until > m_now)
            return;
        const std::coroutine_handle<> h = due->handle;
        // Erased before resuming, because the coroutine may sleep again and grow the vector, which
        // would invalidate the iterator.
        m_waiters.erase(due);
        h.resume(); // may sleep again: the loop looks anew
    }
}
