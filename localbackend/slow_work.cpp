#include "localbackend/slow_work.h"

SlowWork::SlowWork(int threads, int maxJobs, int maxPerUser) : m_maxJobs(maxJobs), m_maxPerUser(maxPerUser)
{
    m_pool.setMaxThreadCount(threads);
    // A worker waits a little for the next job instead of being made again for each.
    m_pool.setExpiryTimeout(60000);
}

SlowWork::~SlowWork()
{
    m_pool.waitForDone();
}

SlowWork::Start SlowWork::start(const QString& user, std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs >= m_maxJobs)
            return Start::QueueFull;
        int& mine = m_perUser[user];
        if (mine >= m_maxPerUser)
            return Start::UserBusy;
        ++mine;
        ++m_jobs;
    }
    m_pool.start([this, user, job = std::move(job)] {
        try {
            job();
        } catch (...) {
            // A job answers its own failures; nothing may leave the count behind.
        }
        std::lock_guard lock(m_mutex);
        --m_jobs;
        if (--m_perUser[user] <= 0)
            m_perUser.remove(user);
    });
    return Start::Started;
}

void SlowWork::stop()
{
    m_pool.clear();
    m_pool.waitForDone();
}
