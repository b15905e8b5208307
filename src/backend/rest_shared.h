#pragma once

#include "backend/rest_loads.h"

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The result of one loader shared by every live list that asks for it by the
// same key: the screens and cards that show one year's invoices load and hold
// it once. It is kept while anyone subscribes and dropped by the first write
// that touches what it reads; a load that started before such a write is
// served to no one who asked after it. UI thread only.
namespace RestShared {

// Drops every held result that a write of `written` touches (all of them when empty).
void forget(const QStringList& written);

namespace detail {

struct HubBase
{
    QString uid;       // whose data the result is
    QStringList reads; // what the loader reads (see RestBackend::touches)
    // One more for every write that touches `reads`.
    quint64 generation = 0;
    virtual void drop() = 0;
    virtual ~HubBase() = default;
};

template <typename T> struct Hub : HubBase
{
    std::function<QCoro::Task<T>()> loader;
    std::optional<T> held;
    std::shared_ptr<RestLoads::detail::Entry<T>> flight;
    quint64 flightGeneration = 0;
    void drop() override { held.reset(); }
};

QHash<QString, std::weak_ptr<HubBase>>& table();
// The signed-in user's id, empty when none.
QString currentUid();

template <typename T>
QCoro::Task<> drive(std::weak_ptr<Hub<T>> hub, std::shared_ptr<RestLoads::detail::Entry<T>> entry, quint64 generation,
                    std::function<QCoro::Task<T>()> loader)
{
    try {
        entry->value.emplace(co_await loader());
    } catch (...) {
        entry->error = std::current_exception();
    }
    entry->done = true;
    if (const std::shared_ptr<Hub<T>> h = hub.lock()) {
        if (h->flight == entry)
            h->flight.reset();
        // Kept only when no write came while it loaded, and only for the user it was loaded for.
        if (!entry->error && h->generation == generation && currentUid() == h->uid)
            h->held = *entry->value;
    }
    const std::vector<std::coroutine_handle<>> waiters = std::move(entry->waiters);
    for (std::coroutine_handle<> w : waiters)
        w.resume();
}

template <typename T> QCoro::Task<T> answer(std::shared_ptr<Hub<T>> hub)
{
    // Another user signed in since the list was made: nothing of the first one's is served.
    if (currentUid() != hub->uid) {
        std::function<QCoro::Task<T>()> loader = hub->loader;
        co_return co_await loader();
    }
    if (hub->held) {
        T copy = *hub->held;
        co_return copy;
    }
    std::shared_ptr<RestLoads::detail::Entry<T>> flight = hub->flight;
    if (!flight || hub->flightGeneration != hub->generation) {
        flight = std::make_shared<RestLoads::detail::Entry<T>>();
        hub->flight = flight;
        hub->flightGeneration = hub->generation;
        // A loader that answers from memory is done before this returns, and the hub lets go of its flight.
        drive<T>(hub, flight, hub->generation, hub->loader);
    }
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    RestLoads::detail::Awaiter<T> awaited{std::move(flight)};
    co_return co_await awaited;
}

} // namespace detail

// A loader whose runs are shared by key: every call with the same `key` for
// the same user while one of the loaders it gave is alive answers from one
// run, or from the result that run left while no write touched `reads`.
template <typename T>
std::function<QCoro::Task<T>()> loader(const QString& key, const QStringList& reads,
                                       std::function<QCoro::Task<T>()> load)
{
    const QString uid = detail::currentUid();
    const QString fullKey = uid + u' ' + key;
    auto& table = detail::table();
    std::shared_ptr<detail::Hub<T>> hub;
    if (const auto it = table.constFind(fullKey); it != table.constEnd())
        hub = std::static_pointer_cast<detail::Hub<T>>(it->lock());
    if (!hub) {
        table.removeIf([](const auto& e) { return e.value().expired(); });
        hub = std::make_shared<detail::Hub<T>>();
        hub->uid = uid;
        hub->reads = reads;
        hub->loader = std::move(load);
        table.insert(fullKey, hub);
    }
    return [hub] { return detail::answer<T>(hub); };
}

} // namespace RestShared
