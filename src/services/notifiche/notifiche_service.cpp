/*
 * Shows the user's notices as a list and as an unread count, and marks them read. Both streams
 * watch the same collection path, and the two marking methods write under it. Failures are treated
 * differently by side: the streams log them and fall back to empty or 0, while the marking methods
 * pass them on.
 */
#include "services/notifiche/notifiche_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/errors.h"

#include <QDebug>

namespace {

// An empty user id counts as signed out too, since it would give the path "users//notifiche".
std::optional<QString> percorso()
{
    const std::optional<QString> uid = RestBackend::instance().auth().uid();
    if (!uid || uid->isEmpty())
        return std::nullopt;
    return QStringLiteral("users/") + *uid + QStringLiteral("/notifiche");
}

QList<RestWhere> nonLette()
{
    return {RestWhere{QStringLiteral("letta"), QStringLiteral("=="), Value(false)}};
}

} // namespace

// Tolerant of odd data: an absent title becomes "Notifica", other absent texts become empty, and a
// date that is neither timestamp nor date-time leaves createdAt unset.
NotificaItem NotificaItem::fromMap(const QString& id, const ValueMap& data)
{
    NotificaItem n;
    n.id = id;
    n.titolo = data.contains(u"titolo") ? data.value(u"titolo").textForm() : QStringLiteral("Notifica");
    n.corpo = data.contains(u"corpo") ? data.value(u"corpo").textForm() : QString();
    n.tipo = data.contains(u"tipo") ? data.value(u"tipo").textForm() : QString();
    // Read means a real boolean true; any other value, such as the text "true", shows the notice
    // as unread.
    n.letta = data.value(u"letta").isBool() && data.value(u"letta").toBool();
    const Value creato = data.value(u"createdAt");
    if (creato.isTimestamp() || creato.isDateTime())
        n.createdAt = creato.toDateTime().toLocalTime();
    return n;
}

NotificheService& NotificheService::instance()
{
    static NotificheService service;
    return service;
}

// Keeps the label to three characters for large counts: 99 gives "99", 100 gives "99+".
QString NotificheService::etichettaConteggio(int n)
{
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

std::unique_ptr<LiveStream<QList<NotificaItem>>> NotificheService::watch()
{
    const std::optional<QString> path = percorso();
    if (!path)
        return LiveStream<QList<NotificaItem>>::once({});
    return restStream<QList<NotificaItem>>({*path}, [p = *path]() -> QCoro::Task<QList<NotificaItem>> {
        QList<NotificaItem> out;
        try {
            const QList<ValueMap> righe = co_await RestBackend::instance().db().query(p, {},
                                                                                      QStringLiteral("createdAt"), true,
                                                                                      100);
            for (const ValueMap& r : righe)
                out.append(NotificaItem::fromMap(r.value(u"id").toString(), r));
        } catch (const std::exception& e) {
            qWarning().noquote() << "[notifiche] list not read:" << errorText(e);
            // Drops rows converted before the exception, so a failed load gives an empty list and
            // not a partial one.
            out.clear();
        }
        co_return out;
    });
}

std::unique_ptr<LiveStream<int>> NotificheService::countNonLette()
{
    const std::optional<QString> path = percorso();
    if (!path)
        return LiveStream<int>::once(0);
    return restStream<int>({*path}, [p = *path]() -> QCoro::Task<int> {
        try {
            // Runs without the list's limit of 100, so the count can exceed the unread notices
            // shown there.
            const QList<ValueMap> righe = co_await RestBackend::instance().db().query(p, nonLette());
            co_return int(righe.size());
        } catch (const std::exception& e) {
            qWarning().noquote() << "[notifiche] count not read:" << errorText(e);
            co_return 0;
        }
    });
}

QCoro::Task<> NotificheService::segnaLetta(QString id)
{
    const std::optional<QString> path = percorso();
    if (!path)
        co_return;
    ValueMap letta;
    letta.insert(QStringLiteral("letta"), true);
    // The final true asks for a merge: only `letta` changes, and the title and text of the notice
    // stay.
    co_await RestBackend::instance().db().setDoc(*path + u'/' + id, letta, true);
}

QCoro::Task<> NotificheService::segnaTutteLette()
{
    const std::optional<QString> path = percorso();
    if (!path)
        co_return;
    const RestFirestore db = RestBackend::instance().db();
    // Queries just the unread notices, so those already read are not written again.
    const QList<ValueMap> righe = co_await db.query(*path, nonLette());
    // One commit (more above the backend's limit), one change for the lists.
    QList<RestWrite> marche;
    marche.reserve(righe.size());
    for (const ValueMap& r : righe)
        marche.append(RestWrite{*path + u'/' + r.value(u"id").toString(), ValueMap{{"letta", true}}});
    co_await db.commit(std::move(marche));
}
