#include "localbackend/reply_sender.h"

#include "localbackend/answer_body.h"
#include "localbackend/answer_budget.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Job
{
    int fd = -1;
    QByteArray head;
    std::shared_ptr<const AnswerBody> body;
    std::function<void(bool)> done;
    // The room the answer was made in, let go with the job.
    std::shared_ptr<AnswerRoom> room;
    qsizetype span = -1; // of the body; before it, the head
    qsizetype offset = 0;
    qsizetype left = 0; // bytes still to write
    Clock::time_point started;
    Clock::time_point lastProgress;
    bool watched = false;
    bool released = false;

    AnswerBody::Span at(qsizetype i) const
    {
        return i < 0 ? AnswerBody::Span{head.constData(), head.size()} : body->spans[size_t(i)];
    }
    // Its body no longer counts in the budget.
    void release()
    {
        if (!std::exchange(released, true))
            AnswerBudget::release(*body);
    }
};

enum class Outcome { Sent, Blocked, Failed };

// One answer takes this much of a turn at most, so that the others of its lane
// move on beside it, however fast its client reads.
constexpr qsizetype turnBytes = 1024 * 1024;
// The oldest answer still far from its end takes this much: enough to fill its
// socket, so the answer that has waited longest is the next to be done.
constexpr qsizetype oldestTurnBytes = 4 * 1024 * 1024;
// Past the budget of unsent answers, one whose client has read nothing this long is given up.
constexpr auto overBudgetStall = std::chrono::milliseconds(1000);

// Spans gathered into one call: a shared answer has two for each document.
constexpr int gatheredSpans = 256;

// As much as the socket takes now, up to `most`, the spans gathered into few calls.
Outcome push(Job& job, qsizetype most)
{
    const auto spans = qsizetype(job.body->spans.size());
    qsizetype turn = 0;
    while (job.span < spans) {
        if (turn >= most)
            return Outcome::Blocked;
        iovec parts[gatheredSpans];
        int count = 0;
        qsizetype room = most - turn;
        for (qsizetype i = job.span; i < spans && count < gatheredSpans && room > 0; ++i) {
            const AnswerBody::Span span = job.at(i);
            const qsizetype skip = i == job.span ? job.offset : 0;
            const qsizetype take = qMin(span.size - skip, room);
            parts[count].iov_base = const_cast<char*>(span.data + skip);
            parts[count].iov_len = size_t(take);
            room -= take;
            ++count;
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = size_t(count);
        const ssize_t n = ::sendmsg(job.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Outcome::Blocked : Outcome::Failed;
        }
        job.lastProgress = Clock::now();
        turn += n;
        job.left -= n;
        qsizetype left = n;
        while (job.span < spans && left >= job.at(job.span).size - job.offset) {
            left -= job.at(job.span).size - job.offset;
            job.offset = 0;
            ++job.span;
        }
        job.offset += left;
    }
    // The body is let go as soon as it is out.
    job.release();
    return Outcome::Sent;
}

} // namespace

// One thread and the sockets it waits on.
class ReplySender::Lane
{
public:
    explicit Lane(int stallMs) : m_stall(std::chrono::milliseconds(stallMs))
    {
        m_poll = ::epoll_create1(EPOLL_CLOEXEC);
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = m_wake;
        ::epoll_ctl(m_poll, EPOLL_CTL_ADD, m_wake, &e);
        m_thread = std::thread([this] { run(); });
    }

    ~Lane()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        wake();
        m_thread.join();
        for (Job& job : m_incoming) {
            job.release();
            ::close(job.fd);
        }
        for (auto& [fd, job] : m_jobs) {
            job.release();
            ::close(fd);
        }
        ::close(m_wake);
        ::close(m_poll);
    }

    // What its answers have still to write, all together.
    qint64 left() const { return m_left.load(std::memory_order_relaxed); }

    void add(Job job)
    {
        m_left.fetch_add(job.left, std::memory_order_relaxed);
        {
            const std::lock_guard lock(m_mutex);
            m_incoming.push_back(std::move(job));
        }
        wake();
    }

private:
    void wake()
    {
        const quint64 one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    }

    void run()
    {
        epoll_event events[64];
        std::vector<Job*> turn;
        for (;;) {
            const int ready = ::epoll_wait(m_poll, events, 64, m_jobs.empty() ? -1 : 200);
            // The wake-ups so far are taken before the answers they announce: one
            // added after this read wakes the next wait, instead of being read
            // here unseen and left in the queue while the thread sleeps.
            quint64 count;
            [[maybe_unused]] const auto n = ::read(m_wake, &count, sizeof count);
            std::vector<Job> taken;
            {
                const std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
                taken.swap(m_incoming);
            }
            for (int i = 0; i < ready; ++i) {
                if (events[i].data.fd == m_wake)
                    continue;
                const auto it = m_jobs.find(events[i].data.fd);
                if (it != m_jobs.end())
                    turn.push_back(&it->second);
            }
            for (Job& job : taken) {
                job.started = job.lastProgress = Clock::now();
                const int fd = job.fd;
                turn.push_back(&m_jobs.emplace(fd, std::move(job)).first->second);
            }
            take(turn);
            turn.clear();
            const Clock::time_point now = Clock::now();
            const bool overBudget = AnswerBudget::pressed();
            for (auto it = m_jobs.begin(); it != m_jobs.end();) {
                Job& job = it->second;
                ++it;
                if (overBudget && now - job.lastProgress > overBudgetStall) {
                    qWarning().noquote()
                        << QStringLiteral("[localbackend] gave up an answer of %1 bytes: its client reads nothing and "
                                          "answers made or not yet sent hold more than %2 MB, or wait for room")
                               .arg(job.left)
                               .arg(AnswerBudget::unsentBound / (1024 * 1024));
                    finish(job, false);
                } else if (now - job.lastProgress > m_stall) {
                    qWarning().noquote()
                        << QStringLiteral("[localbackend] gave up an answer: the client read nothing for %1 ms")
                               .arg(std::chrono::duration_cast<std::chrono::milliseconds>(m_stall).count());
                    finish(job, false);
                }
            }
        }
    }

    // The answers that end within a turn go first: they hold no one up for long,
    // and a small one is not kept waiting behind a year. Then the others from the
    // oldest, which takes a longer turn: a year's answer finishes in the order
    // it was asked for instead of all of them crawling together, and each other
    // still moves on by a turn.
    void take(std::vector<Job*>& turn)
    {
        std::sort(turn.begin(), turn.end(), [](const Job* a, const Job* b) {
            const bool aEnds = a->left <= turnBytes;
            const bool bEnds = b->left <= turnBytes;
            if (aEnds != bEnds)
                return aEnds;
            return a->started < b->started;
        });
        bool oldest = true;
        for (Job* job : turn) {
            const bool ends = job->left <= turnBytes;
            advance(*job, ends || !oldest ? turnBytes : oldestTurnBytes);
            oldest = oldest && ends;
        }
    }

    void advance(Job& job, qsizetype most)
    {
        const qsizetype before = job.left;
        const Outcome outcome = push(job, most);
        m_left.fetch_sub(before - job.left, std::memory_order_relaxed);
        switch (outcome) {
        case Outcome::Sent:
            finish(job, true);
            return;
        case Outcome::Failed:
            finish(job, false);
            return;
        case Outcome::Blocked:
            if (!job.watched) {
                epoll_event e{};
                e.events = EPOLLOUT;
                e.data.fd = job.fd;
                job.watched = ::epoll_ctl(m_poll, EPOLL_CTL_ADD, job.fd, &e) == 0;
                if (!job.watched)
                    finish(job, false);
            }
            return;
        }
    }

    // The descriptor is closed before `done` is called: the connection may go at once.
    void finish(Job& job, bool sent)
    {
        const int fd = job.fd;
        std::function<void(bool)> done = std::move(job.done);
        if (job.watched)
            ::epoll_ctl(m_poll, EPOLL_CTL_DEL, fd, nullptr);
        m_left.fetch_sub(job.left, std::memory_order_relaxed);
        job.release();
        if (job.room && !sent)
            job.room->abandon();
        ::close(fd);
        m_jobs.erase(fd);
        done(sent);
    }

    Clock::duration m_stall;
    int m_poll = -1;
    int m_wake = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    bool m_stop = false;
    std::vector<Job> m_incoming;
    std::atomic<qint64> m_left{0};
    // Touched by the lane's thread only.
    std::unordered_map<int, Job> m_jobs;
};

ReplySender::ReplySender(int threads, int stallMs)
{
    for (int i = 0; i < qMax(1, threads); ++i)
        m_lanes.push_back(std::make_unique<Lane>(stallMs));
}

ReplySender::~ReplySender() = default;

void ReplySender::send(int fd, QByteArray head, std::shared_ptr<const AnswerBody> body, std::function<void(bool)> done,
                       std::shared_ptr<AnswerRoom> room)
{
    Job job;
    job.fd = fd;
    job.left = head.size() + body->size;
    job.head = std::move(head);
    job.body = std::move(body);
    job.room = std::move(room);
    AnswerBudget::hold(*job.body);
    job.done = std::move(done);
    // To the lane with the least still to write: no lane's answers crawl while another's run free.
    const size_t first = m_next.fetch_add(1, std::memory_order_relaxed);
    Lane* lane = nullptr;
    for (size_t i = 0; i < m_lanes.size(); ++i) {
        Lane* candidate = m_lanes[(first + i) % m_lanes.size()].get();
        if (!lane || candidate->left() < lane->left())
            lane = candidate;
    }
    lane->add(std::move(job));
}
