#include "localbackend/slow_work.h"

SlowWork::SlowWork(int threads, int maxJobs, int maxPerUser)
    : m_threads(qMax(1, threads)), m_maxJobs(maxJobs), m_maxPerUser(maxPerUser)
{
    m_pool.setMaxThreadCount(m_threads);
    // A worker waits a little for the next job instead of being made again for each.
    m_pool.setExpiryTimeout(60000);
}

SlowWork::~SlowWork()
{
    stop();
}

SlowWork::Start SlowWork::start(const QString& key, std::function<void()> job, int share)
{
    std::lock_guard lock(m_mutex);
    if (m_jobs >= m_maxJobs)
        return Start::QueueFull;
    int& mine = m_perUser[key];
    if (mine >= (share > 0 ? share : m_maxPerUser))
        return Start::UserBusy;
    ++mine;
    ++m_jobs;
    m_queued.push(key, std::move(job));
    pump();
    return Start::Started;
}

void SlowWork::pump()
{
    while (m_running < m_threads && !m_queued.empty()) {
        auto next = m_queued.take();
        ++m_running;
        m_pool.start([this, key = std::move(next.first), job = std::move(next.second)] {
            try {
                job();
            } catch (...) {
                // A job answers its own failures; nothing may leave the count behind.
            }
            finished(key);
        });
    }
}

void SlowWork::finished(const QString& key)
{
    std::lock_guard lock(m_mutex);
    --m_running;
    --m_jobs;
    if (--m_perUser[key] <= 0)
        m_perUser.remove(key);
    pump();
}

void SlowWork::stop()
{
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [key, dropped] : m_queued.clear()) {
            m_jobs -= dropped;
            if ((m_perUser[key] -= dropped) <= 0)
                m_perUser.remove(key);
        }
    }
    m_pool.waitForDone();
}
