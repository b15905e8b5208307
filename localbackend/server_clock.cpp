#include "localbackend/server_clock.h"

#include <chrono>

qint64 ServerClock::nowMicros()
{
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    qint64 last = m_last.load();
    qint64 next = 0;
    do {
        next = now > last ? now : last + 1;
    } while (!m_last.compare_exchange_weak(last, next));
    return next;
}
