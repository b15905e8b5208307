#include "localbackend/server_clock.h"

#include <chrono>

qint64 ServerClock::nowMicros()
{
    const qint64 now = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    m_last = now > m_last ? now : m_last + 1;
    return m_last;
}
