#pragma once

#include <QByteArray>
#include <QHash>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

// Answers to queries kept while nothing is written: each answer is tagged with
// the store's write generation its read began at, and is given again only to a
// read that begins at the same generation with no write under way. A write moves
// the generation, so every answer from before it is dropped. Bounded in bytes
// together with the answers still waiting for their clients, the least recently
// given going first.
class AnswerCache
{
public:
    // Room for the year's invoices of a large company (about 140 MB at 50,000)
    // beside the smaller lists: an answer not kept is encoded again at every read.
    static constexpr qsizetype budgetBytes = 192 * 1024 * 1024;
    static constexpr qsizetype largestBytes = 160 * 1024 * 1024;

    // The answer to `key` for a read that began at `generation` with no write
    // under way: the one kept, or the one another read of the same generation is
    // making now, waited for, else the one `make` gives here, then kept. The body
    // is shared, never copied. A read older than the newest generation seen makes
    // its own and keeps nothing.
    QByteArray answer(const QByteArray& key, quint64 generation, const std::function<QByteArray()>& make);
    // Drops the answer kept for `key` if it is still the one whose bytes are at
    // `data`: its client has gone or was given up, and nothing says another will ask.
    void forget(const QByteArray& key, const char* data);

private:
    // One answer being made, and those waiting for it.
    struct Making
    {
        bool done = false;
        std::optional<QByteArray> answer; // none when its making failed
    };
    struct Kept
    {
        QByteArray answer;
        std::list<QByteArray>::iterator use;
    };

    void moveTo(quint64 generation);
    void finish(const QByteArray& key, quint64 generation, const std::shared_ptr<Making>& making,
                const std::optional<QByteArray>& answer);
    void keep(const QByteArray& key, const QByteArray& answer);

    std::mutex m_mutex;
    std::condition_variable m_made;
    quint64 m_generation = 0;
    QHash<QByteArray, Kept> m_answers;
    std::list<QByteArray> m_uses; // least recently given first
    QHash<QByteArray, std::shared_ptr<Making>> m_making;
    qsizetype m_bytes = 0;
};
