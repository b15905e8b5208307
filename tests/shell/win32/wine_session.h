#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One Wine prefix on a private X display, shared by every case of a test
// run: a fresh prefix takes several seconds to boot.
class WineSession
{
public:
    struct Result
    {
        int exitCode = -1;
        bool finished = false;
        QString output;
        QStringList log; // what the stand-in tools recorded, one line per event
    };

    WineSession() = default;
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    // Empty on success, otherwise why not.
    QString start();

    // Runs `wine program arguments...` in folder with the stand-in flags and
    // extra DLL overrides ("dwmapi=n").
    Result run(const QString& folder, const QString& program, const QStringList& arguments,
               const QStringList& standinFlags = {}, const QString& dllOverrides = {});

    bool regAdd(const QString& key, const QString& name, const QString& type, const QString& data);
    void regDelete(const QString& key, const QString& name);

    static QString windowsPath(const QString& unixPath);
    QString scratchPath(const QString& name) const { return m_dir.filePath(name); }

private:
    QProcessEnvironment environment(const QString& dllOverrides = {}) const;
    int runWine(const QStringList& arguments, int timeoutMs);

    QTemporaryDir m_dir;
    QProcess m_xvfb;
    QString m_display;
    QString m_prefix;
    bool m_serverStarted = false;
    int m_runs = 0;
};
