#pragma once

#include "localbackend/taking_turns.h"

#include <QHash>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <mutex>

// The jobs too slow for the writing thread (text recognition, reading documents,
// password hashing, the inbox sync, queries that read a whole collection): a few
// threads of their own, a bounded queue, and a bounded share of it for each key
// (an account, or the address of those not signed in yet). The keys take turns,
// so one key's flood delays another's job by one job of each key at most, not by the flood.
class SlowWork
{
public:
    enum class Start { Started, QueueFull, UserBusy };

    SlowWork(int threads = 3, int maxJobs = 256, int maxPerUser = 4);
    ~SlowWork();

    // Queues `job` unless the queue or the key's share (`share` when given, else
    // the one made with) is full.
    Start start(const QString& key, std::function<void()> job, int share = 0);
    // Drops the jobs not started yet and waits for the running ones.
    void stop();

private:
    // Starts the next jobs in turn while workers are free; the mutex is held.
    void pump();
    void finished(const QString& key);

    QThreadPool m_pool;
    int m_threads;
    int m_maxJobs;
    int m_maxPerUser;
    std::mutex m_mutex;
    int m_jobs = 0;
    int m_running = 0;
    QHash<QString, int> m_perUser;
    TakingTurns<QString, std::function<void()>> m_queued;
};
