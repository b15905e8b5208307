#include "localbackend/answer_budget.h"

#include "localbackend/api_error.h"

#include <QDebug>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <unordered_map>

namespace {

// Small answers are not worth the count.
constexpr qsizetype countedAnswerBytes = 64 * 1024;
// What an answer being made takes before it may have to wait: small answers never do.
constexpr qsizetype freeRoomBytes = 1024 * 1024;
// Answers waiting for room at once, each holding a reading thread: the others
// are refused at once, so the readers stay free for everyone else.
constexpr int maxWaiting = 4;
// Longer than the sender takes to give up an answer nobody reads.
constexpr auto roomWait = std::chrono::seconds(5);

struct HeldAnswer
{
    int clients = 0;
    qsizetype size = 0;
};

struct Tally
{
    std::mutex mutex;
    std::condition_variable freed;
    std::unordered_map<const char*, HeldAnswer> held;
    qsizetype heldBytes = 0;
    qsizetype buildingBytes = 0;
    qsizetype madeBytes = 0;
    // The answers being made, oldest first.
    std::set<quint64> building;
    quint64 nextOrder = 0;
    int waiting = 0;

    qsizetype total() const { return heldBytes + buildingBytes + madeBytes; }
};

Tally& tally()
{
    static Tally t;
    return t;
}

} // namespace

void AnswerBudget::hold(const QByteArray& answer)
{
    if (answer.size() < countedAnswerBytes)
        return;
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    HeldAnswer& h = t.held[answer.constData()];
    if (h.clients++ == 0) {
        h.size = answer.size();
        t.heldBytes += h.size;
    }
}

void AnswerBudget::release(const QByteArray& answer)
{
    if (answer.size() < countedAnswerBytes)
        return;
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        const auto it = t.held.find(answer.constData());
        if (it == t.held.end())
            return;
        if (--it->second.clients != 0)
            return;
        t.heldBytes -= it->second.size;
        t.held.erase(it);
    }
    t.freed.notify_all();
}

qsizetype AnswerBudget::unsentBytes()
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    return t.total();
}

bool AnswerBudget::pressed()
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    return t.waiting > 0 || t.total() > unsentBound;
}

AnswerRoom::AnswerRoom()
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    m_order = t.nextOrder++;
    t.building.insert(m_order);
}

AnswerRoom::~AnswerRoom()
{
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        (m_made ? t.madeBytes : t.buildingBytes) -= m_bytes;
        t.building.erase(m_order);
    }
    t.freed.notify_all();
}

void AnswerRoom::growTo(qsizetype bytes)
{
    const qsizetype more = bytes - m_bytes;
    if (more <= 0 || m_made)
        return;
    Tally& t = tally();
    std::unique_lock lock(t.mutex);
    // With nothing made waiting to be sent, the oldest answer being made goes on
    // past the bound: one answer larger than the bound is still made, alone.
    const auto fits = [&] {
        return t.total() + more <= AnswerBudget::unsentBound
               || (t.heldBytes + t.madeBytes == 0 && *t.building.begin() == m_order);
    };
    if (bytes > freeRoomBytes && !fits()) {
        const auto refuse = [&](const char* why) {
            qWarning().noquote() << QStringLiteral("[localbackend] refused an answer of %1 bytes so far: %2; answers "
                                                   "being made or not yet sent hold %3 MB")
                                        .arg(m_bytes)
                                        .arg(QLatin1StringView(why))
                                        .arg(t.total() / (1024 * 1024));
            return ApiError(503, QStringLiteral("UNAVAILABLE"),
                            QStringLiteral("Il backend locale ha troppe risposte non ancora lette dai client: riprova "
                                           "tra poco."));
        };
        if (t.waiting >= maxWaiting)
            throw refuse("too many answers wait for room");
        ++t.waiting;
        const bool room = t.freed.wait_for(lock, roomWait, fits);
        --t.waiting;
        if (!room)
            throw refuse("no room came in time");
    }
    m_bytes = bytes;
    t.buildingBytes += more;
}

void AnswerRoom::made(qsizetype bytes)
{
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        if (m_made)
            return;
        t.buildingBytes -= m_bytes;
        t.madeBytes += bytes;
        m_bytes = bytes;
        m_made = true;
        t.building.erase(m_order);
    }
    t.freed.notify_all();
}

void AnswerRoom::abandon()
{
    if (std::function<void()> onAbandoned = std::exchange(m_onAbandoned, {}))
        onAbandoned();
}
