#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class Database;

struct OriginaleSandbox
{
    QString id;
    QString nomeFile;
    QString contentType;
    QByteArray contenuto;
};

// The documents the sandbox SdI has received, each owned by the user who sent
// it, kept in the backend's own table so the issue and its file are one transaction.
class ArchivioFattureSandbox
{
public:
    explicit ArchivioFattureSandbox(Database& db);

    void salva(const QString& uid, const OriginaleSandbox& originale, qint64 micros);
    // Only the owner's: another user's id reads as unknown.
    std::optional<OriginaleSandbox> trova(const QString& uid, const QString& id) const;

private:
    Database& m_db;
};
