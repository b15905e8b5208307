#pragma once

#include "core/value.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoroTask>

#include <optional>

class RestAuth;

// One write of a commit: a merge of the map's top-level keys, a replacement
// by the map, or a delete.
struct RestWrite
{
    enum class Kind { Merge, Replace, Delete };
    QString path; // document path
    ValueMap data;
    Kind kind = Kind::Merge;
};

// A document as a write left it, for whoever holds copies of documents: the
// fields the store answered with, the top-level keys a merge replaced (when
// the store's answer does not hold the document), or its deletion.
struct RestWritten
{
    enum class Kind { Whole, Merge, Deleted };
    QString path; // document path
    ValueMap data;
    Kind kind = Kind::Whole;
};

// One condition of a query: field path, operator, value.
struct RestWhere
{
    QString field;
    QString op;
    Value value;
};

// The document store client: plain maps in and out, each request
// authenticated with the session's id token, every successful write
// announced on the backend's change stream with the paths it wrote. A read
// identical to one in flight shares its answer (RestLoads). Keeps nothing but
// the session, so it can be thrown away while its calls are still running.
class RestFirestore
{
public:
    explicit RestFirestore(RestAuth* auth) : m_auth(auth) {}

    // The document's fields, or nothing when it does not exist.
    QCoro::Task<std::optional<ValueMap>> getDoc(QString path) const;
    // Merge: only the map's top-level keys are replaced; replace: the document becomes the map.
    // A merge of an empty map writes nothing.
    QCoro::Task<> setDoc(QString path, ValueMap data, bool merge = true) const;
    // The new document's id.
    QCoro::Task<QString> addDoc(QString collectionPath, ValueMap data) const;
    // A missing document counts as deleted.
    QCoro::Task<> deleteDoc(QString path) const;
    // The writes as commits of at most kMaxCommitWrites each (the backend's
    // limit), in order; each commit is all or nothing, and a refused one
    // stops the rest. One change notification for all that went in.
    QCoro::Task<> commit(QList<RestWrite> writes) const;
    static constexpr qsizetype kMaxCommitWrites = 500;
    // The documents at `paths`, each path with its fields or nothing when it
    // does not exist, read in batches of at most kMaxBatchGet (the backend's
    // limit). Not shared with a read in flight: it is asked for a fresher copy.
    QCoro::Task<QHash<QString, std::optional<ValueMap>>> getDocs(QStringList paths) const;
    static constexpr qsizetype kMaxBatchGet = 100;
    // The collection's direct children, each with "id" set to its document id.
    // Operators: "==", "!=", "<", "<=", ">", ">=", "array-contains",
    // "array-contains-any", "in", "not-in"; any other fails the call.
    QCoro::Task<QList<ValueMap>> query(QString collectionPath, QList<RestWhere> where = {},
                                       std::optional<QString> orderBy = std::nullopt, bool descending = false,
                                       std::optional<int> limit = std::nullopt) const;

    // The structuredQuery body of query(), as sent.
    static QByteArray queryBody(const QString& collectionId, const QList<RestWhere>& where,
                                const std::optional<QString>& orderBy, bool descending,
                                const std::optional<int>& limit);
    // The query string of a merge write: one updateMask.fieldPaths per top-level key.
    static QByteArray updateMask(const ValueMap& data);

private:
    QString sharingKey(const char* kind, const QString& path) const;

    RestAuth* m_auth;
};
