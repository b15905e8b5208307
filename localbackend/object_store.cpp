/*
 * Keeps bucket objects as rows of one SQLite table, reached through a Database it only refers to
 * and which must outlive it. The constructor creates the table and its index, so the other methods
 * can rely on both. Single objects are found by bucket and name, while the prefix methods work on
 * a range of names across buckets.
 */
#include "localbackend/object_store.h"

#include "localbackend/database.h"

ObjectStore::ObjectStore(Database& db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS objects ("
              " bucket TEXT NOT NULL,"
              " name TEXT NOT NULL,"
              " content_type TEXT NOT NULL,"
              " data BLOB NOT NULL,"
              " generation INTEGER NOT NULL,"
              " created INTEGER NOT NULL,"
              " updated INTEGER NOT NULL,"
              " download_token TEXT NOT NULL,"
              " PRIMARY KEY (bucket, name))");
    // An account's objects may lie in any bucket: its usage is counted by name.
    m_db.exec("CREATE INDEX IF NOT EXISTS objects_name ON objects (name)");
}

namespace {
// The end of the range of names that start with the prefix, instead of LIKE, whose wildcards the prefix could hold.
QString pastPrefix(const QString& prefix)
{
    // For "users/7/" the end is "users/70", since '0' follows '/' in Unicode. The prefix must not
    // be empty, as back() needs a last character.
    QString upper = prefix;
    upper.back() = QChar(upper.back().unicode() + 1);
    return upper;
}
} // namespace

std::optional<StoredObject> ObjectStore::get(const QString& bucket, const QString& name) const
{
    Statement st = m_db.prepare("SELECT content_type, data, generation, created, updated, download_token"
                                " FROM objects WHERE bucket = ? AND name = ?");
    st.bind(1, bucket).bind(2, name);
    if (!st.step())
        return std::nullopt;
    StoredObject o;
    o.bucket = bucket;
    o.name = name;
    // Columns are counted from 0 in the order of the SELECT, while bind() counts from 1.
    o.contentType = st.text(0);
    o.data = st.blob(1);
    o.generation = st.integer(2);
    o.createdMicros = st.integer(3);
    o.updatedMicros = st.integer(4);
    o.downloadToken = st.text(5);
    return o;
}

void ObjectStore::put(const StoredObject& o)
{
    // An existing row is replaced whole, so the caller has to supply its creation time again to
    // keep it.
    m_db.prepare("INSERT OR REPLACE INTO objects"
                 " (bucket, name, content_type, data, generation, created, updated, download_token)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bindAll(o.bucket, o.name, o.contentType, o.data, o.generation, o.createdMicros, o.updatedMicros,
                 o.downloadToken)
        .run();
}

bool ObjectStore::remove(const QString& bucket, const QString& name)
{
    m_db.prepare("DELETE FROM objects WHERE bucket = ? AND name = ?").bind(1, bucket).bind(2, name).run();
    // Deleting an object that is not there is no error; it gives false.
    return m_db.changes() > 0;
}

qint64 ObjectStore::removeWithPrefix(const QString& prefix)
{
    m_db.prepare("DELETE FROM objects WHERE name >= ? AND name < ?").bind(1, prefix).bind(2, pastPrefix(prefix)).run();
    return m_db.changes();
}

// SUM over no rows is NULL, which COALESCE turns into 0.
qint64 ObjectStore::bytesWithPrefix(const QString& prefix) const
{
    // length() of a blob reads its size, not its bytes.
    Statement st = m_db.prepare("SELECT COALESCE(SUM(length(data)), 0) FROM objects WHERE name >= ? AND name < ?");
    st.bind(1, prefix).bind(2, pastPrefix(prefix));
    return st.step() ? st.integer(0) : 0;
}
