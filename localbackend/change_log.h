#pragma once

#include <QByteArray>
#include <QList>

#include <deque>
#include <mutex>
#include <optional>

// The paths of the documents written lately, each with the store's write
// generation at its write, so that an answer made at some generation can be
// brought up to date by reading again only what was written since. Bounded: past
// its room, or after a write whose paths it does not name (a whole tree gone),
// it can no longer tell what changed before that write.
class ChangeLog
{
public:
    static constexpr qsizetype room = 4096;

    // A write of `path` at `generation`, recorded before its transaction commits.
    void record(quint64 generation, const QByteArray& path);
    // A write at `generation` whose documents are not named.
    void recordUnnamed(quint64 generation);
    // The paths written at a generation later than `generation`, repeats
    // included; nothing when the log no longer reaches back so far.
    std::optional<QList<QByteArray>> since(quint64 generation) const;

private:
    struct Change
    {
        quint64 generation = 0;
        QByteArray path;
    };
    mutable std::mutex m_mutex;
    std::deque<Change> m_changes;
    quint64 m_forgotten = 0; // what changed up to this generation is no longer told
};
