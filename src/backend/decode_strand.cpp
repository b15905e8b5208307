#include "backend/decode_strand.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

QThreadPool& pool()
{
    // Apart from the global pool, so no other work waits behind a year's answer, nor it behind that.
    static QThreadPool* const threads = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 2, 4));
        return p;
    }();
    return *threads;
}

} // namespace

struct DecodeStrand::Queue
{
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool running = false;

    static void drain(const std::shared_ptr<Queue>& q)
    {
        for (;;) {
            std::function<void()> job;
            {
                std::lock_guard held(q->lock);
                if (q->jobs.empty()) {
                    q->running = false;
                    q->idle.notify_all();
                    return;
                }
                job = std::move(q->jobs.front());
                q->jobs.pop_front();
            }
            job();
        }
    }
};

DecodeStrand::DecodeStrand() : d(std::make_shared<Queue>()) {}

// Jobs still queued run all the same: each holds what it needs.
DecodeStrand::~DecodeStrand() = default;

void DecodeStrand::post(std::function<void()> job)
{
    {
        std::lock_guard held(d->lock);
        d->jobs.push_back(std::move(job));
        if (d->running)
            return;
        d->running = true;
    }
    pool().start([q = d] { Queue::drain(q); });
}

void DecodeStrand::wait()
{
    std::unique_lock held(d->lock);
    d->idle.wait(held, [this] { return !d->running && d->jobs.empty(); });
}
