/*
 * Keeps the latest writes in a deque under a mutex, with the highest generation it can no longer
 * account for in m_forgotten.
 */
#include "localbackend/change_log.h"

void ChangeLog::record(quint64 generation, const QByteArray& path)
{
    const std::lock_guard lock(m_mutex);
    if (qsizetype(m_changes.size()) == room) {
        // The maximum keeps the mark from moving back when changes were recorded out of order.
        m_forgotten = qMax(m_forgotten, m_changes.front().generation);
        m_changes.pop_front();
    }
    m_changes.push_back(Change{generation, path});
}

void ChangeLog::recordUnnamed(quint64 generation)
{
    const std::lock_guard lock(m_mutex);
    m_changes.clear();
    m_forgotten = qMax(m_forgotten, generation);
}

std::optional<QList<QByteArray>> ChangeLog::since(quint64 generation) const
{
    const std::lock_guard lock(m_mutex);
    // Equal still serves: with 7 forgotten, since(7) needs only 8 and later, but since(6) gives
    // nothing.
    if (m_forgotten > generation)
        return std::nullopt;
    QList<QByteArray> paths;
    // Writes on several threads may record a little out of order: every change is looked at.
    for (const Change& change : m_changes) {
        if (change.generation > generation)
            paths.append(change.path);
    }
    return paths;
}
