#pragma once

#include "core/value.h"
#include "localbackend/field_path.h"

#include <QByteArray>
#include <QList>

class Database;
struct StoredDocument;

// The fields the application's queries filter and order by, kept beside each
// document as (parent, field, key, path) rows whose keys compare byte for byte
// as Firestore orders the values, so a query reads only what it returns.
namespace DocumentIndex {

// Changing the list or the key form rebuilds the index when the store opens.
const QList<FieldPath>& indexedFields();
bool isIndexed(const FieldPath& field);

// Creates the table, and fills it when it is missing or was built by another form.
void open(Database& db);
void put(Database& db, const StoredDocument& doc);
void remove(Database& db, const QString& path);
// path and everything under it.
void removeTree(Database& db, const QString& path);

} // namespace DocumentIndex
