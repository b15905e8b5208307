/*
 * Sends, watches and marks as read the messages of one chat, stored under
 * brivana_dm/{dmId}/messages. Sending writes the message and then a summary on the chat document.
 * Watching turns stored rows into DmMessage values through fromDoc, and marking adds the user to
 * each row's `readBy`. Both queries sort by `createdAt`, so each message must carry it.
 */
#include "services/commercialista/dm_service.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_stream.h"
#include "core/errors.h"

#include <QDebug>

namespace {

QString percorsoMessaggi(const QString& dmId)
{
    return QStringLiteral("brivana_dm/") + dmId + QStringLiteral("/messages");
}

// Passes a missing or null field and throws on any other type than the one asked for, a list when
// `lista` is set and a string otherwise.
void richiediTipo(const ValueMap& data, QStringView key, bool lista)
{
    const Value v = data.value(key);
    if (!v.isNull() && (lista ? !v.isList() : !v.isString()))
        throw BrivanaError(QStringLiteral("campo %1 di tipo %2").arg(key, Value::typeName(v.type())));
}

} // namespace

DmMessage DmMessage::fromDoc(const QString& id, const ValueMap& data)
{
    // Fields that DmMessage does not keep, such as `senderName` and `readBy`, are checked too: a
    // wrong type in one of them makes watchMessages skip the message.
    for (const char* key : {"senderUid", "text", "senderName", "attachmentUrl", "attachmentName"})
        richiediTipo(data, QString::fromLatin1(key), false);
    richiediTipo(data, u"readBy", true);
    const Value creato = data.value(u"createdAt");
    if (!creato.isNull() && !creato.isTimestamp() && !creato.isDateTime())
        throw BrivanaError(QStringLiteral("campo createdAt di tipo %1").arg(Value::typeName(creato.type())));
    DmMessage m;
    m.id = id;
    m.senderUid = data.value(u"senderUid").toString();
    m.text = data.value(u"text").toString();
    // A message without a time gets the moment of reading, so its shown time changes from one read
    // to the next.
    m.createdAt = creato.isNull() ? QDateTime::currentDateTime() : creato.toDateTime().toLocalTime();
    return m;
}

DmService& DmService::instance()
{
    static DmService service;
    return service;
}

QString DmService::uidCorrente()
{
    return RestBackend::instance().auth().uid().value_or(QString());
}

QCoro::Task<> DmService::sendMessage(QString dmId, QString text)
{
    // The trimmed text is what gets stored and previewed; a text of blanks alone sends nothing and
    // raises no error.
    const QString testo = text.trimmed();
    if (testo.isEmpty())
        co_return;
    const RestAuth& auth = RestBackend::instance().auth();
    const QString uid = auth.uid().value_or(QString());
    const QString email = auth.email().value_or(QString());
    ValueMap messaggio;
    messaggio.insert(QStringLiteral("senderUid"), uid);
    messaggio.insert(QStringLiteral("senderName"), email.isEmpty() ? QStringLiteral("Io") : email);
    messaggio.insert(QStringLiteral("text"), testo);
    messaggio.insert(QStringLiteral("attachmentUrl"), Value());
    messaggio.insert(QStringLiteral("attachmentName"), Value());
    // The time is left to RestServerTime instead of the local clock, so that messages from two
    // devices sort on one clock.
    messaggio.insert(QStringLiteral("createdAt"), RestServerTime{});
    // The sender has read the message from the start, so markAllAsRead passes over the user's own
    // messages.
    messaggio.insert(QStringLiteral("readBy"), ValueList{Value(uid)});
    const RestFirestore db = RestBackend::instance().db();
    co_await db.addDoc(percorsoMessaggi(dmId), messaggio);
    // Written after the message: if adding it throws, the chat's preview does not announce a
    // message that was not stored.
    ValueMap chat;
    chat.insert(QStringLiteral("lastMessageAt"), RestServerTime{});
    chat.insert(QStringLiteral("lastMessagePreview"), testo);
    chat.insert(QStringLiteral("lastSenderUid"), uid);
    co_await db.setDoc(QStringLiteral("brivana_dm/") + dmId, chat, true);
}

std::unique_ptr<LiveStream<QList<DmMessage>>> DmService::watchMessages(QString dmId)
{
    return restStream<QList<DmMessage>>({percorsoMessaggi(dmId)}, [dmId]() -> QCoro::Task<QList<DmMessage>> {
        QList<DmMessage> out;
        try {
            const QList<ValueMap> righe = co_await RestBackend::instance().db().query(percorsoMessaggi(dmId), {},
                                                                                      QStringLiteral("createdAt"), true,
                                                                                      200);
            for (const ValueMap& r : righe) {
                // One bad message must not empty the whole chat.
                try {
                    out.append(DmMessage::fromDoc(r.value(u"id").toString(), r));
                } catch (const std::exception& e) {
                    qWarning().noquote() << "[chat] message" << r.value(u"id").toString() << "skipped:" << errorText(e);
                }
            }
        } catch (const std::exception& e) {
            qWarning().noquote() << "[chat] messages not read:" << errorText(e);
            // A failed read is delivered as an empty list, the same as a chat without messages;
            // the error goes to the log and does not reach the stream's reader.
            out.clear();
        }
        co_return out;
    });
}

QCoro::Task<> DmService::markAllAsRead(QString dmId)
{
    const QString uid = uidCorrente();
    if (uid.isEmpty())
        co_return;
    const RestFirestore db = RestBackend::instance().db();
    const QList<ValueMap> righe = co_await db.query(percorsoMessaggi(dmId), {}, QStringLiteral("createdAt"), true, 50);
    // One commit, so the chat reads its messages again once, not once per mark.
    QList<RestWrite> marche;
    for (const ValueMap& r : righe) {
        // The whole list is written back with the user added: `readBy` [A] becomes [A, B] for user
        // B. Rows that already hold the id are skipped, so a second call adds no mark twice.
        ValueList letti = r.value(u"readBy").toList();
        if (letti.contains(Value(uid)))
            continue;
        letti.append(uid);
        ValueMap mark;
        mark.insert(QStringLiteral("readBy"), letti);
        marche.append(RestWrite{percorsoMessaggi(dmId) + u'/' + r.value(u"id").toString(), mark});
    }
    // When every row is marked already, the commit is still called, with an empty list.
    co_await db.commit(std::move(marche));
}
