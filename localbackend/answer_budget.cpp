#include "localbackend/answer_budget.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace {

// Small answers are not worth the count.
constexpr qsizetype countedAnswerBytes = 64 * 1024;

struct HeldAnswer
{
    int clients = 0;
    qsizetype size = 0;
};

std::mutex& answerTallyMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<const char*, HeldAnswer>& answerTally()
{
    static std::unordered_map<const char*, HeldAnswer> t;
    return t;
}

std::atomic<qsizetype> unsentTotal{0};

} // namespace

void AnswerBudget::hold(const QByteArray& answer)
{
    if (answer.size() < countedAnswerBytes)
        return;
    const std::lock_guard lock(answerTallyMutex());
    HeldAnswer& h = answerTally()[answer.constData()];
    if (h.clients++ == 0) {
        h.size = answer.size();
        unsentTotal += h.size;
    }
}

void AnswerBudget::release(const QByteArray& answer)
{
    if (answer.size() < countedAnswerBytes)
        return;
    const std::lock_guard lock(answerTallyMutex());
    const auto it = answerTally().find(answer.constData());
    if (it == answerTally().end())
        return;
    if (--it->second.clients == 0) {
        unsentTotal -= it->second.size;
        answerTally().erase(it);
    }
}

qsizetype AnswerBudget::unsentBytes()
{
    return unsentTotal.load(std::memory_order_relaxed);
}
