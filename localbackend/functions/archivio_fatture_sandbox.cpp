/*
 * Keeps each sent invoice file as a row of one SQL table, stored under its id with the uid of its
 * sender. The constructor creates the table, so salva and trova can rely on it.
 */
#include "localbackend/functions/archivio_fatture_sandbox.h"

#include "localbackend/database.h"

ArchivioFattureSandbox::ArchivioFattureSandbox(Database& db) : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS sdi_sandbox_invoices (id TEXT PRIMARY KEY, uid TEXT NOT NULL, "
              "file_name TEXT NOT NULL, content_type TEXT NOT NULL, content BLOB NOT NULL, created INTEGER NOT NULL)");
}

void ArchivioFattureSandbox::salva(const QString& uid, const OriginaleSandbox& o, qint64 micros)
{
    // A plain INSERT on a primary key: a second file with a used id cannot replace the first.
    m_db.prepare("INSERT INTO sdi_sandbox_invoices (id, uid, file_name, content_type, content, created) "
                 "VALUES (?, ?, ?, ?, ?, ?)")
        .bindAll(o.id, uid, o.nomeFile, o.contentType, o.contenuto, micros)
        .run();
}

std::optional<OriginaleSandbox> ArchivioFattureSandbox::trova(const QString& uid, const QString& id) const
{
    Statement st = m_db.prepare(
        "SELECT file_name, content_type, content FROM sdi_sandbox_invoices WHERE id = ? AND uid = ?");
    st.bind(1, id).bind(2, uid);
    if (!st.step())
        return std::nullopt;
    // Columns are read from 0, while the parameters above are bound from 1.
    return OriginaleSandbox{id, st.text(0), st.text(1), st.blob(2)};
}
