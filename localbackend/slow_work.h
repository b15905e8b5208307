#pragma once

#include <QHash>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>

// The jobs too slow for the writing thread (text recognition, reading documents,
// password hashing, the inbox sync): a few threads of their own, a bounded
// queue, and at most a few jobs of one user at a time.
class SlowWork
{
public:
    enum class Start { Started, QueueFull, UserBusy };

    SlowWork(int threads = 3, int maxJobs = 256, int maxPerUser = 4);
    ~SlowWork();

    // Runs `job` on a worker unless the queue or the user's share is full.
    Start start(const QString& user, std::function<void()> job);
    // Drops the jobs not started yet and waits for the running ones.
    void stop();

private:
    QThreadPool m_pool;
    int m_maxJobs;
    int m_maxPerUser;
    std::mutex m_mutex;
    int m_jobs = 0;
    QHash<QString, int> m_perUser;
};
