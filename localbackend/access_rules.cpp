/*
 * Decides whether a caller may read, write or query a path, or reach a stored object. Private and
 * configuration paths are judged from the path alone. Shared chats also need the store, because
 * the chat document lists its members, and their writes are judged by comparing the document
 * before and after. The two sets do not overlap: canRead, canWrite and canQuery refuse shared
 * chats, so the code that calls them has to turn to the shared-chat functions for those. A path
 * that no rule matches is refused.
 */
#include "localbackend/access_rules.h"

#include "localbackend/document_store.h"
#include "localbackend/typed_value.h"

namespace AccessRules {
namespace {

// users/{uid} and everything under it belong to that user alone.
bool ownsUserTree(const Caller& caller, const QStringList& segments)
{
    // An empty id is refused first, since it would equal an empty second segment. Two segments are
    // the least, so "users" alone, which would span all users, belongs to nobody.
    return caller && !caller->isEmpty() && segments.size() >= 2 && segments[0] == QLatin1StringView("users") &&
           segments[1] == *caller;
}

// app_config/{doc}: the seed fills it; signed-in users only read it.
bool isAppConfig(const QStringList& segments, qsizetype depth)
{
    // The depth must match exactly, 2 for a document and 1 for the collection, so nothing nested
    // below a configuration document is opened. The size test also has to come before segments[0].
    return segments.size() == depth && segments[0] == QLatin1StringView("app_config");
}

} // namespace

bool canRead(const Caller& caller, const QStringList& document)
{
    if (ownsUserTree(caller, document))
        return true;
    return caller && isAppConfig(document, 2);
}

bool canWrite(const Caller& caller, const QStringList& document)
{
    return ownsUserTree(caller, document);
}

bool canQuery(const Caller& caller, const QStringList& collection)
{
    if (ownsUserTree(caller, collection))
        return true;
    return caller && isAppConfig(collection, 1);
}

bool canAccessObject(const Caller& caller, const QString& objectName)
{
    if (!caller || caller->isEmpty())
        return false;
    // The closing slash keeps ids apart: for the caller "ab" the prefix is "users/ab/", which
    // "users/abc/x" does not start with. The size test below refuses the bare prefix, which names
    // no object.
    const QString prefix = QStringLiteral("users/") + *caller + u'/';
    return objectName.startsWith(prefix) && objectName.size() > prefix.size();
}

} // namespace AccessRules

namespace AccessRules {
namespace {

// Unwraps the typed form of a stored field: {"stringValue": "abc"} gives "abc".
QString textOf(const ValueMap& fields, QStringView key)
{
    return fields.value(key).toMap().value(u"stringValue").toString();
}

// Keeps order and duplicates, which the comparison of read marks in canWriteMessage depends on.
QStringList textsOf(const ValueMap& fields, QStringView key)
{
    QStringList out;
    for (const Value& v : TypedValue::arrayElements(fields.value(key)))
        out << v.toMap().value(u"stringValue").toString();
    return out;
}

// A chat that does not exist has no members, so it is refused like one the caller is not in.
bool isMemberOf(const Caller& caller, const std::optional<StoredDocument>& chat)
{
    return caller && !caller->isEmpty() && chat && textsOf(chat->fields, u"members").contains(*caller);
}

bool isMember(const Caller& caller, const QString& dmId, const DocumentStore& store)
{
    return isMemberOf(caller, store.get(QStringLiteral("brivana_dm/") + dmId));
}

// Every field but those named is the same before and after.
bool sameExcept(const ValueMap& before, const ValueMap& after, std::initializer_list<QStringView> free)
{
    auto isFree = [&](const QString& k) {
        for (QStringView f : free) {
            if (k == f)
                return true;
        }
        return false;
    };
    // The first pass finds fields changed or removed, the second those added. With only readBy
    // free, going from {text} to {text, extra} passes the first and fails the second.
    for (const QString& k : before.keys()) {
        if (!isFree(k) && (!after.contains(k) || !(after.value(k) == before.value(k))))
            return false;
    }
    for (const QString& k : after.keys()) {
        if (!isFree(k) && !before.contains(k))
            return false;
    }
    return true;
}

// A closed link leaves its chat to the client to read: its accountant is no
// longer among the members, and nobody writes into it.
bool isArchived(const std::optional<StoredDocument>& chat)
{
    // With members [a, b] and b as commercialistaUid the chat is open; with [a] it is archived. A
    // chat that does not exist counts as archived.
    return !chat || !textsOf(chat->fields, u"members").contains(textOf(chat->fields, u"commercialistaUid"));
}

// The backend creates the chat; members only update its last-message fields, as themselves.
bool canWriteChat(const Caller& caller, const std::optional<StoredDocument>& before,
                  const std::optional<StoredDocument>& after)
{
    // Without a before this would be a creation, without an after a deletion, and both are
    // refused. Membership is read from the state before, so a write cannot bring its own author
    // in. It also ensures that *caller below has a value.
    if (!before || !after || !isMemberOf(caller, before) || isArchived(before))
        return false;
    if (!sameExcept(before->fields, after->fields, {u"lastMessageAt", u"lastMessagePreview", u"lastSenderUid"}))
        return false;
    const QString sender = textOf(after->fields, u"lastSenderUid");
    // The last sender may stay as it was or become the caller, but cannot be changed to somebody
    // else.
    return sender == textOf(before->fields, u"lastSenderUid") || sender == *caller;
}

// A member adds messages under their own id; afterwards only their own read mark may be added.
bool canWriteMessage(const Caller& caller, const std::optional<StoredDocument>& before,
                     const std::optional<StoredDocument>& after)
{
    // Deleting a message is refused to everyone. *caller is used below without a test:
    // canWriteSharedChat must have established membership first.
    if (!after)
        return false;
    const QStringList readAfter = textsOf(after->fields, u"readBy");
    if (!before) {
        if (textOf(after->fields, u"senderUid") != *caller)
            return false;
        // A new message may start with no read mark or with its sender's own, not with one in
        // another member's name.
        for (const QString& uid : readAfter) {
            if (uid != *caller)
                return false;
        }
        return true;
    }
    if (!sameExcept(before->fields, after->fields, {u"readBy"}))
        return false;
    const QStringList readBefore = textsOf(before->fields, u"readBy");
    // Order counts. From [a], the caller b may write [a] again or [a, b], but not [b, a], [b] or
    // [a, b, c].
    return readAfter == readBefore || (!readBefore.contains(*caller) && readAfter == readBefore + QStringList{*caller});
}

} // namespace

bool isSharedChat(const QStringList& path)
{
    return !path.isEmpty() && path[0] == QLatin1StringView("brivana_dm");
}

bool canReadSharedChat(const Caller& caller, const QStringList& document, const DocumentStore& store)
{
    // Two segments are a chat, four a message in it. The size is tested first because document[1]
    // is read after it.
    if (document.size() == 2 || (document.size() == 4 && document[2] == QLatin1StringView("messages")))
        return isSharedChat(document) && isMember(caller, document[1], store);
    return false;
}

bool canQuerySharedChat(const Caller& caller, const QStringList& collection, const DocumentStore& store)
{
    // Only the messages of one chat can be queried, not the collection of chats itself.
    return collection.size() == 3 && isSharedChat(collection) && collection[2] == QLatin1StringView("messages") &&
           isMember(caller, collection[1], store);
}

bool canWriteSharedChat(const Caller& caller, const QStringList& document, const std::optional<StoredDocument>& before,
                        const std::optional<StoredDocument>& after, const DocumentStore& store)
{
    if (!isSharedChat(document))
        return false;
    if (document.size() == 2)
        return canWriteChat(caller, before, after);
    if (document.size() == 4 && document[2] == QLatin1StringView("messages")) {
        // Here before and after are the message, so the members have to come from the chat
        // document in the store.
        const std::optional<StoredDocument> chat = store.get(QStringLiteral("brivana_dm/") + document[1]);
        // The reader's own marks still go into an archived chat; new messages do not.
        if (!isMemberOf(caller, chat) || (!before && isArchived(chat)))
            return false;
        return canWriteMessage(caller, before, after);
    }
    return false;
}

} // namespace AccessRules
