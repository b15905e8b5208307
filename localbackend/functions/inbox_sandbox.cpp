/*
 * Turns the files in a user's inbox folder into invoice entries and remembers in the database
 * which were dealt with. The folder path is derived from the database's own location and the uid,
 * fileInbox lists what lies there, and leggiVoceInbox reads one file into an entry with its hash,
 * content type and either payloads or an error. InboxPrese keeps two tables per user: contents
 * taken, known by hash, and files seen, known by name.
 */
#include "localbackend/functions/inbox_sandbox.h"

#include "core/readers/fattura_xml_reader.h"
#include "core/readers/xml_tree.h"
#include "localbackend/crypto.h"
#include "localbackend/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

// As large as a zip the reader would inflate: anything bigger is not an invoice.
constexpr qint64 kMaxFile = 20 * 1024 * 1024;

// Goes by the leading bytes first, so a zip named .p7m still counts as a zip. After that the name
// decides, and only content starting with '<' under another name is XML.
QString tipoContenuto(const QString& nome, const QByteArray& bytes)
{
    if (bytes.startsWith("PK"))
        return QStringLiteral("application/zip");
    // Whitespace is trimmed on both sides of a UTF-8 byte order mark, since either may stand
    // before the first '<'.
    QByteArray inizio = bytes.left(64).trimmed();
    if (inizio.startsWith("\xEF\xBB\xBF"))
        inizio = inizio.mid(3).trimmed();
    if (nome.endsWith(QLatin1String(".p7m"), Qt::CaseInsensitive) || !inizio.startsWith('<'))
        return QStringLiteral("application/pkcs7-mime");
    return QStringLiteral("application/xml");
}

// Fills payload with one item per document body in the invoice, or sets errore at the first stage
// that fails: extracting the XML, parsing it, or reading the bodies.
void leggi(VoceInbox& voce)
{
    const std::optional<QString> xml = FatturaXmlReader::instance().xmlDaBytes(voce.contenuto);
    if (!xml) {
        voce.errore = QStringLiteral("non contiene una fattura elettronica leggibile.");
        return;
    }
    const std::optional<XmlTree> albero = XmlTree::parse(*xml);
    if (!albero) {
        voce.errore = QStringLiteral("l'XML della fattura è malformato.");
        return;
    }
    try {
        for (const FatturaXml& body : FatturaXmlReader::parseFattura(*albero))
            voce.payload.append(body.payload);
        if (voce.payload.isEmpty())
            voce.errore = QStringLiteral("la fattura non ha nessun documento.");
    } catch (const FatturaXmlError& e) {
        // An entry with an error must not carry payloads as well.
        voce.payload.clear();
        voce.errore = e.message();
    }
}

} // namespace

QString cartellaInbox(Database& db)
{
    // SQLite knows the path of its main file, so the inbox lies beside the database without a
    // separate setting.
    const char* file = sqlite3_db_filename(db.handle(), "main");
    const QString cartellaDati = file ? QFileInfo(QString::fromUtf8(file)).absolutePath() : QString();
    return QDir(cartellaDati).filePath(QStringLiteral("inbox"));
}

QString cartellaInboxUtente(Database& db, const QString& uid)
{
    // The uid becomes a folder name, so it may hold no dots or slashes: "../x" gives an empty path
    // instead of one outside the inbox.
    static const QRegularExpression nomeSemplice(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    if (!nomeSemplice.match(uid).hasMatch())
        return {};
    return QDir(cartellaInbox(db)).filePath(uid);
}

QList<FileInbox> fileInbox(const QString& cartella)
{
    QList<FileInbox> out;
    // QDir takes an empty path as the current directory, so without this check a refused uid would
    // list the files there.
    if (cartella.isEmpty())
        return out;
    // Symbolic links are left out, and sorting by name gives a repeatable order.
    const QFileInfoList files = QDir(cartella).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable,
                                                             QDir::Name);
    out.reserve(files.size());
    for (const QFileInfo& info : files)
        out.append(FileInbox{info.fileName(), info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    return out;
}

bool leggiVoceInbox(const FileInbox& file, VoceInbox* voce)
{
    QFile f(file.percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false; // taken away meanwhile: the next sync sees what is there
    voce->nomeFile = file.nome;
    voce->dimensione = file.dimensione;
    voce->modificatoMs = file.modificatoMs;
    // No more than the file holds (and one byte past the cap): QIODevice::read
    // sets aside the whole maximum first, 20 MiB for every small file.
    voce->contenuto = f.read(qMin(f.size(), kMaxFile) + 1);
    // The hash covers the bytes read, which for a file over the cap is only its beginning.
    voce->sha256 = Crypto::sha256(voce->contenuto);
    voce->contentType = tipoContenuto(voce->nomeFile, voce->contenuto);
    // The extra byte tells a full file from one too large: exactly 20971520 bytes pass, while a
    // larger file yields 20971521 and is not parsed.
    if (voce->contenuto.size() > kMaxFile)
        voce->errore = QStringLiteral("è troppo grande per essere una fattura.");
    else
        leggi(*voce);
    // True means the file could be opened, not that it is an invoice; the caller has to look at
    // errore.
    return true;
}

InboxPrese::InboxPrese(Database& db) : m_db(db)
{
    // The key is the content, so a renamed copy counts as taken for the same user, while another
    // user can still take it.
    m_db.exec("CREATE TABLE IF NOT EXISTS sdi_sandbox_inbox_taken (uid TEXT NOT NULL, sha256 BLOB NOT NULL, "
              "file_name TEXT NOT NULL, taken INTEGER NOT NULL, PRIMARY KEY (uid, sha256))");
    m_db.exec("CREATE TABLE IF NOT EXISTS sdi_sandbox_inbox_seen (uid TEXT NOT NULL, file_name TEXT NOT NULL, "
              "size INTEGER NOT NULL, modified_ms INTEGER NOT NULL, sha256 BLOB NOT NULL, "
              "PRIMARY KEY (uid, file_name))");
}

bool InboxPrese::presa(const QString& uid, const QByteArray& sha256) const
{
    Statement st = m_db.prepare("SELECT 1 FROM sdi_sandbox_inbox_taken WHERE uid = ? AND sha256 = ?");
    st.bind(1, uid).bindBlob(2, sha256);
    return st.step();
}

void InboxPrese::segna(const QString& uid, const QString& nomeFile, const QByteArray& sha256, qint64 micros)
{
    // Marking the same content again keeps the first name and time.
    m_db.prepare("INSERT OR IGNORE INTO sdi_sandbox_inbox_taken (uid, sha256, file_name, taken) VALUES (?, ?, ?, ?)")
        .bind(1, uid)
        .bindBlob(2, sha256)
        .bind(3, nomeFile)
        .bind(4, micros)
        .run();
}

void InboxPrese::segnaVista(const VoceInbox& voce, const QString& uid)
{
    // One row per file name: a changed file replaces its earlier size, time and hash.
    m_db.prepare("INSERT OR REPLACE INTO sdi_sandbox_inbox_seen (uid, file_name, size, modified_ms, sha256) "
                 "VALUES (?, ?, ?, ?, ?)")
        .bind(1, uid)
        .bind(2, voce.nomeFile)
        .bind(3, voce.dimensione)
        .bind(4, voce.modificatoMs)
        .bindBlob(5, voce.sha256)
        .run();
}

QHash<QString, InboxPrese::Vista> InboxPrese::viste(Database& db, const QString& uid)
{
    QHash<QString, Vista> out;
    // Unlike the constructor, this creates nothing. The table may not exist yet, and SQLite can't
    // prepare a select on a missing table, so that case answers with an empty hash.
    Statement tabella = db.prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sdi_sandbox_inbox_seen'");
    if (!tabella.step())
        return out;
    Statement st = db.prepare("SELECT file_name, size, modified_ms FROM sdi_sandbox_inbox_seen WHERE uid = ?");
    st.bind(1, uid);
    while (st.step())
        out.insert(st.text(0), Vista{st.integer(1), st.integer(2)});
    return out;
}
