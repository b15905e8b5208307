#include "localbackend/write_turns.h"

void WriteTurns::add(const QByteArray& key, std::function<void()> job)
{
    m_jobs.push(key, std::move(job));
    if (!m_scheduled) {
        m_scheduled = true;
        // Queued: the requests that arrive meanwhile are read and take their place in the turns.
        QMetaObject::invokeMethod(this, &WriteTurns::runNext, Qt::QueuedConnection);
    }
}

void WriteTurns::runNext()
{
    m_scheduled = false;
    if (m_jobs.empty())
        return;
    std::function<void()> job = m_jobs.take().second;
    if (!m_jobs.empty()) {
        m_scheduled = true;
        QMetaObject::invokeMethod(this, &WriteTurns::runNext, Qt::QueuedConnection);
    }
    job();
}
