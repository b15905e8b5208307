#pragma once

#include <QHash>

#include <deque>
#include <utility>
#include <vector>

// Jobs queued per key and taken in turns: the oldest job of the next key, which
// then goes to the back of the round if it has more. A key that had nothing
// queued goes before those that have kept the queue busy, so one that asks now
// and then is not made to wait behind a round of floods.
template <typename Key, typename Job> class TakingTurns
{
public:
    void push(const Key& key, Job job)
    {
        std::deque<Job>& queue = m_queued[key];
        if (queue.empty())
            m_new.push_back(key);
        queue.push_back(std::move(job));
    }

    bool empty() const { return m_new.empty() && m_turns.empty(); }

    // Not empty() first.
    std::pair<Key, Job> take()
    {
        std::deque<Key>& from = m_new.empty() ? m_turns : m_new;
        Key key = from.front();
        from.pop_front();
        const auto queue = m_queued.find(key);
        Job job = std::move(queue->front());
        queue->pop_front();
        if (queue->empty())
            m_queued.erase(queue);
        else
            m_turns.push_back(key);
        return {std::move(key), std::move(job)};
    }

    // Drops every job queued; gives how many each key had.
    std::vector<std::pair<Key, int>> clear()
    {
        std::vector<std::pair<Key, int>> dropped;
        for (auto it = m_queued.cbegin(); it != m_queued.cend(); ++it)
            dropped.emplace_back(it.key(), int(it.value().size()));
        m_queued.clear();
        m_new.clear();
        m_turns.clear();
        return dropped;
    }

private:
    QHash<Key, std::deque<Job>> m_queued;
    std::deque<Key> m_new;   // keys that had nothing queued, in the order they came
    std::deque<Key> m_turns; // the others, in the order of their turns
};
