#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Identical reads asked for in the same turn of the event loop share one
// request: the cards and lists of one page that load the same data start
// together and load it once. A read asked for in a later turn asks afresh,
// so a retry never waits on a request it gave up on, and no answer is kept
// after it came. A write that touches what a read reads takes that read out
// of the sharing at once, so a read that starts after the write asks afresh.
// UI thread only.
namespace RestLoads {

// Takes out of the sharing every read that a write of `written` touches (all of them when empty).
void forget(const QStringList& written);

namespace detail {

struct EntryBase
{
    QString reads; // the collection or document path the read reads
    virtual ~EntryBase() = default;
};

template <typename T> struct Entry : EntryBase
{
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
};

QHash<QString, std::shared_ptr<EntryBase>>& table();
// Out of the table, if `entry` is still the one under `key`.
void drop(const QString& key, const EntryBase* entry);
// drop() at the next turn of the event loop.
void closeAtNextTurn(const QString& key, const EntryBase* entry);

template <typename T> struct Awaiter
{
    std::shared_ptr<Entry<T>> entry;
    bool await_ready() const noexcept { return entry->done; }
    void await_suspend(std::coroutine_handle<> waiter) { entry->waiters.push_back(waiter); }
    T await_resume() const
    {
        if (entry->error)
            std::rethrow_exception(entry->error);
        return *entry->value;
    }
};

template <typename T> QCoro::Task<> drive(QString key, std::shared_ptr<Entry<T>> entry, QCoro::Task<T> load)
{
    try {
        entry->value.emplace(co_await std::move(load));
    } catch (...) {
        entry->error = std::current_exception();
    }
    entry->done = true;
    drop(key, entry.get());
    // A waiter may start the same read again as it resumes: it finds the table without this one.
    const std::vector<std::coroutine_handle<>> waiters = std::move(entry->waiters);
    for (std::coroutine_handle<> w : waiters)
        w.resume();
}

} // namespace detail

// The answer of `start()`, shared with every identical read (same `key`) in
// flight. `reads` is the path the read reads, for forget().
template <typename T> QCoro::Task<T> shared(QString key, QString reads, std::function<QCoro::Task<T>()> start)
{
    auto& table = detail::table();
    std::shared_ptr<detail::Entry<T>> entry;
    if (const auto it = table.constFind(key); it != table.constEnd()) {
        entry = std::static_pointer_cast<detail::Entry<T>>(*it);
    } else {
        // Made before the entry goes in, so a start that throws leaves no read that never ends.
        QCoro::Task<T> load = start();
        entry = std::make_shared<detail::Entry<T>>();
        entry->reads = std::move(reads);
        table.insert(key, entry);
        detail::closeAtNextTurn(key, entry.get());
        detail::drive<T>(key, entry, std::move(load));
    }
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    detail::Awaiter<T> answer{std::move(entry)};
    co_return co_await answer;
}

} // namespace RestLoads
