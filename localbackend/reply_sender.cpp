#include "localbackend/reply_sender.h"

#include <QDebug>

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
    QList<QByteArray> pieces;
    std::function<void(bool)> done;
    qsizetype piece = 0;
    qsizetype offset = 0;
    Clock::time_point lastProgress;
    bool watched = false;
};

enum class Outcome { Sent, Blocked, Failed };

// One answer takes this much of a turn at most, so that the others of its lane
// move on beside it, however fast its client reads.
constexpr qsizetype turnBytes = 1024 * 1024;

// As much as the socket takes now, up to a turn, the pieces gathered into one call.
Outcome push(Job& job)
{
    qsizetype turn = 0;
    while (job.piece < job.pieces.size()) {
        if (turn >= turnBytes)
            return Outcome::Blocked;
        iovec parts[8];
        int count = 0;
        for (qsizetype i = job.piece; i < job.pieces.size() && count < 8; ++i) {
            const qsizetype skip = i == job.piece ? job.offset : 0;
            parts[count].iov_base = const_cast<char*>(job.pieces[i].constData() + skip);
            parts[count].iov_len = size_t(qMin(job.pieces[i].size() - skip, turnBytes - turn));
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
        qsizetype left = n;
        while (job.piece < job.pieces.size() && left >= job.pieces[job.piece].size() - job.offset) {
            left -= job.pieces[job.piece].size() - job.offset;
            job.offset = 0;
            // Each piece is let go as soon as it is out.
            job.pieces[job.piece] = QByteArray();
            ++job.piece;
        }
        job.offset += left;
    }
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
        for (Job& job : m_incoming)
            ::close(job.fd);
        for (auto& [fd, job] : m_jobs)
            ::close(fd);
        ::close(m_wake);
        ::close(m_poll);
    }

    void add(Job job)
    {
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
        for (;;) {
            const int ready = ::epoll_wait(m_poll, events, 64, m_jobs.empty() ? -1 : 1000);
            std::vector<Job> taken;
            {
                const std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
                taken.swap(m_incoming);
            }
            for (int i = 0; i < ready; ++i) {
                if (events[i].data.fd == m_wake) {
                    quint64 count;
                    [[maybe_unused]] const auto n = ::read(m_wake, &count, sizeof count);
                    continue;
                }
                const auto it = m_jobs.find(events[i].data.fd);
                if (it != m_jobs.end())
                    advance(it->second);
            }
            for (Job& job : taken) {
                job.lastProgress = Clock::now();
                const int fd = job.fd;
                advance(m_jobs.emplace(fd, std::move(job)).first->second);
            }
            const Clock::time_point now = Clock::now();
            for (auto it = m_jobs.begin(); it != m_jobs.end();) {
                Job& job = it->second;
                ++it;
                if (now - job.lastProgress > m_stall) {
                    qWarning().noquote() << QStringLiteral("[localbackend] gave up an answer: the client read nothing for %1 ms")
                                                .arg(std::chrono::duration_cast<std::chrono::milliseconds>(m_stall).count());
                    finish(job, false);
                }
            }
        }
    }

    void advance(Job& job)
    {
        switch (push(job)) {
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
    // Touched by the lane's thread only.
    std::unordered_map<int, Job> m_jobs;
};

ReplySender::ReplySender(int threads, int stallMs)
{
    for (int i = 0; i < qMax(1, threads); ++i)
        m_lanes.push_back(std::make_unique<Lane>(stallMs));
}

ReplySender::~ReplySender() = default;

void ReplySender::send(int fd, QList<QByteArray> pieces, std::function<void(bool)> done)
{
    Job job;
    job.fd = fd;
    job.pieces = std::move(pieces);
    job.done = std::move(done);
    m_lanes[m_next.fetch_add(1, std::memory_order_relaxed) % m_lanes.size()]->add(std::move(job));
}
