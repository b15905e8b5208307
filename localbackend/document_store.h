#pragma once

#include "core/value.h"
#include "localbackend/change_log.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class Database;

// One stored document: its path below the documents root ("users/u1/fatture/x"),
// its typed-value fields in canonical form, and its times in microseconds.
struct StoredDocument
{
    QString path;
    ValueMap fields;
    qint64 createMicros = 0;
    qint64 updateMicros = 0;
    // The fields' JSON as the store read it, so an answer that passes the
    // document on unchanged need not write it again; empty when built in memory.
    QByteArray storedFields{};
};

// One stored document as the store reads it, valid while the visitor that is
// given it runs: UTF-8 path, the fields' stored JSON, times in microseconds.
struct DocumentRow
{
    QByteArrayView path;
    QByteArrayView fields;
    qint64 createMicros = 0;
    qint64 updateMicros = 0;

    // A copy that outlives the visit; without `parse` its fields are left empty.
    StoredDocument document(bool parse) const;
};

// Documents in SQLite, keyed by path, with the parent collection indexed so a
// query reads one collection only, and the queried fields indexed beside them
// (DocumentIndex) in the same transaction as every write.
class DocumentStore
{
public:
    // The documents of one collection in the order of one indexed field's keys,
    // then of their paths, between two keys.
    struct IndexScan
    {
        QString collectionPath;
        QString field;
        std::optional<QByteArray> low;
        bool lowInclusive = true;
        std::optional<QByteArray> high;
        bool highInclusive = true;
        bool descending = false;
    };
    // Given each document in turn; false stops the scan.
    using Visitor = std::function<bool(const DocumentRow&)>;

    explicit DocumentStore(Database& db);

    std::optional<StoredDocument> get(const QString& path) const;
    void put(const StoredDocument& doc);
    void remove(const QString& path);
    // The documents directly in a collection, ordered by id.
    QList<StoredDocument> collection(const QString& collectionPath) const;
    qint64 countCollection(const QString& collectionPath) const;
    void scanCollection(const QString& collectionPath, bool descending, const Visitor& visit) const;
    // The same between two paths: from `low` on, below `high`; either open when not given.
    void scanCollectionBetween(const QString& collectionPath, bool descending, const std::optional<QByteArray>& low,
                               const std::optional<QByteArray>& high, const Visitor& visit) const;
    // The path of the collection's document at each place of the order by id,
    // counted from 0; those past its end are left out.
    QList<QByteArray> pathsAt(const QString& collectionPath, const QList<qint64>& places) const;
    void scanIndex(const IndexScan& scan, const Visitor& visit) const;
    // Some document of the collection has a value of the field whose key gives its kind only.
    bool hasUnorderedKeys(const QString& collectionPath, const QString& field) const;
    // The document at path and everything under it; gives how many went.
    qint64 removeTree(const QString& path);
    // The same, in the caller's transaction only as a mark: the documents go
    // afterwards, a bounded batch at a time (removeSomeMarked), so others write
    // between the batches. A mark outlives a restart.
    void markTreeForRemoval(const QString& path);
    bool hasMarkedTrees() const;
    // One batch of at most `limit` documents of the first marked tree, in a
    // transaction of its own; gives the tree and how many it has lost in all
    // once it is gone, else nothing.
    struct RemovedTree
    {
        QString path;
        qint64 documents = 0;
    };
    std::optional<RemovedTree> removeSomeMarked(int limit);

    // The document at `path` given to `visit` as a scan would give it; false when there is none.
    bool visit(const QByteArray& path, const Visitor& visit) const;
    // The paths written since `generation`, told on this thread's snapshot: every
    // write it holds is among them. Nothing when that is no longer known.
    std::optional<QList<QByteArray>> writtenSince(quint64 generation) const;

    Database& database() const { return m_db; }

    static QString parentOf(const QString& path);

private:
    void recordWrite(const QString& path);
    void recordUnnamedWrite();

    Database& m_db;
    ChangeLog m_changes;
};
