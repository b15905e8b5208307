/*
 * Keeps one row for each indexed field that a document has, with a key that sorts as bytes. open()
 * needs the documents table to exist: it compares the stored form with indexForm() and has
 * rebuild() refill the table when they differ. put() clears a document's rows before insertRows()
 * writes the new ones, and removeTree() drops a whole subtree by path range.
 */
#include "localbackend/document_index.h"

#include "core/json.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/typed_value.h"

#include <QDebug>
#include <QElapsedTimer>

namespace {

// The key form's version and the fields, as stored beside the index.
QString indexForm()
{
    QStringList names;
    for (const FieldPath& f : DocumentIndex::indexedFields())
        names << f.toString();
    return QStringLiteral("1:") + names.join(u',');
}

void insertRows(Statement& insert, const QString& path, const QString& parent, const ValueMap& fields)
{
    for (const FieldPath& f : DocumentIndex::indexedFields()) {
        const std::optional<Value> v = DocumentFields::find(fields, f);
        // An absent field gets no row, so a scan over that field does not meet the document.
        if (!v)
            continue;
        // The statement is reused, and SQLite refuses new bindings on one that has run until it is
        // reset.
        insert.reset();
        insert.bind(1, path).bind(2, f.toString()).bind(3, parent).bindBlob(4, TypedValue::indexKey(*v)).run();
    }
}

void rebuild(Database& db)
{
    QElapsedTimer timer;
    timer.start();
    // The delete, the refill and the stored form commit together: after a failure partway the old
    // form is still there, and the next open() rebuilds again.
    Transaction tx(db);
    db.exec("DELETE FROM document_index");
    Statement insert = db.prepare("INSERT INTO document_index (path, field, parent, key) VALUES (?, ?, ?, ?)");
    Statement all = db.prepare("SELECT path, parent, fields FROM documents");
    qint64 n = 0;
    while (all.step()) {
        insertRows(insert, all.text(0), all.text(1), Json::parseObject(all.blob(2)));
        ++n;
    }
    db.prepare("INSERT INTO store_meta (name, value) VALUES ('document_index', ?)"
               " ON CONFLICT (name) DO UPDATE SET value = excluded.value")
        .bind(1, indexForm())
        .run();
    tx.commit();
    qInfo().noquote()
        << QStringLiteral("[localbackend] query index built over %1 documents in %2 ms").arg(n).arg(timer.elapsed());
}

} // namespace

namespace DocumentIndex {

const QList<FieldPath>& indexedFields()
{
    // What the application's queries filter and order by.
    static const QList<FieldPath> fields = [] {
        QList<FieldPath> out;
        for (const char* name : {"createdAt", "data", "tipo", "anno", "emessa", "letta", "pagato", "descrizione",
                                 "denominazione", "piva", "codiceFiscale"})
            out.append(FieldPath(QStringList{QString::fromLatin1(name)}));
        return out;
    }();
    return fields;
}

bool isIndexed(const FieldPath& field)
{
    return indexedFields().contains(field);
}

void open(Database& db)
{
    db.exec("CREATE TABLE IF NOT EXISTS document_index ("
            " path TEXT NOT NULL,"
            " field TEXT NOT NULL,"
            " parent TEXT NOT NULL,"
            " key BLOB NOT NULL,"
            " PRIMARY KEY (path, field)) WITHOUT ROWID");
    db.exec("CREATE INDEX IF NOT EXISTS document_index_order ON document_index (parent, field, key, path)");
    db.exec("CREATE TABLE IF NOT EXISTS store_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)");
    Statement st = db.prepare("SELECT value FROM store_meta WHERE name = 'document_index'");
    // A store without the entry gives a null string, which differs from the current form, so a new
    // file goes through rebuild() with no documents.
    const QString stored = st.step() ? st.text(0) : QString();
    // A file from before the index, or from another list of fields.
    if (stored != indexForm())
        rebuild(db);
}

void put(Database& db, const StoredDocument& doc)
{
    // Rows are keyed by (path, field), so the plain INSERT below would clash with old ones; this
    // also drops rows of fields the document has lost.
    remove(db, doc.path);
    Statement insert = db.prepare("INSERT INTO document_index (path, field, parent, key) VALUES (?, ?, ?, ?)");
    insertRows(insert, doc.path, DocumentStore::parentOf(doc.path), doc.fields);
}

void remove(Database& db, const QString& path)
{
    db.prepare("DELETE FROM document_index WHERE path = ?").bind(1, path).run();
}

void removeTree(Database& db, const QString& path)
{
    // For a/b the range runs from a/b/ up to but not including a/b0: a/b/c falls inside, a/bc does
    // not.
    db.prepare("DELETE FROM document_index WHERE path = ? OR (path >= ? AND path < ?)")
        .bind(1, path)
        .bind(2, path + u'/')
        .bind(3, path + u'0')
        .run();
}

} // namespace DocumentIndex
