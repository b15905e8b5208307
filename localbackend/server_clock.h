#pragma once

#include <QtGlobal>

#include <atomic>

// Microseconds since the epoch, strictly increasing across calls, so that two
// writes never share an update time (preconditions compare them). Reads on
// other threads ask it for their read times too.
class ServerClock
{
public:
    qint64 nowMicros();

private:
    std::atomic<qint64> m_last{0};
};
