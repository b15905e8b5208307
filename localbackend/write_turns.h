#pragma once

#include "localbackend/taking_turns.h"

#include <QByteArray>
#include <QObject>

#include <functional>

// The requests answered on the writing thread, queued per key (who asks, by
// their credentials, else their address) and taken one at a time in turns, one
// turn of the event loop each: a client with many large commits delays another's
// write by one of its commits, not by all of them.
class WriteTurns : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs `job` on this object's thread in `key`'s next turn.
    void add(const QByteArray& key, std::function<void()> job);

private:
    void runNext();

    TakingTurns<QByteArray, std::function<void()>> m_jobs;
    bool m_scheduled = false;
};
