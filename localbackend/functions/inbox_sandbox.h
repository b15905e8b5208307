#pragma once

#include "core/value.h"

#include <QByteArray>
#include <QList>
#include <QString>

class Database;

// One file of the sandbox inbox, read: every invoice body it holds as a
// payload, or why it cannot be read.
struct VoceInbox
{
    QString nomeFile;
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

// The files of a folder in name order, each read with the application's FatturaPA reader.
QList<VoceInbox> vociInbox(const QString& cartella);

// The files a user's syncs have already taken, by content: each is handed once,
// whatever it is called now.
class InboxPrese
{
public:
    explicit InboxPrese(Database& db);
    bool presa(const QString& uid, const QByteArray& contenuto) const;
    void segna(const QString& uid, const QString& nomeFile, const QByteArray& contenuto, qint64 micros);

private:
    Database& m_db;
};
