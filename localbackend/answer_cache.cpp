#include "localbackend/answer_cache.h"

#include "localbackend/answer_budget.h"

QByteArray AnswerCache::answer(const QByteArray& key, quint64 generation, const std::function<QByteArray()>& make)
{
    std::shared_ptr<Making> mine;
    {
        std::unique_lock lock(m_mutex);
        moveTo(generation);
        while (generation == m_generation) {
            if (const auto kept = m_answers.find(key); kept != m_answers.end()) {
                m_uses.splice(m_uses.end(), m_uses, kept->use);
                return kept->answer;
            }
            const std::shared_ptr<Making> other = m_making.value(key);
            if (!other) {
                mine = std::make_shared<Making>();
                m_making.insert(key, mine);
                break;
            }
            // Clients opening the same screen at once ask the same: one read
            // makes the answer, the others take it, so a year is encoded once.
            m_made.wait(lock, [&] { return other->done; });
            if (other->answer)
                return *other->answer;
            // Its making failed: this read looks again and makes it itself.
        }
    }
    if (!mine)
        return make();
    QByteArray made;
    try {
        made = make();
    } catch (...) {
        finish(key, generation, mine, std::nullopt);
        throw;
    }
    finish(key, generation, mine, made);
    return made;
}

void AnswerCache::moveTo(quint64 generation)
{
    if (generation <= m_generation)
        return;
    // The answers being made for the old generation still reach those waiting for them.
    m_answers.clear();
    m_uses.clear();
    m_making.clear();
    m_bytes = 0;
    m_generation = generation;
}

void AnswerCache::finish(const QByteArray& key, quint64 generation, const std::shared_ptr<Making>& making,
                         const std::optional<QByteArray>& answer)
{
    {
        const std::lock_guard lock(m_mutex);
        making->done = true;
        making->answer = answer;
        if (m_making.value(key) == making)
            m_making.remove(key);
        if (answer && generation == m_generation)
            keep(key, *answer);
    }
    m_made.notify_all();
}

void AnswerCache::forget(const QByteArray& key, const char* data)
{
    const std::lock_guard lock(m_mutex);
    const auto kept = m_answers.find(key);
    if (kept == m_answers.end() || kept->answer.constData() != data)
        return;
    m_bytes -= key.size() + kept->answer.size();
    m_uses.erase(kept->use);
    m_answers.erase(kept);
}

void AnswerCache::keep(const QByteArray& key, const QByteArray& answer)
{
    const qsizetype size = key.size() + answer.size();
    if (size > largestBytes || m_answers.contains(key))
        return;
    // The answers being made and those still waiting for their clients share the budget.
    const qsizetype unsent = AnswerBudget::unsentBytes();
    while (!m_uses.empty() && m_bytes + size + unsent > budgetBytes) {
        const auto old = m_answers.constFind(m_uses.front());
        m_bytes -= m_uses.front().size() + old->answer.size();
        m_answers.erase(old);
        m_uses.pop_front();
    }
    m_uses.push_back(key);
    m_answers.insert(key, Kept{answer, std::prev(m_uses.end())});
    m_bytes += size;
}
