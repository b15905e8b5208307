#pragma once

#include <QtGlobal>

// Microseconds since the epoch, strictly increasing across calls, so that two
// writes never share an update time (preconditions compare them).
class ServerClock
{
public:
    qint64 nowMicros();

private:
    qint64 m_last = 0;
};
