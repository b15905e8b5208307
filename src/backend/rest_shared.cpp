/*
 * Registers shared results by weak pointer, so the loaders given out, not the table, keep a hub
 * alive, and marks the hubs that a write touches as out of date.
 */
#include "backend/rest_shared.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"

namespace RestShared {

void forget(const QStringList& written)
{
    auto& t = detail::table();
    for (auto it = t.begin(); it != t.end();) {
        const std::shared_ptr<detail::HubBase> hub = it->lock();
        if (!hub) {
            it = t.erase(it);
            continue;
        }
        if (RestBackend::touches(hub->reads, written)) {
            // The new generation makes answer() start a fresh flight and stops drive() from
            // holding a load begun before the write.
            ++hub->generation;
            hub->drop();
        }
        ++it;
    }
}

namespace detail {

QHash<QString, std::weak_ptr<HubBase>>& table()
{
    static QHash<QString, std::weak_ptr<HubBase>> t;
    return t;
}

QString currentUid()
{
    return RestBackend::instance().auth().uid().value_or(QString());
}

} // namespace detail
} // namespace RestShared
