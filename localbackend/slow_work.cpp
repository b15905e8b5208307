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
    std::deque<std::function<void()>>& queue = m_queued[key];
    if (queue.empty())
        m_turns.push_back(key);
    queue.push_back(std::move(job));
    pump();
    return Start::Started;
}

void SlowWork::pump()
{
    while (m_running < m_threads && !m_turns.empty()) {
        const QString key = m_turns.front();
        m_turns.pop_front();
        const auto queue = m_queued.find(key);
        std::function<void()> job = std::move(queue->front());
        queue->pop_front();
        if (queue->empty())
            m_queued.erase(queue);
        else
            m_turns.push_back(key);
        ++m_running;
        m_pool.start([this, key, job = std::move(job)] {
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
        for (auto it = m_queued.cbegin(); it != m_queued.cend(); ++it) {
            const int dropped = int(it.value().size());
            m_jobs -= dropped;
            if ((m_perUser[it.key()] -= dropped) <= 0)
                m_perUser.remove(it.key());
        }
        m_queued.clear();
        m_turns.clear();
    }
    m_pool.waitForDone();
}
