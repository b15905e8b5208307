#pragma once

#include "localbackend/answer_body.h"

#include <QByteArray>
#include <QHash>

#include <vector>

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

// The documents of an answer in its order: each one's path and where its JSON
// object lies in the answer's buffers.
struct AnswerEntries
{
    struct Entry
    {
        QByteArray path;
        int buffer = 0; // of the answer's body
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    std::vector<Entry> entries;
    qsizetype bytes = 0; // what the list itself takes
};

// Answers to queries kept while nothing is written: each answer is tagged with
// the store's write generation its read began at, and is given again only to a
// read that begins at the same generation with no write under way. A write moves
// the generation: an answer from before it is given no more, but one that lists
// its documents stays as the base the next answer to the same query is made from.
// Bounded in bytes together with the answers still waiting for their clients,
// the least recently given going first.
class AnswerCache
{
public:
    struct Answer
    {
        std::shared_ptr<const AnswerBody> body;
        std::shared_ptr<const AnswerEntries> entries{}; // none when it cannot serve as a base
    };
    // Makes an answer, given the one kept from before the latest writes and the
    // generation it was made at, when there is one.
    using Make = std::function<Answer(const Answer* base, quint64 baseGeneration)>;

    // Room for the year of a large company (at 50,000 invoices about 145 MB of
    // issued invoices and 70 MB of the register) beside the smaller lists: an
    // answer not kept is encoded again at every read, and two that do not fit
    // together push each other out at every write.
    static constexpr qsizetype budgetBytes = 320 * 1024 * 1024;
    static constexpr qsizetype largestBytes = 160 * 1024 * 1024;

    // The answer to `key` for a read that began at `generation` with no write
    // under way: the one kept, or the one another read of the same generation is
    // making now, waited for, else the one `make` gives here, then kept. The body
    // is shared, never copied. A read older than the newest generation seen makes
    // its own and keeps nothing.
    std::shared_ptr<const AnswerBody> answer(const QByteArray& key, quint64 generation, const Make& make);
    // The answer kept for `key` as made by a read that began at `generation`, if
    // there is one; nothing is made, kept or moved.
    std::shared_ptr<const AnswerBody> keptAt(const QByteArray& key, quint64 generation);
    // Drops the answer kept for `key` if it is still `body`: its client has gone
    // or was given up, and nothing says another will ask.
    void forget(const QByteArray& key, const AnswerBody* body);

private:
    // One answer being made, and those waiting for it.
    struct Making
    {
        bool done = false;
        std::shared_ptr<const AnswerBody> answer; // none when its making failed
    };
    struct Kept
    {
        Answer answer;
        quint64 generation = 0; // older than the cache's: a base only
        std::list<QByteArray>::iterator use;
    };

    void moveTo(quint64 generation);
    void finish(const QByteArray& key, quint64 generation, const std::shared_ptr<Making>& making,
                const std::optional<Answer>& answer);
    void keep(const QByteArray& key, quint64 generation, const Answer& answer);
    QHash<QByteArray, Kept>::iterator drop(QHash<QByteArray, Kept>::iterator kept);
    static qsizetype sizeOf(const QByteArray& key, const Answer& answer);

    std::mutex m_mutex;
    std::condition_variable m_made;
    quint64 m_generation = 0;
    QHash<QByteArray, Kept> m_answers;
    std::list<QByteArray> m_uses; // least recently given first
    QHash<QByteArray, std::shared_ptr<Making>> m_making;
    qsizetype m_bytes = 0;
};
