#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Database;

struct StoredObject
{
    QString bucket;
    QString name;
    QString contentType;
    QByteArray data;
    qint64 generation = 0;
    qint64 createdMicros = 0;
    qint64 updatedMicros = 0;
    QString downloadToken;
};

// Objects of the storage buckets, kept as blobs in the same SQLite file as
// everything else, so an upload is as durable as a document write.
class ObjectStore
{
public:
    explicit ObjectStore(Database& db);

    std::optional<StoredObject> get(const QString& bucket, const QString& name) const;
    void put(const StoredObject& object);
    bool remove(const QString& bucket, const QString& name);
    // Every object whose name starts with the prefix, in any bucket.
    qint64 removeWithPrefix(const QString& prefix);
    // The bytes of the objects whose names start with the prefix, in any bucket.
    qint64 bytesWithPrefix(const QString& prefix) const;

private:
    Database& m_db;
};
