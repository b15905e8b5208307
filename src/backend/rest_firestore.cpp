/*
 * Turns document reads, writes and queries into HTTP calls to the Firestore REST interface. The
 * public methods are thin: they take the session pointer out of the client and hand it to free
 * coroutines, which check the path, build the JSON, send it with the session's id token and decode
 * the answer. Single reads and queries pass through RestLoads under a key naming session, user and
 * request, so equal ones can share an answer. Accepted writes end in RestBackend::notifyChanged,
 * which tells holders of copies and live lists what changed.
 */
#include "backend/rest_firestore.h"

#include "backend/backend_settings.h"
#include "backend/firestore_codec.h"
#include "backend/firestore_path.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_http.h"
#include "backend/rest_loads.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/platform.h"

#include <QCoroFuture>
#include <QHash>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;
using FirestorePath::Kind;

// The path must already be percent-encoded, since fromEncoded takes the address as it stands. The
// suffix is glued on without a separator, so it brings its own ":" or "?": an empty path with
// ":commit" gives the documents root followed by ":commit".
QUrl documentUrl(const QByteArray& encodedPath, const QByteArray& suffix = {})
{
    QByteArray address = BackendSettings::current().documentsRoot().toUtf8();
    if (!encodedPath.isEmpty())
        address += '/' + encodedPath;
    address += suffix;
    return QUrl::fromEncoded(address);
}

// Callers read it once per request body, so all server-time markers in one body go out as the same
// time.
QDateTime clientNow()
{
    return Platform::clock().now();
}

// The parameters are taken by value because the coroutine may be suspended long after the caller's
// own variables are gone. Leave repeatable false for anything that writes: sent twice, an addDoc
// could create two documents.
QCoro::Task<RestResponse> authorisedSend(RestAuth* auth, QByteArray method, QUrl url, QByteArray body,
                                         std::chrono::milliseconds timeout,
                                         std::function<void(RestResponse&)> onAnswer = {}, bool repeatable = false,
                                         std::function<void(const char*, qsizetype)> onBody = {})
{
    RestRequest request;
    request.onBody = std::move(onBody);
    request.repeatable = repeatable;
    request.method = std::move(method);
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeout = timeout;
    request.onAnswer = std::move(onAnswer);
    // Fetched last because it may wait for a token refresh. Its result is handed on as it is,
    // without a check for an absent token.
    request.bearer = co_await auth->getIdToken();
    co_return co_await RestHttp::send(std::move(request));
}

// The log line gets the status alone, while the body travels in the exception. The method is a
// label for the log and may differ from the HTTP verb: commits, batch reads and queries are all
// POST but appear as COMMIT, BATCHGET and QUERY.
[[noreturn]] void fail(const QByteArray& method, const QString& path, const RestResponse& response)
{
    qWarning().noquote() << "[rest]" << method << path << "failed:" << response.status;
    throw RestFirestoreException(response.status, response.body);
}

QString firestoreOperator(const QString& op)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("=="), QStringLiteral("EQUAL")},
        {QStringLiteral("!="), QStringLiteral("NOT_EQUAL")},
        {QStringLiteral("<"), QStringLiteral("LESS_THAN")},
        {QStringLiteral("<="), QStringLiteral("LESS_THAN_OR_EQUAL")},
        {QStringLiteral(">"), QStringLiteral("GREATER_THAN")},
        {QStringLiteral(">="), QStringLiteral("GREATER_THAN_OR_EQUAL")},
        {QStringLiteral("array-contains"), QStringLiteral("ARRAY_CONTAINS")},
        {QStringLiteral("array-contains-any"), QStringLiteral("ARRAY_CONTAINS_ANY")},
        {QStringLiteral("in"), QStringLiteral("IN")},
        {QStringLiteral("not-in"), QStringLiteral("NOT_IN")},
    };
    // The match is exact, blanks and letter case included, so "IN" is refused while "in" is found.
    const auto it = table.constFind(op);
    if (it == table.constEnd())
        throw RestArgumentError(QStringLiteral("operatore di query sconosciuto: \"%1\"").arg(op));
    return *it;
}

void writeFieldRef(QByteArray& out, const QString& fieldPath)
{
    out.append("{\"fieldPath\":");
    Json::writeString(out, FirestorePath::quoteFieldPath(fieldPath));
    out.append('}');
}

// An unknown operator throws halfway through, leaving the buffer cut short, so the caller must
// drop it. queryBody does, as its buffer is a local one.
void writeFilter(QByteArray& out, const RestWhere& w, const QDateTime& now)
{
    out.append("{\"fieldFilter\":{\"field\":");
    writeFieldRef(out, w.field);
    out.append(",\"op\":");
    Json::writeString(out, firestoreOperator(w.op));
    out.append(",\"value\":");
    FirestoreCodec::encodeValue(out, w.value, now);
    out.append("}}");
}

// Consumes the answer, so anything else wanted from it has to be read beforehand.
RestWritten writtenWhole(const QString& path, QByteArray answer)
{
    return RestWritten{path, FirestoreCodec::decodeDocument(std::move(answer)), RestWritten::Kind::Whole};
}

// A commit's answer holds no documents: what it wrote is what was sent, the
// server-time marker standing for the time that went out in its place.
RestWritten writtenByCommit(const RestWrite& w, const QDateTime& now)
{
    if (w.kind == RestWrite::Kind::Delete)
        return RestWritten{w.path, {}, RestWritten::Kind::Deleted};
    ValueMap data;
    data.reserve(w.data.size());
    for (const auto& [key, value] : w.data)
        data.append(key, value.isServerTime() ? Value(RestTimestamp::fromDateTime(now)) : value);
    // A merge carries just the fields that were sent, to be laid over a held copy; the other kind
    // stands for the entire document.
    return RestWritten{w.path, std::move(data),
                       w.kind == RestWrite::Kind::Merge ? RestWritten::Kind::Merge : RestWritten::Kind::Whole};
}

// Gives nothing for a document that does not exist and throws for other refusals. The callback
// decodes the body as soon as it arrives, and the shared map carries the result from there back to
// this coroutine.
QCoro::Task<std::optional<ValueMap>> getDocImpl(RestAuth* auth, QString path)
{
    const QUrl url = documentUrl(FirestorePath::encode(path, Kind::Document));
    auto fields = std::make_shared<ValueMap>();
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    std::function<void(RestResponse&)> read = [fields](RestResponse& r) {
        // On an error the body is left in place, because fail() still needs it for the exception.
        if (r.status < 400)
            *fields = FirestoreCodec::decodeDocument(std::move(r.body));
    };
    const RestResponse response = co_await authorisedSend(auth, "GET", url, {}, 25s, std::move(read));
    // Has to come before the general check, or a missing document would be thrown as a failure.
    if (response.status == 404)
        co_return std::nullopt;
    if (response.status >= 400)
        fail("GET", path, response);
    std::optional<ValueMap> found(std::move(*fields));
    co_return found;
}

QCoro::Task<> setDocImpl(RestAuth* auth, QString path, ValueMap data, bool merge)
{
    // Encoded before the early return, so a bad path is refused even when there is nothing to
    // merge.
    const QByteArray encodedPath = FirestorePath::encode(path, Kind::Document);
    // An empty mask would replace the document with nothing.
    if (merge && data.isEmpty())
        co_return;
    const QByteArray body = FirestoreCodec::encodeWriteBody(data, clientNow());
    // Without a mask the store replaces the whole document; with one it changes the named fields
    // alone and keeps the rest.
    const QUrl url = documentUrl(encodedPath, merge ? '?' + RestFirestore::updateMask(data) : QByteArray());
    RestResponse response = co_await authorisedSend(auth, "PATCH", url, body, 25s);
    if (response.status >= 400)
        fail("PATCH", path, response);
    // The answer is the whole document as it now is.
    RestBackend::instance().notifyChanged({path}, {writtenWhole(path, std::move(response.body))});
}

// The store picks the new document's id, so the path to announce is known only once the answer is
// in.
QCoro::Task<QString> addDocImpl(RestAuth* auth, QString collectionPath, ValueMap data)
{
    const QUrl url = documentUrl(FirestorePath::encode(collectionPath, Kind::Collection));
    const QByteArray body = FirestoreCodec::encodeWriteBody(data, clientNow());
    RestResponse response = co_await authorisedSend(auth, "POST", url, body, 25s);
    if (response.status >= 400)
        fail("POST", collectionPath, response);
    // Read while the body is still there: the notification below moves it away.
    const QString id = FirestoreCodec::decodeDocumentId(response.body);
    const QString path = collectionPath + u'/' + id;
    RestBackend::instance().notifyChanged({path}, {writtenWhole(path, std::move(response.body))});
    co_return id;
}

QCoro::Task<> deleteDocImpl(RestAuth* auth, QString path)
{
    const QUrl url = documentUrl(FirestorePath::encode(path, Kind::Document));
    const RestResponse response = co_await authorisedSend(auth, "DELETE", url, {}, 25s);
    // A document already gone counts as deleted. The change is still announced, so copies and
    // lists that hold it let go of it.
    if (response.status >= 400 && response.status != 404)
        fail("DELETE", path, response);
    RestBackend::instance().notifyChanged({path}, {RestWritten{path, {}, RestWritten::Kind::Deleted}});
}

// Where the resource names of the documents begin.
QString documentsPrefix()
{
    // Names inside a JSON body are full and not percent-encoded, unlike the paths in a URL:
    // "users/u1" in project p1 becomes "projects/p1/databases/(default)/documents/users/u1".
    return QStringLiteral("projects/") + BackendSettings::current().projectId +
           QStringLiteral("/databases/(default)/documents/");
}

// The writes of one :commit, from `from` up to `to`.
QByteArray commitBody(const QList<RestWrite>& writes, qsizetype from, qsizetype to, const QDateTime& now)
{
    const QString root = documentsPrefix();
    QByteArray out("{\"writes\":[");
    for (qsizetype i = from; i < to; ++i) {
        const RestWrite& w = writes[i];
        if (i > from)
            out.append(',');
        // A delete is a bare name, with neither fields nor mask.
        if (w.kind == RestWrite::Kind::Delete) {
            out.append("{\"delete\":");
            Json::writeString(out, QString(root + w.path));
            out.append('}');
            continue;
        }
        out.append("{\"update\":{\"name\":");
        Json::writeString(out, QString(root + w.path));
        out.append(",\"fields\":");
        FirestoreCodec::encodeFields(out, w.data, now);
        out.append('}');
        // Without a mask an update replaces the document, so this is what makes it a merge. The
        // caller must have dropped merges without fields, whose mask would be empty.
        if (w.kind == RestWrite::Kind::Merge) {
            out.append(",\"updateMask\":{\"fieldPaths\":[");
            bool first = true;
            for (const auto& entry : w.data) {
                if (!std::exchange(first, false))
                    out.append(',');
                Json::writeString(out, FirestorePath::quoteField(entry.first));
            }
            out.append("]}");
        }
        out.append('}');
    }
    out.append("]}");
    return out;
}

// Sends the writes in order, in slices of at most kMaxCommitWrites, each awaited before the next.
// Were the limit 500, 1200 writes would go as 0-499, 500-999 and 1000-1199. Each slice is applied
// whole or not at all, but the list as a whole is not: a refusal at the second leaves the first in
// place.
QCoro::Task<> commitImpl(RestAuth* auth, QList<RestWrite> writes)
{
    // Like setDoc, a merge of nothing writes nothing.
    writes.removeIf([](const RestWrite& w) { return w.kind == RestWrite::Kind::Merge && w.data.isEmpty(); });
    // Every path checked before anything is sent.
    for (const RestWrite& w : writes)
        FirestorePath::encode(w.path, Kind::Document);
    const QUrl url = documentUrl({}, ":commit");
    QStringList written;
    QList<RestWritten> documents;
    for (qsizetype from = 0; from < writes.size(); from += RestFirestore::kMaxCommitWrites) {
        const qsizetype to = std::min(writes.size(), from + RestFirestore::kMaxCommitWrites);
        // The same time goes into the body and into the local copies below, so both hold equal
        // values for server-time fields.
        const QDateTime now = clientNow();
        const RestResponse response = co_await authorisedSend(auth, "POST", url, commitBody(writes, from, to, now),
                                                              30s);
        if (response.status >= 400) {
            // The commits before this one are in: their lists must not stay as they were.
            if (!written.isEmpty())
                RestBackend::instance().notifyChanged(written, documents);
            // Names the first path of the refused slice, though the cause may lie in another of
            // its writes.
            fail("COMMIT", writes[from].path, response);
        }
        // Recorded only after the slice was accepted, so that the list never names a write that
        // did not happen.
        for (qsizetype i = from; i < to; ++i) {
            written.append(writes[i].path);
            documents.append(writtenByCommit(writes[i], now));
        }
    }
    // The check matters: a notification with no paths means that anything may have changed and
    // would make every live list load again.
    if (!written.isEmpty())
        RestBackend::instance().notifyChanged(written, documents);
}

// The result has one entry for each distinct path asked for, keyed by that path, with an empty
// value where the document does not exist.
QCoro::Task<QHash<QString, std::optional<ValueMap>>> getDocsImpl(RestAuth* auth, QStringList paths)
{
    // Every path checked before anything is sent.
    for (const QString& p : paths)
        FirestorePath::encode(p, Kind::Document);
    // Done before slicing, or the same path could be asked for in two slices.
    paths.removeDuplicates();
    const QString root = documentsPrefix();
    const QUrl url = documentUrl({}, ":batchGet");
    QHash<QString, std::optional<ValueMap>> found;
    for (qsizetype from = 0; from < paths.size(); from += RestFirestore::kMaxBatchGet) {
        const QStringList part = paths.mid(from, RestFirestore::kMaxBatchGet);
        QByteArray body("{\"documents\":[");
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (i > 0)
                body.append(',');
            Json::writeString(body, QString(root + part[i]));
        }
        body.append("]}");
        auto entries = std::make_shared<QList<FirestoreCodec::BatchGetEntry>>();
        // Named, not a temporary of the co_await: g++ 12 destroys those twice.
        std::function<void(RestResponse&)> read = [entries](RestResponse& r) {
            if (r.status < 400)
                *entries = FirestoreCodec::decodeBatchGet(std::move(r.body));
        };
        // Only reads: sending it again is harmless.
        const RestResponse response = co_await authorisedSend(auth, "POST", url, body, 30s, std::move(read), true);
        if (response.status >= 400)
            fail("BATCHGET", part.first(), response);
        // The entries are matched by name, not by position. Cutting off the prefix turns the full
        // resource name back into the path the caller used, such as "users/u1".
        for (const FirestoreCodec::BatchGetEntry& e : std::as_const(*entries)) {
            if (!e.name.startsWith(root))
                throw JsonError(QStringLiteral("JSON non valido: documento di un altro database"));
            found.insert(e.name.mid(root.size()), e.fields);
        }
        // A path missing from the answer is an error, not an absent document: that one comes back
        // as an entry without fields.
        for (const QString& p : part)
            if (!found.contains(p))
                throw JsonError(QStringLiteral("JSON non valido: manca il documento ") + p);
    }
    co_return found;
}

QCoro::Task<QList<ValueMap>> queryImpl(RestAuth* auth, QString collectionPath, QByteArray body)
{
    const QByteArray encoded = FirestorePath::encode(collectionPath, Kind::Collection);
    const qsizetype slash = encoded.lastIndexOf('/');
    // A query is sent to the parent of its collection, whose own id stands in the body. For
    // "users/u1/fatture" the parent is "users/u1"; for a top-level "users" it is empty and the
    // address is the root with ":runQuery".
    const QByteArray parent = slash < 0 ? QByteArray() : encoded.left(slash);
    const QUrl url = documentUrl(parent, ":runQuery");
    // Read as it arrives, a large answer beside the network thread: a year's invoices are tens of MB.
    auto reader = std::make_shared<FirestoreCodec::QueryReader>();
    // Holds a default future until the answer callback puts the real one in.
    auto rows = std::make_shared<QFuture<QList<ValueMap>>>();
    std::function<void(const char*, qsizetype)> part = [reader](const char* data, qsizetype size) {
        reader->feed(data, size);
    };
    // The network thread does not wait for the last elements: it may have other answers to take.
    std::function<void(RestResponse&)> read = [reader, rows](RestResponse& r) {
        if (r.status < 400)
            *rows = reader->end();
    };
    // A query only reads: sending it again is harmless.
    const RestResponse response = co_await authorisedSend(auth, "POST", url, body, 30s, std::move(read), true,
                                                          std::move(part));
    // Its last elements may still be read beside the network thread.
    const RestHttp::StillReading reading;
    // Must stay ahead of the wait below: after an error status no real future was ever stored in
    // rows.
    if (response.status >= 400)
        fail("QUERY", collectionPath, response);
    QList<ValueMap> found = co_await *rows;
    co_return found;
}

} // namespace

// The kind brings its own trailing blank, as in "get ", which keeps a document read and a query
// apart. Signed out, the uid part is empty.
QString RestFirestore::sharingKey(const char* kind, const QString& path) const
{
    // Per session: a read in flight for one user is never another's answer.
    return QLatin1StringView(kind) + QString::number(quintptr(m_auth), 16) + u' ' + m_auth->uid().value_or(QString()) +
           u' ' + path;
}

QCoro::Task<std::optional<ValueMap>> RestFirestore::getDoc(QString path) const
{
    RestAuth* auth = m_auth;
    QString key = sharingKey("get ", path);
    // The path is copied for both uses, not moved: arguments are evaluated in no fixed order, so a
    // move into one could leave the other empty.
    return RestLoads::shared<std::optional<ValueMap>>(std::move(key), path,
                                                      [auth, path] { return getDocImpl(auth, path); });
}

// No coroutine itself: the session pointer is copied during the call, so the short-lived client
// from RestBackend::db() may be gone before the write ends. The other writes do the same.
QCoro::Task<> RestFirestore::setDoc(QString path, ValueMap data, bool merge) const
{
    return setDocImpl(m_auth, std::move(path), std::move(data), merge);
}

QCoro::Task<QString> RestFirestore::addDoc(QString collectionPath, ValueMap data) const
{
    return addDocImpl(m_auth, std::move(collectionPath), std::move(data));
}

QCoro::Task<> RestFirestore::deleteDoc(QString path) const
{
    return deleteDocImpl(m_auth, std::move(path));
}

QCoro::Task<> RestFirestore::commit(QList<RestWrite> writes) const
{
    return commitImpl(m_auth, std::move(writes));
}

// Unlike getDoc, it does not go through RestLoads, so each call sends its own requests.
QCoro::Task<QHash<QString, std::optional<ValueMap>>> RestFirestore::getDocs(QStringList paths) const
{
    return getDocsImpl(m_auth, std::move(paths));
}

QCoro::Task<QList<ValueMap>> RestFirestore::query(QString collectionPath, QList<RestWhere> where,
                                                  std::optional<QString> orderBy, bool descending,
                                                  std::optional<int> limit) const
{
    // Taken before anything is awaited: the client may be gone by then.
    RestAuth* auth = m_auth;
    // The body as sent names the query (an unknown operator fails the call here); the path, what it reads.
    QByteArray body = queryBody(FirestorePath::lastSegment(collectionPath), where, orderBy, descending, limit);
    // With the body in the key, two queries on one collection that differ only in their limit do
    // not share an answer.
    QString key = sharingKey("query ", collectionPath) + u'\n' + QString::fromUtf8(body);
    // Copied before the lambda below moves collectionPath away.
    QString reads = collectionPath;
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    std::function<QCoro::Task<QList<ValueMap>>()> start = [auth, collectionPath = std::move(collectionPath),
                                                           body = std::move(body)] {
        // Passes copies, so the coroutine owns its arguments and does not depend on the lambda
        // staying alive.
        return queryImpl(auth, collectionPath, body);
    };
    co_return co_await RestLoads::shared<QList<ValueMap>>(std::move(key), std::move(reads), std::move(start));
}

// Builds the JSON by hand, adding just the clauses asked for. The collection id is the last path
// segment alone; the rest of the path goes into the address.
QByteArray RestFirestore::queryBody(const QString& collectionId, const QList<RestWhere>& where,
                                    const std::optional<QString>& orderBy, bool descending,
                                    const std::optional<int>& limit)
{
    const QDateTime now = clientNow();
    QByteArray out("{\"structuredQuery\":{\"from\":[{\"collectionId\":");
    Json::writeString(out, collectionId);
    out.append("}]");
    // A single filter stands by itself, and two or more are wrapped in one AND. With none the
    // clause is left out.
    if (where.size() == 1) {
        out.append(",\"where\":");
        writeFilter(out, where.first(), now);
    } else if (where.size() > 1) {
        out.append(",\"where\":{\"compositeFilter\":{\"op\":\"AND\",\"filters\":[");
        for (qsizetype i = 0; i < where.size(); ++i) {
            if (i > 0)
                out.append(',');
            writeFilter(out, where[i], now);
        }
        out.append("]}}");
    }
    // Without a field to order by, the descending flag has no effect.
    if (orderBy) {
        out.append(",\"orderBy\":[{\"field\":");
        writeFieldRef(out, *orderBy);
        out.append(descending ? ",\"direction\":\"DESCENDING\"}]" : ",\"direction\":\"ASCENDING\"}]");
    }
    if (limit) {
        out.append(",\"limit\":");
        out.append(QByteArray::number(*limit));
    }
    out.append("}}");
    return out;
}

// Names the top-level keys of the data, one parameter each: fields a and b give
// "updateMask.fieldPaths=a&updateMask.fieldPaths=b" when neither needs quoting. Empty data gives
// an empty mask, which setDocImpl avoids by returning early.
QByteArray RestFirestore::updateMask(const ValueMap& data)
{
    QByteArray out;
    for (const auto& entry : data) {
        if (!out.isEmpty())
            out.append('&');
        out.append("updateMask.fieldPaths=");
        // The order is what keeps the two apart: a real "+" in a name has already become "%2B"
        // when blanks are turned into "+".
        out.append(QUrl::toPercentEncoding(FirestorePath::quoteField(entry.first)).replace("%20", "+"));
    }
    return out;
}
