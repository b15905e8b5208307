#pragma once

#include "localbackend/document_store.h"
#include "localbackend/field_path.h"

#include <QList>

#include <optional>

struct ApiRequest;

// currentDocument of a write.
struct Precondition
{
    enum class Kind { None, Exists, Missing, UpdateTime };
    Kind kind = Kind::None;
    qint64 updateMicros = 0;

    // From the query parameters currentDocument.exists / currentDocument.updateTime.
    static Precondition fromQuery(const ApiRequest& request);
    // From a write's "currentDocument" object.
    static Precondition fromJson(const Value& object);
};

// One write as a PATCH, a POST, a DELETE or an entry of :commit describes it.
struct DocumentWrite
{
    enum class Kind { Update, Delete };
    Kind kind = Kind::Update;
    QString path;
    ValueMap fields;                      // canonical typed values
    std::optional<QList<FieldPath>> mask; // without one the document is replaced
    Precondition precondition;
};

// Applies writes to the store, checking each precondition first. The caller
// holds the transaction, so a refused write of a :commit leaves nothing behind.
class DocumentWriter
{
public:
    DocumentWriter(DocumentStore& store, QString documentsRoot);

    // The document after the write, or nothing after a delete. Throws ApiError
    // (NOT_FOUND, ALREADY_EXISTS, FAILED_PRECONDITION) when the precondition fails.
    std::optional<StoredDocument> apply(const DocumentWrite& write, qint64 commitMicros);

    // The mask of updateMask.fieldPaths texts; throws INVALID_ARGUMENT on a bad path.
    static QList<FieldPath> parseMask(const QStringList& paths);

private:
    void check(const DocumentWrite& write, const std::optional<StoredDocument>& current) const;

    DocumentStore& m_store;
    QString m_root;
};
