#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

// Documents in SQLite, keyed by path, with the parent collection indexed so a
// query reads one collection only.
class DocumentStore
{
public:
    explicit DocumentStore(Database& db);

    std::optional<StoredDocument> get(const QString& path) const;
    void put(const StoredDocument& doc);
    void remove(const QString& path);
    // The documents directly in a collection, ordered by id.
    QList<StoredDocument> collection(const QString& collectionPath) const;
    // The document at path and everything under it; gives how many went.
    qint64 removeTree(const QString& path);

    Database& database() const { return m_db; }

    static QString parentOf(const QString& path);

private:
    Database& m_db;
};
