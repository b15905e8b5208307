#include "localbackend/answer_budget.h"

#include "localbackend/answer_body.h"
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
// Answers that may wait long for room at once, each holding a reading thread.
// Longer than the sender takes to give up an answer nobody reads.
constexpr int maxLongWaits = 4;
constexpr auto longWait = std::chrono::seconds(5);
// The others wait only as long as answers being read take to go out: the
// readers stay free for everyone else while clients read nothing.
constexpr auto shortWait = std::chrono::milliseconds(300);
constexpr quint64 noRoom = ~quint64(0);
// What answers may hold before the next one being made waits: below the bound
// past which unread ones are given up, so that one answer past it still leaves
// the whole under it.
constexpr qsizetype roomBound = AnswerBudget::unsentBound * 3 / 4;

struct HeldAnswer
{
    int clients = 0;
    qsizetype size = 0;
};

struct Tally
{
    std::mutex mutex;
    std::condition_variable freed;
    // The answers made, by their bytes: a room and the clients sent the same one count it once.
    std::unordered_map<const char*, HeldAnswer> held;
    qsizetype heldBytes = 0;
    qsizetype buildingBytes = 0;
    // The answers being made, oldest first.
    std::set<quint64> building;
    quint64 nextOrder = 0;
    // The one answer given room past the bound, until it goes.
    quint64 pastBound = noRoom;
    int waiting = 0;

    qsizetype total() const { return heldBytes + buildingBytes; }

    // With the mutex held.
    void hold(const QByteArray& answer)
    {
        HeldAnswer& h = held[answer.constData()];
        if (h.clients++ == 0) {
            h.size = answer.size();
            heldBytes += h.size;
        }
    }
    void release(const char* data)
    {
        const auto it = held.find(data);
        if (it == held.end() || --it->second.clients != 0)
            return;
        heldBytes -= it->second.size;
        held.erase(it);
    }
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
    t.hold(answer);
}

void AnswerBudget::release(const QByteArray& answer)
{
    if (answer.size() < countedAnswerBytes)
        return;
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        t.release(answer.constData());
    }
    t.freed.notify_all();
}

void AnswerBudget::hold(const AnswerBody& body)
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    for (const QByteArray& buffer : body.buffers) {
        if (buffer.size() >= countedAnswerBytes)
            t.hold(buffer);
    }
}

void AnswerBudget::release(const AnswerBody& body)
{
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        for (const QByteArray& buffer : body.buffers) {
            if (buffer.size() >= countedAnswerBytes)
                t.release(buffer.constData());
        }
    }
    t.freed.notify_all();
}

qsizetype AnswerBudget::unsentBytes()
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    return t.total();
}

qsizetype AnswerBudget::unsentBytesBeside(const std::vector<const AnswerBody*>& bodies)
{
    Tally& t = tally();
    const std::lock_guard lock(t.mutex);
    qsizetype total = t.total();
    // An answer made from the one before shares its buffers: each is taken off once.
    std::set<const char*> seen;
    for (const AnswerBody* body : bodies) {
        for (const QByteArray& buffer : body->buffers) {
            if (buffer.size() < countedAnswerBytes || !seen.insert(buffer.constData()).second)
                continue;
            if (const auto it = t.held.find(buffer.constData()); it != t.held.end())
                total -= it->second.size;
        }
    }
    return total;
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
        if (!m_made)
            t.buildingBytes -= m_bytes;
        for (const char* data : m_held)
            t.release(data);
        t.building.erase(m_order);
        if (t.pastBound == m_order)
            t.pastBound = noRoom;
    }
    t.freed.notify_all();
}

void AnswerRoom::growTo(qsizetype bytes)
{
    std::unique_lock lock(tally().mutex);
    grow(lock, bytes - m_bytes);
}

void AnswerRoom::growBy(qsizetype more)
{
    std::unique_lock lock(tally().mutex);
    grow(lock, more);
}

void AnswerRoom::grow(std::unique_lock<std::mutex>& lock, qsizetype more)
{
    if (more <= 0 || m_made)
        return;
    Tally& t = tally();
    // The oldest answer being made may go on past the bound, one at a time: an
    // answer larger than the bound is still made, and all the others wait for it.
    const auto fits = [&] {
        return t.total() + more <= roomBound ||
               (*t.building.begin() == m_order && (t.pastBound == noRoom || t.pastBound == m_order));
    };
    const bool mayWait = m_bytes + more > freeRoomBytes;
    if (mayWait && !fits()) {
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
        const bool longWaitLeft = t.waiting < maxLongWaits;
        ++t.waiting;
        const bool room = longWaitLeft ? t.freed.wait_for(lock, longWait, fits)
                                       : t.freed.wait_for(lock, shortWait, fits);
        --t.waiting;
        if (!room)
            throw refuse("no room came in time");
    }
    // Only the oldest's own way past the bound takes the turn: a first megabyte
    // taken while the budget is full must not hold it, or the oldest would wait
    // for an answer that waits for the oldest.
    if (mayWait && t.total() + more > roomBound)
        t.pastBound = m_order;
    m_bytes += more;
    t.buildingBytes += more;
}

void AnswerRoom::made(const AnswerBody& answer)
{
    Tally& t = tally();
    {
        const std::lock_guard lock(t.mutex);
        if (m_made)
            return;
        t.buildingBytes -= m_bytes;
        m_made = true;
        m_bytes = answer.size;
        for (const QByteArray& buffer : answer.buffers) {
            if (buffer.size() >= countedAnswerBytes) {
                m_held.push_back(buffer.constData());
                t.hold(buffer);
            }
        }
        t.building.erase(m_order);
    }
    t.freed.notify_all();
}

void AnswerRoom::made(const QByteArray& answer)
{
    made(*AnswerBody::of(answer));
}

void AnswerRoom::abandon()
{
    if (std::function<void()> onAbandoned = std::exchange(m_onAbandoned, {}))
        onAbandoned();
}
