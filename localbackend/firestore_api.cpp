/*
 * Answers document requests in the Firestore REST form from the local store: single reads and
 * writes, commits, batch reads and structured queries. handle passes a request to dispatch, which
 * checks the address, resolves the caller and picks the method; an ApiError thrown on the way
 * becomes the error answer. Access is judged before a write is applied, except that shared chats
 * pass this first check and are judged on the documents before and after, while the transaction is
 * still open. Query answers are kept in a cache tied to the store's write generation, so an
 * unchanged store can answer a repeated query without reading documents again.
 */
#include "localbackend/firestore_api.h"

#include "core/json.h"
#include "localbackend/answer_budget.h"
#include "localbackend/api_error.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/firestore_names.h"
#include "localbackend/query_answer_parts.h"
#include "localbackend/query_answer_writer.h"
#include "localbackend/query_engine.h"
#include "localbackend/request_auth.h"
#include "localbackend/rfc3339.h"
#include "localbackend/server_clock.h"
#include "localbackend/typed_value.h"

#include <utility>

namespace {

// A blank body counts as an empty object, so a request without one meets the checks for missing
// names instead of a JSON error. JsonError is turned into ApiError because handle catches nothing
// else.
Value parseJson(const QByteArray& body)
{
    if (body.trimmed().isEmpty())
        return ValueMap();
    try {
        return Json::parse(body);
    } catch (const JsonError&) {
        throw ApiError::invalidArgument(QStringLiteral("Invalid JSON payload received."));
    }
}

// Checks the names at the top level only; what lies below is left to the parser of each part.
// Refusing unknown names keeps a misspelt one from being dropped in silence: a PATCH with "field"
// instead of "fields" would otherwise replace the document with an empty one.
ValueMap parseObjectBody(const QByteArray& body, std::initializer_list<const char*> known)
{
    const Value v = parseJson(body);
    if (!v.isMap())
        throw ApiError::invalidArgument(QStringLiteral("Invalid JSON payload received. Expected an object."));
    for (const auto& [k, x] : v.toMap()) {
        bool found = false;
        for (const char* name : known)
            found = found || k == QLatin1StringView(name);
        if (!found)
            throw ApiError::invalidArgument(
                QStringLiteral("Invalid JSON payload received. Unknown name \"%1\": Cannot find field.").arg(k));
    }
    return v.toMap();
}

void require(bool allowed)
{
    if (!allowed)
        throw ApiError::permissionDenied();
}

// Shared chats are judged on the write's outcome, inside its transaction.
void requireSharedWrite(const Caller& caller, const QString& path, const std::optional<StoredDocument>& before,
                        const std::optional<StoredDocument>& after, const DocumentStore& store)
{
    // Does nothing for other paths: canWriteOrShared has let those through only if canWrite
    // allowed them.
    const QStringList segments = path.split(u'/');
    if (AccessRules::isSharedChat(segments))
        require(AccessRules::canWriteSharedChat(caller, segments, before, after, store));
}

// A shared chat passes here without a verdict, since the verdict needs the outcome of the write.
// Whoever relies on this must also call requireSharedWrite before committing.
bool canWriteOrShared(const Caller& caller, const QStringList& path)
{
    return AccessRules::canWrite(caller, path) || AccessRules::isSharedChat(path);
}

// Refuses these parameters rather than ignoring them, so that a client asking for a few fields or
// an earlier time is not handed something else as if it were that.
void rejectUnsupported(const ApiRequest& request, std::initializer_list<const char*> params)
{
    for (const char* p : params) {
        if (request.queryValue(QLatin1StringView(p)))
            throw ApiError::invalidArgument(
                QStringLiteral("The parameter \"%1\" is not supported by this backend.").arg(QLatin1StringView(p)));
    }
}

} // namespace

// m_writer is built from m_root, so the class must declare m_root first, whatever the order here.
// The store is held by reference through the writer and must outlive this object.
FirestoreApi::FirestoreApi(DocumentStore& store, const RequestAuth& auth, ServerClock& clock, QString projectId)
    : m_store(store)
    , m_auth(auth)
    , m_clock(clock)
    , m_projectId(projectId)
    , m_root(FirestoreNames::documentsRoot(projectId))
    , m_writer(store, m_root)
{}

// Exceptions other than ApiError pass through to the caller.
ApiReply FirestoreApi::handle(const ApiRequest& request)
{
    try {
        return dispatch(request);
    } catch (const ApiError& e) {
        return ApiReply::json(googleErrorBody(e), e.httpStatus());
    }
}

// Tells from the request alone whether it is a query that may read a whole collection, and for
// whom. An empty string stands for a query without a known caller, nothing for any other request.
// Access is not judged here; runQuery does that when the request is handled.
std::optional<QString> FirestoreApi::wholeCollectionQueryCaller(const ApiRequest& request) const
{
    static const QLatin1StringView runQuerySuffix(":runQuery");
    if (request.method != "POST" || !request.encodedPath.endsWith(runQuerySuffix))
        return std::nullopt;
    try {
        QStringList segments;
        for (const QString& raw : request.encodedPath.split(u'/'))
            segments << QUrl::fromPercentEncoding(raw.toUtf8());
        // /v1/projects/p/databases/d/documents:runQuery splits into seven pieces, the first one
        // empty, so the parent's path starts at index 7.
        if (segments.size() < 7)
            return std::nullopt;
        QStringList parent = segments.mid(7);
        // For a query at the root the suffix sits on segment 6 and the parent is empty; otherwise
        // it ends the parent's last segment and has to come off.
        if (!parent.isEmpty())
            parent.last().chop(runQuerySuffix.size());
        const ValueMap body = parseJson(request.body).toMap();
        const StructuredQuery query = StructuredQuery::parse(body.value(u"structuredQuery"), parent.join(u'/'), m_root);
        if (!query.mayReadWholeCollection())
            return std::nullopt;
        return m_auth.caller(request.authorization).value_or(QString());
    } catch (const std::exception&) {
        // The ordinary path answers what is wrong with it.
        return std::nullopt;
    }
}

ApiReply FirestoreApi::dispatch(const ApiRequest& request)
{
    // /v1/projects/{p}/databases/{d}/documents[:op][/path...]
    QStringList segments;
    // Split first and decoded afterwards, so an encoded slash stays inside its segment, where the
    // check below can find it.
    for (const QString& raw : request.encodedPath.split(u'/'))
        segments << QUrl::fromPercentEncoding(raw.toUtf8());
    if (segments.size() < 7 || segments[1] != QLatin1StringView("v1") || segments[2] != QLatin1StringView("projects") ||
        segments[4] != QLatin1StringView("databases"))
        throw ApiError::notFound(QStringLiteral("Not found."));
    if (segments[3] != m_projectId || segments[5] != QLatin1StringView("(default)"))
        throw ApiError::notFound(QStringLiteral("The database %1/%2 does not exist.").arg(segments[3], segments[5]));
    // Paths are joined with "/" and split again further on, so an id sent as a%2Fb would become
    // two segments and name another document.
    for (qsizetype i = 7; i < segments.size(); ++i) {
        if (segments[i].contains(u'/'))
            throw ApiError::invalidArgument(QStringLiteral("A resource id cannot contain \"/\"."));
    }

    const Caller caller = m_auth.caller(request.authorization);
    const QString head = segments[6];
    const QStringList rest = segments.mid(7);
    // Without a path the operation is joined to the word documents itself, so it is matched in
    // head.
    if (rest.isEmpty()) {
        if (head == QLatin1StringView("documents:runQuery") && request.method == "POST")
            return runQuery(caller, {}, request);
        if (head == QLatin1StringView("documents:commit") && request.method == "POST")
            return commit(caller, request);
        if (head == QLatin1StringView("documents:batchGet") && request.method == "POST")
            return batchGet(caller, request);
        throw ApiError::notFound(QStringLiteral("Not found."));
    }
    // Also refuses an operation followed by a path, such as documents:commit/users.
    if (head != QLatin1StringView("documents"))
        throw ApiError::notFound(QStringLiteral("Not found."));

    static const QLatin1StringView runQuerySuffix(":runQuery");
    // Must come before the rule for creating: users/u1:runQuery has a document as its parent, and
    // would be refused below as not being a collection.
    if (request.method == "POST" && rest.last().endsWith(runQuerySuffix)) {
        QStringList parent = rest;
        parent.last().chop(runQuerySuffix.size());
        return runQuery(caller, FirestoreNames::splitPath(parent.join(u'/')), request);
    }
    const QStringList path = FirestoreNames::splitPath(rest.join(u'/'));
    if (request.method == "POST") {
        if (!FirestoreNames::isCollectionPath(path))
            throw ApiError::invalidArgument(QStringLiteral("Documents can only be created in a collection."));
        return create(caller, path, request);
    }
    if (!FirestoreNames::isDocumentPath(path))
        throw ApiError::invalidArgument(
            QStringLiteral("\"%1\" is not a document path (it has an odd number of segments).").arg(path.join(u'/')));
    if (request.method == "GET")
        return get(caller, path, request);
    if (request.method == "PATCH")
        return patch(caller, path, request);
    if (request.method == "DELETE")
        return remove(caller, path, request);
    throw ApiError::notFound(QStringLiteral("Not found."));
}

// Gives the canonical form that DocumentWrite expects, so patch, create and commit all store
// fields in the same shape.
ValueMap FirestoreApi::documentFields(const ValueMap& body) const
{
    return TypedValue::normalizeFields(body.value(u"fields"), QStringLiteral("document.fields"), m_root);
}

// The one way to a document for both get and batchGet, so the access check and the replacement
// below hold for both.
std::optional<StoredDocument> FirestoreApi::read(const Caller& caller, const QStringList& path) const
{
    require(AccessRules::canRead(caller, path) || AccessRules::canReadSharedChat(caller, path, m_store));
    // The receipts-sync switch is each account's own, kept where clients neither
    // read nor write; the shared document stands for those who never set it.
    if (caller && path.size() == 2 && path[0] == QLatin1StringView("app_config") &&
        path[1] == QLatin1StringView("ondara_sync")) {
        std::optional<StoredDocument> own = m_store.get(QStringLiteral("ondara_sync/") + *caller);
        if (own) {
            // The account's own document takes on the path that was asked for, so the answer names
            // app_config/ondara_sync and not the place it was read from. Without a document of its
            // own, the account falls through to the shared one.
            own->path = path.join(u'/');
            return own;
        }
    }
    return m_store.get(path.join(u'/'));
}

ApiReply FirestoreApi::get(const Caller& caller, const QStringList& path, const ApiRequest& request)
{
    rejectUnsupported(request, {"mask.fieldPaths", "transaction", "readTime"});
    const std::optional<StoredDocument> doc = read(caller, path);
    // Reached only by callers that read let through, so others are refused without learning here
    // whether the document exists.
    if (!doc)
        throw ApiError::notFound(
            QStringLiteral("Document \"%1\" not found.").arg(FirestoreNames::documentName(m_root, path.join(u'/'))));
    return ApiReply::json(Json::write(FirestoreNames::renderDocument(m_root, *doc)));
}

// The body may hold name, createTime and updateTime, as a document read earlier does, but they are
// not used: the path comes from the address and the times from the store and the clock.
ApiReply FirestoreApi::patch(const Caller& caller, const QStringList& path, const ApiRequest& request)
{
    require(canWriteOrShared(caller, path));
    rejectUnsupported(request, {"mask.fieldPaths"});
    const ValueMap body = parseObjectBody(request.body, {"name", "fields", "createTime", "updateTime"});
    DocumentWrite write;
    write.path = path.join(u'/');
    write.fields = documentFields(body);
    const QStringList mask = request.queryValues(QStringLiteral("updateMask.fieldPaths"));
    // No mask parameter means the document is replaced. This differs from :commit, where an
    // updateMask without paths still sets a mask, and the stored fields are kept.
    if (!mask.isEmpty())
        write.mask = DocumentWriter::parseMask(mask);
    write.precondition = Precondition::fromQuery(request);

    return writeOne(caller, write);
}

ApiReply FirestoreApi::create(const Caller& caller, const QStringList& collection, const ApiRequest& request)
{
    QString id = request.queryValue(QStringLiteral("documentId")).value_or(QString());
    if (!id.isEmpty())
        FirestoreNames::splitPath(id);
    if (id.contains(u'/'))
        throw ApiError::invalidArgument(QStringLiteral("documentId cannot contain \"/\"."));
    const QString collectionPath = collection.join(u'/');
    if (id.isEmpty()) {
        // Draws again while the id is taken. This look happens outside the transaction, so the
        // precondition set below has the last word.
        do {
            id = Crypto::randomId(20);
        } while (m_store.get(collectionPath + u'/' + id));
    }
    // The access rules need the full document path, so the id has to be settled first.
    require(canWriteOrShared(caller, collection + QStringList{id}));
    rejectUnsupported(request, {"mask.fieldPaths"});
    const ValueMap body = parseObjectBody(request.body, {"name", "fields", "createTime", "updateTime"});
    DocumentWrite write;
    write.path = collectionPath + u'/' + id;
    write.fields = documentFields(body);
    // Checked inside writeOne's transaction, so a create cannot replace a document: an id already
    // in use ends in ALREADY_EXISTS.
    write.precondition.kind = Precondition::Kind::Missing;

    return writeOne(caller, write);
}

// For updates only: the answer dereferences doc, which apply leaves empty after a delete.
ApiReply FirestoreApi::writeOne(const Caller& caller, const DocumentWrite& write)
{
    Transaction tx(m_store.database());
    // Read here because apply does not give back the document it replaces, and requireSharedWrite
    // needs both. A refusal throws before commit is reached, so the write does not last.
    const std::optional<StoredDocument> before = m_store.get(write.path);
    const std::optional<StoredDocument> doc = m_writer.apply(write, m_clock.nowMicros());
    requireSharedWrite(caller, write.path, before, doc, m_store);
    tx.commit();
    return ApiReply::json(Json::write(FirestoreNames::renderDocument(m_root, *doc)));
}

// Rests on canWrite alone, without the exception for shared chats, so no verdict on the outcome
// has to follow.
ApiReply FirestoreApi::remove(const Caller& caller, const QStringList& path, const ApiRequest& request)
{
    require(AccessRules::canWrite(caller, path));
    DocumentWrite write;
    write.kind = DocumentWrite::Kind::Delete;
    write.path = path.join(u'/');
    write.precondition = Precondition::fromQuery(request);
    Transaction tx(m_store.database());
    // A document that was not there gives the same empty answer, unless the precondition required
    // it.
    m_writer.apply(write, m_clock.nowMicros());
    tx.commit();
    return ApiReply::json("{}");
}

ApiReply FirestoreApi::runQuery(const Caller& caller, const QStringList& parent, const ApiRequest& request)
{
    // An empty parent stands for the documents root, whose collections have no document above
    // them.
    if (!parent.isEmpty() && !FirestoreNames::isDocumentPath(parent))
        throw ApiError::invalidArgument(QStringLiteral("The parent of a query must be a document or the root."));
    const ValueMap body = parseObjectBody(request.body, {"structuredQuery", "transaction", "newTransaction", "readTime",
                                                         "explainOptions"});
    // These names are in the list of known ones above so that they get this message and not the
    // one for unknown names.
    for (const char* unsupported : {"transaction", "newTransaction", "readTime", "explainOptions"}) {
        if (body.contains(QString::fromLatin1(unsupported)))
            throw ApiError::invalidArgument(
                QStringLiteral("\"%1\" is not supported by this backend.").arg(QLatin1StringView(unsupported)));
    }
    if (!body.contains(u"structuredQuery"))
        throw ApiError::invalidArgument(QStringLiteral("A query needs a structuredQuery."));
    const StructuredQuery query = StructuredQuery::parse(body.value(u"structuredQuery"), parent.join(u'/'), m_root);
    const QStringList collection = query.collectionPath().split(u'/');
    // Kept answers are keyed without the caller and shared between callers, so this check must
    // come before any lookup.
    require(AccessRules::canQuery(caller, collection) || AccessRules::canQuerySharedChat(caller, collection, m_store));

    // A year of documents is written straight from the store onto the answer:
    // neither parsed nor held a second time. Its bytes count in the budget as
    // they come, so answers made side by side cannot outgrow it. After a few
    // writes an answer is the one before it with only the written documents
    // read again, or, when none was written in its collection, the same
    // documents with a new read time.
    const std::optional<bool> wholeDescending = query.wholeCollectionOrder();
    // Set only when encode runs, so once the cache has been asked it tells whether this request
    // made the answer itself.
    std::shared_ptr<AnswerRoom> room;
    const auto encode = [&](const AnswerCache::Answer* base, quint64 baseGeneration) {
        room = std::make_shared<AnswerRoom>();
        const qint64 readMicros = m_clock.nowMicros();
        QueryAnswerWriter writer(m_root, readMicros, room.get());
        // After a false the same writer goes on with a full answer, so a failed attempt must leave
        // nothing behind in it. Without a base the generation is not looked at.
        if (!base || !writer.addUpdated(m_store, query.collectionPath(), wholeDescending, *base, baseGeneration)) {
            if (wholeDescending) {
                const qint64 documents = m_store.countCollection(query.collectionPath());
                // When this gives nothing, the count taken for it serves the writer, which then
                // adds the rows one at a time.
                if (std::optional<AnswerCache::Answer> parts = QueryAnswerParts::make(
                        m_store, m_root, query.collectionPath(), *wholeDescending, documents, readMicros, room.get()))
                    return std::move(*parts);
                writer.expect(documents);
            }
            query.run(m_store, [&](const DocumentRow& row) { writer.add(row); });
        }
        return writer.finish();
    };
    // Until something is written the same query has the same answer, read time
    // included: the documents are what they were at that time.
    const Database::WriteState state = m_store.database().readState();
    // The parent stands in the address and not in the body, so the path must be part of the key:
    // the same body sent under users/u1 and users/u2 asks for different documents. Bodies are
    // compared byte for byte, so the same query spaced differently has an entry of its own.
    const QByteArray key = query.collectionPath().toUtf8() + '\n' + request.body;
    if (state.writing != 0) {
        // The writes under way are acknowledged only once they end: while none
        // has, an answer kept from a read that began just before them is as true
        // for this read as one that holds them, and saves the clients reading
        // meanwhile a year's answer each.
        if (state.noneEnded) {
            if (std::shared_ptr<const AnswerBody> before = m_answers.keptAt(key, state.quietGeneration))
                return ApiReply::json(std::move(before));
        }
        // While a write is under way encode is called directly: the answer is built without a
        // base, serves this request and is not handed to the cache.
        ApiReply reply = ApiReply::json(encode(nullptr, 0).body);
        reply.room = std::move(room);
        return reply;
    }
    ApiReply reply = ApiReply::json(m_answers.answer(key, state.generation, encode));
    // No room means that encode did not run, and there is nothing to hold or forget. The callback
    // captures this, so the API object must outlive it, and the body as a bare pointer, which does
    // not keep the answer alive.
    if (room) {
        // Made here: kept for the next client only while its own client is still there to take it.
        room->setOnAbandoned([this, key, body = reply.sharedBody.get()] { m_answers.forget(key, body); });
        reply.room = std::move(room);
    }
    return reply;
}

ApiReply FirestoreApi::batchGet(const Caller& caller, const ApiRequest& request)
{
    const ValueMap body = parseObjectBody(request.body,
                                          {"documents", "mask", "transaction", "newTransaction", "readTime"});
    for (const char* unsupported : {"mask", "transaction", "newTransaction", "readTime"}) {
        if (body.contains(QString::fromLatin1(unsupported)))
            throw ApiError::invalidArgument(
                QStringLiteral("\"%1\" is not supported by this backend.").arg(QLatin1StringView(unsupported)));
    }
    const Value names = body.value(u"documents");
    if (!names.isList() || names.toList().isEmpty())
        throw ApiError::invalidArgument(QStringLiteral("documents must be a non-empty list of document names."));
    if (names.toList().size() > kMaxBatchGet)
        throw ApiError::invalidArgument(QStringLiteral("A batch get names at most %1 documents.").arg(kMaxBatchGet));
    QList<QStringList> paths;
    // Each name is checked before the first document is read, so a malformed one refuses the whole
    // batch.
    for (const Value& n : names.toList()) {
        if (!n.isString())
            throw ApiError::invalidArgument(QStringLiteral("A document name must be a string."));
        const QStringList path = FirestoreNames::splitPath(FirestoreNames::pathOfName(m_root, n.toString()));
        if (!FirestoreNames::isDocumentPath(path))
            throw ApiError::invalidArgument(QStringLiteral("\"%1\" is not a document path.").arg(path.join(u'/')));
        paths.append(path);
    }
    // Every document must be readable before any is given; all as of one moment.
    QByteArray readTime;
    // Taken once and written into each entry, so that they all carry the same time.
    Rfc3339::appendQuoted(readTime, m_clock.nowMicros());
    QByteArray out("[");
    Database::ReadScope scope(m_store.database());
    // Entries come in the order of the names, and a name given twice is answered twice. If read
    // refuses one document it throws, and what was gathered so far is dropped.
    for (const QStringList& path : std::as_const(paths)) {
        const std::optional<StoredDocument> doc = read(caller, path);
        // The text starts as "[", so a size above 1 means that an entry is already there.
        if (out.size() > 1)
            out.append(',');
        if (doc) {
            out.append("{\"found\":");
            FirestoreNames::writeDocument(out, m_root, *doc);
        } else {
            out.append("{\"missing\":");
            // Written through Json so that characters such as quotes in an id are escaped.
            out.append(Json::write(Value(FirestoreNames::documentName(m_root, path.join(u'/')))));
        }
        out.append(",\"readTime\":");
        out.append(readTime);
        out.append('}');
    }
    out.append(']');
    return ApiReply::json(out);
}

// The names may come in any order, so rules that join several of them, such as a delete with a
// mask, wait until the loop is over.
DocumentWrite FirestoreApi::parseCommitWrite(const Value& entry) const
{
    if (!entry.isMap())
        throw ApiError::invalidArgument(QStringLiteral("Each write must be an object."));
    DocumentWrite write;
    bool haveOperation = false;
    for (const auto& [k, v] : entry.toMap()) {
        if (k == QLatin1StringView("update")) {
            if (!v.isMap())
                throw ApiError::invalidArgument(QStringLiteral("update must be a document."));
            for (const auto& [dk, dv] : v.toMap()) {
                if (dk != QLatin1StringView("name") && dk != QLatin1StringView("fields") &&
                    dk != QLatin1StringView("createTime") && dk != QLatin1StringView("updateTime"))
                    throw ApiError::invalidArgument(QStringLiteral("Unknown name \"%1\" in update.").arg(dk));
            }
            write.kind = DocumentWrite::Kind::Update;
            write.path = FirestoreNames::pathOfName(m_root, v.toMap().value(u"name").toString());
            write.fields = documentFields(v.toMap());
            // exchange gives the old value and sets the flag: the first operation sees false and
            // passes, a second one sees true and is refused.
            if (std::exchange(haveOperation, true))
                throw ApiError::invalidArgument(QStringLiteral("A write holds one of update and delete."));
        } else if (k == QLatin1StringView("delete")) {
            write.kind = DocumentWrite::Kind::Delete;
            write.path = FirestoreNames::pathOfName(m_root, v.toString());
            if (std::exchange(haveOperation, true))
                throw ApiError::invalidArgument(QStringLiteral("A write holds one of update and delete."));
        } else if (k == QLatin1StringView("updateMask")) {
            // An empty object is accepted and gives a mask that names nothing: the update then
            // renews updateTime but keeps the stored fields.
            if (!v.isMap() || (!v.toMap().isEmpty() && !v.toMap().value(u"fieldPaths").isList()))
                throw ApiError::invalidArgument(QStringLiteral("updateMask must hold a list fieldPaths."));
            QStringList paths;
            for (const Value& p : v.toMap().value(u"fieldPaths").toList()) {
                if (!p.isString())
                    throw ApiError::invalidArgument(QStringLiteral("A field path must be a string."));
                paths << p.toString();
            }
            write.mask = DocumentWriter::parseMask(paths);
        } else if (k == QLatin1StringView("currentDocument")) {
            write.precondition = Precondition::fromJson(v);
        } else if (k == QLatin1StringView("updateTransforms") || k == QLatin1StringView("transform") ||
                   k == QLatin1StringView("verify")) {
            throw ApiError::invalidArgument(QStringLiteral("\"%1\" is not supported by this backend.").arg(k));
        } else {
            throw ApiError::invalidArgument(QStringLiteral("Unknown name \"%1\" in a write.").arg(k));
        }
    }
    if (!haveOperation)
        throw ApiError::invalidArgument(QStringLiteral("A write must hold update or delete."));
    if (write.kind == DocumentWrite::Kind::Delete && write.mask)
        throw ApiError::invalidArgument(QStringLiteral("A delete cannot have an update mask."));
    // Checked once here, as the path may have come from update or from delete.
    if (!FirestoreNames::isDocumentPath(write.path.split(u'/')))
        throw ApiError::invalidArgument(QStringLiteral("\"%1\" is not a document path.").arg(write.path));
    return write;
}

// All or nothing: the writes are parsed and their paths judged before the transaction opens, and a
// failure inside it throws before commit.
ApiReply FirestoreApi::commit(const Caller& caller, const ApiRequest& request)
{
    const ValueMap body = parseObjectBody(request.body, {"writes", "transaction"});
    if (body.contains(u"transaction"))
        throw ApiError::invalidArgument(QStringLiteral("Transactions are not supported by this backend."));
    const Value writesValue = body.value(u"writes");
    if (!writesValue.isNull() && !writesValue.isList())
        throw ApiError::invalidArgument(QStringLiteral("writes must be a list."));
    QList<DocumentWrite> writes;
    for (const Value& w : writesValue.toList())
        writes.append(parseCommitWrite(w));
    // Every write must be allowed before any is applied.
    for (const DocumentWrite& w : writes)
        require(canWriteOrShared(caller, w.path.split(u'/')));

    // One time for the whole commit, so every document it updates gets the same updateTime, equal
    // to the commitTime in the answer.
    const qint64 commitMicros = m_clock.nowMicros();
    const QString commitTime = Rfc3339::format(commitMicros);
    ValueList results;
    Transaction tx(m_store.database());
    for (const DocumentWrite& w : writes) {
        // Read inside the loop, so a later write sees what an earlier one did. Two writes that
        // create the same document with exists=false fail at the second, and the first is not kept
        // either.
        const std::optional<StoredDocument> before = m_store.get(w.path);
        const std::optional<StoredDocument> doc = m_writer.apply(w, commitMicros);
        requireSharedWrite(caller, w.path, before, doc, m_store);
        // One result for each write, in the order sent; a delete has no time to report and gives
        // an empty object.
        results.append(doc ? ValueMap{{"updateTime", commitTime}} : ValueMap());
    }
    tx.commit();
    return ApiReply::json(Json::write(ValueMap{{"writeResults", results}, {"commitTime", commitTime}}));
}
