#include "localbackend/answer_cache.h"

std::optional<QByteArray> AnswerCache::find(const QByteArray& key, quint64 generation) const
{
    const std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return std::nullopt;
    const auto it = m_answers.constFind(key);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

void AnswerCache::store(const QByteArray& key, quint64 generation, const QByteArray& answer)
{
    const qsizetype size = key.size() + answer.size();
    if (size > largestBytes)
        return;
    const std::lock_guard lock(m_mutex);
    if (generation < m_generation)
        return;
    if (generation > m_generation) {
        m_answers.clear();
        m_order.clear();
        m_bytes = 0;
        m_generation = generation;
    }
    if (m_answers.contains(key))
        return;
    while (!m_order.empty() && m_bytes + size > budgetBytes) {
        const auto old = m_answers.constFind(m_order.front());
        m_bytes -= m_order.front().size() + old->size();
        m_answers.erase(old);
        m_order.pop_front();
    }
    m_answers.insert(key, answer);
    m_order.push_back(key);
    m_bytes += size;
}
