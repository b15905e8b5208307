#pragma once

#include "core/value.h"

#include <QString>
#include <QStringList>

struct StoredDocument;
struct DocumentRow;

// Resource names of the document store and the JSON form of a document.
namespace FirestoreNames {

// "projects/{project}/databases/(default)/documents"
QString documentsRoot(const QString& project);
QString documentName(const QString& root, const QString& path);

// Splits a path below the root ("users/u1/clienti") into its segments; throws
// ApiError(INVALID_ARGUMENT) on an empty, "." or ".." segment or a reserved id.
QStringList splitPath(const QString& path);
// The path of a full resource name of this database; throws when it names another.
QString pathOfName(const QString& root, const QString& name);

bool isDocumentPath(const QStringList& segments);
bool isCollectionPath(const QStringList& segments);

// {"name", "fields" (left out when empty, as Firestore does), "createTime", "updateTime"}
ValueMap renderDocument(const QString& root, const StoredDocument& doc);
// The same document as JSON text onto `out`, its fields as the store read them when it did.
void writeDocument(QByteArray& out, const QString& root, const StoredDocument& doc);
// The same from a row of the store, its stored fields copied as they are.
void writeDocument(QByteArray& out, const QString& root, const DocumentRow& row);

} // namespace FirestoreNames
