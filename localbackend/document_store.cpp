#include "localbackend/document_store.h"

#include "core/json.h"
#include "localbackend/database.h"

namespace {

StoredDocument rowToDocument(const Statement& st)
{
    StoredDocument d;
    d.path = st.text(0);
    d.storedFields = st.blob(1);
    d.fields = Json::parseObject(d.storedFields);
    d.createMicros = st.integer(2);
    d.updateMicros = st.integer(3);
    return d;
}

} // namespace

DocumentStore::DocumentStore(Database& db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS documents ("
              " path TEXT PRIMARY KEY,"
              " parent TEXT NOT NULL,"
              " fields TEXT NOT NULL,"
              " create_time INTEGER NOT NULL,"
              " update_time INTEGER NOT NULL)");
    m_db.exec("CREATE INDEX IF NOT EXISTS documents_parent ON documents (parent, path)");
}

QString DocumentStore::parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

std::optional<StoredDocument> DocumentStore::get(const QString& path) const
{
    Statement st = m_db.prepare("SELECT path, fields, create_time, update_time FROM documents WHERE path = ?");
    st.bind(1, path);
    if (!st.step())
        return std::nullopt;
    return rowToDocument(st);
}

void DocumentStore::put(const StoredDocument& doc)
{
    m_db.prepare("INSERT INTO documents (path, parent, fields, create_time, update_time) VALUES (?, ?, ?, ?, ?)"
                 " ON CONFLICT (path) DO UPDATE SET fields = excluded.fields, update_time = excluded.update_time")
        .bind(1, doc.path)
        .bind(2, parentOf(doc.path))
        .bindBlob(3, Json::write(doc.fields))
        .bind(4, doc.createMicros)
        .bind(5, doc.updateMicros)
        .run();
}

void DocumentStore::remove(const QString& path)
{
    m_db.prepare("DELETE FROM documents WHERE path = ?").bind(1, path).run();
}

QList<StoredDocument> DocumentStore::collection(const QString& collectionPath) const
{
    Statement st = m_db.prepare(
        "SELECT path, fields, create_time, update_time FROM documents WHERE parent = ? ORDER BY path");
    st.bind(1, collectionPath);
    QList<StoredDocument> out;
    while (st.step())
        out.append(rowToDocument(st));
    return out;
}

qint64 DocumentStore::removeTree(const QString& path)
{
    // '/' + 1 is '0': the range holds exactly the paths that start with path + "/".
    m_db.prepare("DELETE FROM documents WHERE path = ? OR (path >= ? AND path < ?)")
        .bind(1, path)
        .bind(2, path + u'/')
        .bind(3, path + u'0')
        .run();
    return m_db.changes();
}
