#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The real brivana-local-backend run for a test: a free port on 127.0.0.1 and a
// data folder of its own that lives as long as this object, so a restart after
// stop() or kill() finds the same data.
class LocalBackendProcess
{
public:
    LocalBackendProcess();
    ~LocalBackendProcess();

    // Starts the server and gives its base address (http://127.0.0.1:PORT), or an
    // empty URL when it did not come up (errorText() says why).
    // `options` go to the program as they stand (--storage-quota 1, …).
    QUrl start(const QString& seedFile = QString(), const QStringList& options = {});
    void stop(); // SIGTERM and a clean exit
    void kill(); // SIGKILL, as a crash would
    bool isRunning() const;
    qint64 pid() const; // 0 when not running
    // A memory figure of the server's /proc status ("VmRSS:", "VmHWM:" for its peak), in KiB; -1 when unknown.
    qint64 memoryKb(const char* field) const;

    QUrl baseUrl() const { return m_baseUrl; }
    // The listener of the sandbox pages (signing, payment, ...): http://127.0.0.1:PORT.
    QUrl sandboxUrl() const { return m_sandboxUrl; }
    quint16 port() const { return quint16(m_baseUrl.port()); }
    QString dataDir() const;
    QString outboxDir() const;
    QString projectId() const { return QStringLiteral("demo-brivana"); }
    QString errorText() const { return m_error; }
    QString serverLog() const; // what the server wrote to standard error so far, restarts included
    QString logFile() const;
    // The server's process (the one whose arguments name this data folder), -1 when none runs.
    qint64 serverPid() const;
    // A line of the server's /proc status in KiB ("VmRSS:", "VmHWM:"), -1 when unknown.
    qint64 serverMemoryKb(const QByteArray& field) const;
    // The one-time code of the signing message in the outbox that carries this
    // signing link, as the signer reads it; empty when no message does.
    QString codiceFirma(const QString& link) const;

    // Bases in the shape of backend.ini.
    QString identityBase() const;    // .../identitytoolkit.googleapis.com
    QString secureTokenBase() const; // .../securetoken.googleapis.com
    QString firestoreBase() const;   // the client appends /v1/projects/...
    QString functionsBase() const;   // .../demo-brivana/europe-west1
    QString storageBase() const;     // the client appends /v0/b/...

    static QString executable();
    static QString demoSeedFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QUrl m_baseUrl;
    QUrl m_sandboxUrl;
    QString m_error;
};
