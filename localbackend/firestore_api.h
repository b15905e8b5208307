#pragma once

#include "localbackend/access_rules.h"
#include "localbackend/answer_cache.h"
#include "localbackend/api_request.h"
#include "localbackend/document_writer.h"

#include <optional>

class DocumentStore;
class RequestAuth;
class ServerClock;

// Firestore REST v1 under /v1/projects/{project}/databases/(default)/documents:
// get, patch (update mask, preconditions), create, delete, :runQuery, :commit
// and :batchGet, each checked against the access rules first.
class FirestoreApi
{
public:
    FirestoreApi(DocumentStore& store, const RequestAuth& auth, ServerClock& clock, QString projectId);

    // The most documents one :batchGet may name.
    static constexpr qsizetype kMaxBatchGet = 100;

    ApiReply handle(const ApiRequest& request);
    // The caller of a well-formed query that may read a whole collection (with
    // no index that serves it), told without the store; nothing for any other request.
    std::optional<QString> wholeCollectionQueryCaller(const ApiRequest& request) const;

private:
    ApiReply dispatch(const ApiRequest& request);
    // The document at `path` as the caller may see it; throws when it may not.
    std::optional<StoredDocument> read(const Caller& caller, const QStringList& path) const;
    ApiReply get(const Caller& caller, const QStringList& path, const ApiRequest& request);
    ApiReply patch(const Caller& caller, const QStringList& path, const ApiRequest& request);
    ApiReply create(const Caller& caller, const QStringList& collection, const ApiRequest& request);
    // Applies a write that leaves a document and answers with the document.
    ApiReply writeOne(const Caller& caller, const DocumentWrite& write);
    ApiReply remove(const Caller& caller, const QStringList& path, const ApiRequest& request);
    ApiReply runQuery(const Caller& caller, const QStringList& parent, const ApiRequest& request);
    ApiReply commit(const Caller& caller, const ApiRequest& request);
    ApiReply batchGet(const Caller& caller, const ApiRequest& request);

    DocumentWrite parseCommitWrite(const Value& write) const;
    ValueMap documentFields(const ValueMap& body) const;

    DocumentStore& m_store;
    const RequestAuth& m_auth;
    ServerClock& m_clock;
    QString m_projectId;
    QString m_root;
    DocumentWriter m_writer;
    AnswerCache m_answers;
};
