/*
 * Stores documents as JSON rows keyed by path and keeps the index rows in step with them. Writes
 * hold a WriteMark or a Transaction, change documents first and document_index after, and those
 * that touch documents note it in m_changes, which writtenSince() reads. The scans hand rows to a
 * visitor one at a time without parsing them. Large trees can be marked in removed_trees and then
 * deleted in batches by removeSomeMarked().
 */
#include "localbackend/document_store.h"

#include "core/json.h"
#include "localbackend/database.h"
#include "localbackend/document_index.h"
#include "localbackend/typed_value.h"

namespace {

// Reads columns by position: a query that feeds this must select path, fields, create_time and
// update_time in that order. The bytes are views into SQLite's memory, valid until the next step.
DocumentRow rowOf(const Statement& st)
{
    return DocumentRow{st.bytes(0), st.bytes(1), st.integer(2), st.integer(3)};
}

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

// Copies the row so that it outlives the scan. With parse false, fields stays empty while
// storedFields still holds the JSON.
StoredDocument DocumentRow::document(bool parse) const
{
    StoredDocument d;
    d.path = QString::fromUtf8(path);
    d.storedFields = fields.toByteArray();
    if (parse)
        d.fields = Json::parseObject(d.storedFields);
    d.createMicros = createMicros;
    d.updateMicros = updateMicros;
    return d;
}

DocumentStore::DocumentStore(Database& db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS documents ("
              " path TEXT PRIMARY KEY,"
              " parent TEXT NOT NULL,"
              " fields TEXT NOT NULL,"
              " create_time INTEGER NOT NULL,"
              " update_time INTEGER NOT NULL)");
    m_db.exec("CREATE INDEX IF NOT EXISTS documents_parent ON documents (parent, path)");
    // Comes after the documents table is made, since a rebuild of the index reads it.
    DocumentIndex::open(m_db);
    m_db.exec("CREATE TABLE IF NOT EXISTS removed_trees (path TEXT PRIMARY KEY, removed INTEGER NOT NULL DEFAULT 0)");
}

QString DocumentStore::parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // users/u1 gives users; a path without a slash gives a null string.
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
    const Database::WriteMark mark(m_db);
    // For a path that exists, only fields and update_time change: the row keeps its first
    // create_time whatever doc.createMicros says.
    m_db.prepare("INSERT INTO documents (path, parent, fields, create_time, update_time) VALUES (?, ?, ?, ?, ?)"
                 " ON CONFLICT (path) DO UPDATE SET fields = excluded.fields, update_time = excluded.update_time")
        .bind(1, doc.path)
        .bind(2, parentOf(doc.path))
        .bindBlob(3, Json::write(doc.fields))
        .bind(4, doc.createMicros)
        .bind(5, doc.updateMicros)
        .run();
    DocumentIndex::put(m_db, doc);
    // Still inside the mark, so the generation it records under includes this write's own start.
    recordWrite(doc.path);
}

void DocumentStore::remove(const QString& path)
{
    const Database::WriteMark mark(m_db);
    m_db.prepare("DELETE FROM documents WHERE path = ?").bind(1, path).run();
    DocumentIndex::remove(m_db, path);
    recordWrite(path);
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

qint64 DocumentStore::countCollection(const QString& collectionPath) const
{
    Statement st = m_db.prepare("SELECT count(*) FROM documents WHERE parent = ?");
    st.bind(1, collectionPath);
    return st.step() ? st.integer(0) : 0;
}

void DocumentStore::scanCollection(const QString& collectionPath, bool descending, const Visitor& visit) const
{
    scanCollectionBetween(collectionPath, descending, std::nullopt, std::nullopt, visit);
}

void DocumentStore::scanCollectionBetween(const QString& collectionPath, bool descending,
                                          const std::optional<QByteArray>& low, const std::optional<QByteArray>& high,
                                          const Visitor& visit) const
{
    QByteArray sql = "SELECT path, fields, create_time, update_time FROM documents WHERE parent = ?";
    if (low)
        sql += " AND path >= ?";
    if (high)
        sql += " AND path < ?";
    sql += descending ? " ORDER BY path DESC" : " ORDER BY path";
    Statement st = m_db.prepare(sql.constData());
    st.bind(1, collectionPath);
    // Parameters are numbered in the order the clauses were added: with both bounds low is 2 and
    // high is 3; with high alone, high is 2.
    int n = 1;
    // Bound as text, as the paths are stored: a blob would sort after every text.
    if (low)
        st.bind(++n, QString::fromUtf8(*low));
    if (high)
        st.bind(++n, QString::fromUtf8(*high));
    while (st.step()) {
        if (!visit(rowOf(st)))
            return;
    }
}

// Places are zero-based. One past the end adds nothing, so the result can be shorter than the list
// asked for: three documents and places 0, 2 and 5 give two paths.
QList<QByteArray> DocumentStore::pathsAt(const QString& collectionPath, const QList<qint64>& places) const
{
    Statement st = m_db.prepare("SELECT path FROM documents WHERE parent = ? ORDER BY path LIMIT 1 OFFSET ?");
    QList<QByteArray> out;
    for (const qint64 place : places) {
        st.bind(1, collectionPath).bind(2, place);
        if (st.step())
            out.append(st.bytes(0).toByteArray());
        st.reset();
    }
    return out;
}

// Walks the index in key order and fetches each document by its path; equal keys go by path in the
// same direction. A document without scan.field has no index row and is not visited. The visitor
// ends the scan by returning false.
void DocumentStore::scanIndex(const IndexScan& scan, const Visitor& visit) const
{
    QByteArray sql = "SELECT d.path, d.fields, d.create_time, d.update_time FROM document_index i"
                     " JOIN documents d ON d.path = i.path WHERE i.parent = ? AND i.field = ?";
    if (scan.low)
        sql += scan.lowInclusive ? " AND i.key >= ?" : " AND i.key > ?";
    if (scan.high)
        sql += scan.highInclusive ? " AND i.key <= ?" : " AND i.key < ?";
    sql += scan.descending ? " ORDER BY i.key DESC, i.path DESC" : " ORDER BY i.key, i.path";
    Statement st = m_db.prepare(sql.constData());
    st.bind(1, scan.collectionPath);
    st.bind(2, scan.field);
    int n = 2;
    if (scan.low)
        st.bindBlob(++n, *scan.low);
    if (scan.high)
        st.bindBlob(++n, *scan.high);
    while (st.step()) {
        if (!visit(rowOf(st)))
            return;
    }
}

bool DocumentStore::visit(const QByteArray& path, const Visitor& visit) const
{
    Statement st = m_db.prepare("SELECT path, fields, create_time, update_time FROM documents WHERE path = ?");
    st.bind(1, QString::fromUtf8(path));
    if (!st.step())
        return false;
    // The visitor's answer is ignored; the result says only whether the document exists.
    visit(rowOf(st));
    return true;
}

std::optional<QList<QByteArray>> DocumentStore::writtenSince(quint64 generation) const
{
    // The snapshot starts at its first read: a write committed before then has recorded its paths.
    m_db.prepare("SELECT 1 FROM documents LIMIT 1").step();
    // Read after the probe: the other way round, a write committing in between could be in the
    // snapshot but missing from this list.
    return m_changes.since(generation);
}

void DocumentStore::recordWrite(const QString& path)
{
    m_changes.record(m_db.writeState().generation, path.toUtf8());
}

void DocumentStore::recordUnnamedWrite()
{
    m_changes.recordUnnamed(m_db.writeState().generation);
}

bool DocumentStore::hasUnorderedKeys(const QString& collectionPath, const QString& field) const
{
    Statement st = m_db.prepare("SELECT 1 FROM document_index WHERE parent = ? AND field = ? AND key >= ? LIMIT 1");
    // The bound is a single byte: compared byte by byte, it is at or below every key whose first
    // byte is firstUnorderedKey or higher.
    st.bind(1, collectionPath).bind(2, field).bindBlob(3, QByteArray(1, TypedValue::firstUnorderedKey));
    return st.step();
}

qint64 DocumentStore::removeTree(const QString& path)
{
    const Database::WriteMark mark(m_db);
    // '/' + 1 is '0': the range holds exactly the paths that start with path + "/".
    m_db.prepare("DELETE FROM documents WHERE path = ? OR (path >= ? AND path < ?)")
        .bind(1, path)
        .bind(2, path + u'/')
        .bind(3, path + u'0')
        .run();
    // Read before the index delete, which would replace the count.
    const qint64 removed = m_db.changes();
    DocumentIndex::removeTree(m_db, path);
    recordUnnamedWrite();
    return removed;
}

void DocumentStore::markTreeForRemoval(const QString& path)
{
    const Database::WriteMark mark(m_db);
    // A tree already marked keeps its row, and with it the count so far.
    m_db.prepare("INSERT OR IGNORE INTO removed_trees (path) VALUES (?)").bind(1, path).run();
}

bool DocumentStore::hasMarkedTrees() const
{
    return m_db.prepare("SELECT 1 FROM removed_trees LIMIT 1").step();
}

// Removes one batch of the tree marked first, in one transaction. With limit 100 and a root
// document with 250 below it, the running count goes 101, 201, 251; the third call finds 50, fewer
// than the limit, so it drops the marker and returns the tree. An empty result means either
// nothing is marked or more is left, which hasMarkedTrees() tells apart. The limit must be at
// least 1, or found < limit could not become true.
std::optional<DocumentStore::RemovedTree> DocumentStore::removeSomeMarked(int limit)
{
    Transaction tx(m_db);
    Statement first = m_db.prepare("SELECT path, removed FROM removed_trees ORDER BY rowid LIMIT 1");
    if (!first.step())
        return std::nullopt;
    // Recorded before the commit, so whoever sees the deletions in a snapshot finds them recorded.
    recordUnnamedWrite();
    RemovedTree tree{first.text(0), first.integer(1)};
    // The tree's range in key order, each batch from where the last one ended;
    // plain ranges, so SQLite walks the keys instead of the tables.
    const QString below = tree.path + u'/';
    const QString above = tree.path + u'0';
    m_db.prepare("DELETE FROM documents WHERE path = ?").bind(1, tree.path).run();
    tree.documents += m_db.changes();
    m_db.prepare("DELETE FROM document_index WHERE path = ?").bind(1, tree.path).run();
    Statement batch = m_db.prepare("SELECT path FROM documents WHERE path >= ? AND path < ? ORDER BY path LIMIT ?");
    batch.bind(1, below).bind(2, above).bind(3, qint64(limit));
    QString last;
    int found = 0;
    while (batch.step()) {
        last = batch.text(0);
        ++found;
    }
    if (found > 0) {
        // The batch came in path order, so last is its greatest path and this range covers just
        // the paths found; the index then loses the same range.
        m_db.prepare("DELETE FROM documents WHERE path >= ? AND path <= ?").bind(1, below).bind(2, last).run();
        tree.documents += m_db.changes();
        m_db.prepare("DELETE FROM document_index WHERE path >= ? AND path <= ?").bind(1, below).bind(2, last).run();
    }
    // A full batch may have been exactly the rest of the tree: the next call then finds none and
    // finishes it.
    if (found < limit) {
        m_db.prepare("DELETE FROM removed_trees WHERE path = ?").bind(1, tree.path).run();
        tx.commit();
        return tree;
    }
    m_db.prepare("UPDATE removed_trees SET removed = ? WHERE path = ?")
        .bind(1, tree.documents)
        .bind(2, tree.path)
        .run();
    tx.commit();
    return std::nullopt;
}
