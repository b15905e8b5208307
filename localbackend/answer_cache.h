#pragma once

#include <QByteArray>
#include <QHash>

#include <deque>
#include <mutex>
#include <optional>

// Answers to queries kept while nothing is written: each answer is tagged with
// the store's write generation its read began at, and is given again only to a
// read that begins at the same generation with no write under way. A write moves
// the generation, so every answer from before it is dropped. Bounded in bytes.
class AnswerCache
{
public:
    static constexpr qsizetype budgetBytes = 96 * 1024 * 1024;
    static constexpr qsizetype largestBytes = 48 * 1024 * 1024;

    std::optional<QByteArray> find(const QByteArray& key, quint64 generation) const;
    void store(const QByteArray& key, quint64 generation, const QByteArray& answer);

private:
    mutable std::mutex m_mutex;
    quint64 m_generation = 0;
    QHash<QByteArray, QByteArray> m_answers;
    std::deque<QByteArray> m_order; // oldest first
    qsizetype m_bytes = 0;
};
