#pragma once

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

// A downloaded archive file: exactly one of the two is set.
struct FileScaricato
{
    std::optional<QByteArray> bytes;
    std::optional<QString> errore; // for the user
};

// Keeps the files of imported F24 forms in the backend's object storage,
// under the signed-in user's folder. No state of its own.
class ArchivioFileService
{
public:
    static ArchivioFileService& instance();

    // The object path, or nothing when storing fails; only a failed token refresh throws.
    QCoro::Task<std::optional<QString>> caricaF24(QByteArray bytes, QString extension, QString mimeType);
    // Never throws: every failure is a message in `errore`.
    QCoro::Task<FileScaricato> scaricaF24(QString path);
    // Never throws, whatever the answer, so the caller's removal always follows.
    QCoro::Task<> elimina(QString path);

    // "users/{uid}/f24/f24_{ms}_{random}.{ext}": the random part keeps two uploads in one
    // millisecond apart; an extension that is not 1-5 lower-case letters or digits becomes "bin".
    static QString percorsoF24(const QString& uid, qint64 millis, const QString& extension);
    // What is left of the caller's extension: empty gives "pdf".
    static QString estensioneSicura(const QString& extension);

private:
    ArchivioFileService() = default;
    QCoro::Task<std::optional<QString>> _token();
};
