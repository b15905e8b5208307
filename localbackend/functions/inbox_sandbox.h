#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class Database;

// One file of the sandbox inbox, read: every invoice body it holds as a
// payload, or why it cannot be read.
struct VoceInbox
{
    QString nomeFile;
    qint64 dimensione = 0;
    qint64 modificatoMs = 0;
    QByteArray sha256;
    QByteArray contenuto;
    QString contentType; // application/xml, application/pkcs7-mime or application/zip
    QList<ValueMap> payload;
    QString errore; // set when payload is empty
};

// The sandbox's inbox of received invoices: inbox/ of the data folder, one
// folder per user named after the uid (inbox/<uid>/). Whatever is dropped there
// (plain XML, .p7m, base64, zip) is what the intermediary hands that user on
// the next sync; hidden files and links are left alone.
QString cartellaInbox(Database& db);
// Empty for a uid that is not a plain name, so no uid reaches outside inbox/.
QString cartellaInboxUtente(Database& db, const QString& uid);

// A file of the folder as the listing shows it, not yet read.
struct FileInbox
{
    QString nome;
    QString percorso;
    qint64 dimensione = 0;
    qint64 modificatoMs = 0;
};
// The files of a folder in name order.
QList<FileInbox> fileInbox(const QString& cartella);
// One file read with the application's FatturaPA reader; false when it went meanwhile.
bool leggiVoceInbox(const FileInbox& file, VoceInbox* voce);

// The files a user's syncs have already taken, by content: each is handed once,
// whatever it is called now. The files already looked at are kept by name, size,
// time and digest, so a sync does not read them again.
class InboxPrese
{
public:
    struct Vista
    {
        qint64 dimensione = 0;
        qint64 modificatoMs = 0;
    };

    explicit InboxPrese(Database& db);
    bool presa(const QString& uid, const QByteArray& sha256) const;
    void segna(const QString& uid, const QString& nomeFile, const QByteArray& sha256, qint64 micros);
    void segnaVista(const VoceInbox& voce, const QString& uid);
    // The files looked at for uid, by name; reads only, so any connection serves.
    static QHash<QString, Vista> viste(Database& db, const QString& uid);

private:
    Database& m_db;
};
