/*
 * Keeps the table where identical reads find each other: shared() inserts an entry, and drive(),
 * the queued close or forget() takes it out, whichever comes first.
 */
#include "backend/rest_loads.h"

#include "backend/rest_backend.h"

namespace RestLoads {

void forget(const QStringList& written)
{
    auto& t = detail::table();
    // Leaving the table does not stop a read: drive() and the awaiters hold the entry too, so
    // earlier askers still get its answer.
    for (auto it = t.begin(); it != t.end();) {
        if (RestBackend::touches({(*it)->reads}, written))
            it = t.erase(it);
        else
            ++it;
    }
}

namespace detail {

QHash<QString, std::shared_ptr<EntryBase>>& table()
{
    static QHash<QString, std::shared_ptr<EntryBase>> t;
    return t;
}

void closeAtNextTurn(const QString& key, const EntryBase* entry)
{
    // Compared, never followed: the entry may be gone by then.
    QMetaObject::invokeMethod(
        &RestBackend::instance(), [key, entry] { drop(key, entry); }, Qt::QueuedConnection);
}

void drop(const QString& key, const EntryBase* entry)
{
    auto& t = table();
    const auto it = t.constFind(key);
    // A later read may have put its own entry under the same key, and that one must stay.
    if (it != t.constEnd() && it->get() == entry)
        t.erase(it);
}

} // namespace detail
} // namespace RestLoads
