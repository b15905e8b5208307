#include "platform/clock.h"

#include <QCoroSignal>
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
    while (m_now < until)
        co_await qCoro(this, &ManualClock::moved);
    --m_sleepers;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    m_now = m_now.addMSecs(by.count());
    Q_EMIT moved();
}

void ManualClock::setNow(const QDateTime& now)
{
    m_now = now;
    Q_EMIT moved();
}
