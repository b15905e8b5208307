#pragma once

#include "localbackend/document_store.h"
#include "localbackend/field_path.h"

#include <QList>

#include <functional>
#include <optional>

// A structuredQuery of :runQuery over one collection.
class StructuredQuery
{
public:
    enum class Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        ArrayContains,
        In,
        NotIn,
        ArrayContainsAny,
        And
    };

    struct Filter
    {
        Op op = Op::And;
        FieldPath field;
        Value value;            // canonical typed value
        QList<Filter> children; // of an AND
    };

    struct Order
    {
        FieldPath field;
        bool descending = false;
    };

    // `parentPath` is "" for the root or a document path; throws ApiError
    // (INVALID_ARGUMENT) on anything malformed or not supported.
    static StructuredQuery parse(const Value& query, const QString& parentPath, const QString& documentsRoot);

    QString collectionPath() const { return m_collectionPath; }
    // The answer in Firestore's order, read through the store's field index where
    // the query allows, each document given as the store holds it.
    void run(const DocumentStore& store, const std::function<void(const DocumentRow&)>& take) const;
    // The same, kept; the documents come with their stored fields only.
    QList<StoredDocument> run(const DocumentStore& store) const;
    // The same answer from every document of the collection.
    QList<StoredDocument> runScan(const DocumentStore& store) const;
    // Every document of the collection in name order, none left out: whether
    // the order is descending; nothing for any other query.
    std::optional<bool> wholeCollectionOrder() const;
    // run() reads through the index.
    bool usesIndex(const DocumentStore& store) const;
    // run() reads every document of the collection whatever it holds, told
    // without the store (a field's values of a kind the index cannot order, which
    // only the store knows of, are left aside).
    bool mayReadWholeCollection() const;

private:
    struct IndexPlan
    {
        DocumentStore::IndexScan scan;
        bool whole = false; // the collection in name order, no index
        bool verify = true; // the filters are not all in the scan's bounds
    };
    // Without a store, as if no value of the field were of a kind the index cannot order.
    std::optional<IndexPlan> plan(const DocumentStore* store) const;

    // The answer from every document of the collection, read one at a time.
    void scan(const DocumentStore& store, const std::function<void(const StoredDocument&)>& take) const;
    bool matches(const Filter& f, const StoredDocument& doc) const;
    std::optional<Value> fieldValue(const StoredDocument& doc, const FieldPath& path) const;
    QList<Order> effectiveOrder() const;

    QString m_collectionPath;
    QString m_root;
    std::optional<Filter> m_where;
    QList<Order> m_orderBy;
    std::optional<qint64> m_limit;
};
