#pragma once

#include <QByteArray>

#include <functional>
#include <mutex>
#include <vector>

struct AnswerBody;

// The memory of the answers being made and of those made and not yet sent,
// each buffer counted once however many clients wait for it. The answer cache
// keeps less when they hold much; past unsentBound, or while an answer waits
// for room, the answers whose clients read nothing are given up, and an answer
// being made waits for room, a while at most, before it is refused.
namespace AnswerBudget {

constexpr qsizetype unsentBound = 64 * 1024 * 1024;

// `answer` waits for a client from now until the matching release.
void hold(const QByteArray& answer);
void release(const QByteArray& answer);
// Each of the body's buffers, once however many answers share it.
void hold(const AnswerBody& body);
void release(const AnswerBody& body);
// What the answers being made and those not yet sent hold together.
qsizetype unsentBytes();
// The same, less the buffers of `bodies` (each once): what those hold is counted where they are kept.
qsizetype unsentBytesBeside(const std::vector<const AnswerBody*>& bodies);
// Over the bound, or an answer being made waits for room.
bool pressed();

} // namespace AnswerBudget

// The room one answer takes in the budget, from its first bytes until its last
// owner lets it go: while it is made it grows with the answer's buffer; once
// made it stays counted until it is sent, given up or dropped.
class AnswerRoom
{
public:
    AnswerRoom();
    ~AnswerRoom();
    AnswerRoom(const AnswerRoom&) = delete;
    AnswerRoom& operator=(const AnswerRoom&) = delete;

    // Holds `bytes` from now. The first megabyte never waits; past it, while
    // the budget is full, this waits for room and throws a 503 ApiError when
    // none comes in time (soon, when several answers wait already).
    void growTo(qsizetype bytes);
    // The same, `more` bytes past what it holds; safe from the threads that
    // make the parts of one answer side by side.
    void growBy(qsizetype more);
    // The answer is whole: from now it counts as its buffers' bytes, each once
    // however many clients are sent it and whichever other answers share it.
    void made(const AnswerBody& answer);
    void made(const QByteArray& answer);
    qsizetype bytes() const { return m_bytes; }

    // Called once when its client has gone or was given up.
    void setOnAbandoned(std::function<void()> onAbandoned) { m_onAbandoned = std::move(onAbandoned); }
    void abandon();

private:
    void grow(std::unique_lock<std::mutex>& lock, qsizetype more);

    quint64 m_order;
    qsizetype m_bytes = 0;
    bool m_made = false;
    std::vector<const char*> m_held;
    std::function<void()> m_onAbandoned;
};
