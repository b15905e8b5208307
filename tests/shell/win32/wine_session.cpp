/*
 * Runs Windows programs under Wine against a private prefix and a virtual X display. start() must
 * succeed first: it brings up Xvfb, then the Wine server, then the prefix, each relying on the one
 * before. After that every run() gets its own log file and returns it with the output and exit
 * code. All Wine processes take their settings from environment(), which reads the display and
 * prefix that start() has stored. The destructor takes things down in reverse order.
 */
#include "wine_session.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr int kRunTimeoutMs = 60000;
// No Mono or Gecko prompts, no desktop menu entries in the user's home.
const QString kBaseOverrides = QStringLiteral("mscoree,mshtml=;winemenubuilder.exe=d");

} // namespace

WineSession::~WineSession()
{
    // The server is stopped while the display still runs and before m_dir, destroyed after this
    // body, removes the prefix it works in.
    if (m_serverStarted) {
        QProcess server;
        server.setProcessEnvironment(environment());
        server.start(QStringLiteral("wineserver"), {QStringLiteral("-k")});
        server.waitForFinished(20000);
    }
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
}

QString WineSession::start()
{
    // The "skipped:" prefix sets a missing Wine apart from the other failures, which are returned
    // without it.
    for (const char* tool : {"wine", "wineboot", "wineserver"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("skipped: mingw/wine not installed (no %1 on PATH)").arg(QString::fromLatin1(tool));
    }
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return QStringLiteral("Xvfb not installed (package xvfb)");
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");

    // Xvfb picks a free display and tells its number on the given descriptor.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                  QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("2560x1600x24")});
    QByteArray number;
    // The number may arrive in pieces, so reading goes on until the line break. It gives up when
    // nothing comes for 15 seconds or Xvfb exits.
    while (!number.contains('\n') && m_xvfb.waitForReadyRead(15000))
        number += m_xvfb.readAllStandardOutput();
    if (number.trimmed().isEmpty())
        return QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
    // "99" and a line break become ":99", the form DISPLAY expects.
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());

    m_prefix = m_dir.filePath(QStringLiteral("prefix"));
    // The server stays up between runs (starting it costs seconds) and goes
    // a minute after the last one, should this test die before its clean-up.
    QProcess server;
    // Needs m_prefix and m_display, both set above, as the server belongs to one prefix.
    server.setProcessEnvironment(environment());
    server.start(QStringLiteral("wineserver"), {QStringLiteral("-p60")});
    server.waitForFinished(20000);
    // Set before the prefix is booted, so the destructor stops the server even if that step fails.
    m_serverStarted = true;

    QProcess boot;
    boot.setProcessEnvironment(environment());
    boot.setProcessChannelMode(QProcess::MergedChannels);
    boot.start(QStringLiteral("wineboot"), {QStringLiteral("-i")});
    if (!boot.waitForFinished(300000) || boot.exitCode() != 0)
        return QStringLiteral("wineboot failed: ") + QString::fromLocal8Bit(boot.readAll());
    return {};
}

// Starts from the system's environment and replaces what would tie Wine to the user's own prefix
// or desktop. Extra overrides are appended: "dwmapi=n" gives
// "mscoree,mshtml=;winemenubuilder.exe=d;dwmapi=n".
QProcessEnvironment WineSession::environment(const QString& dllOverrides) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), m_prefix);
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    env.insert(QStringLiteral("WINEDLLOVERRIDES"),
               dllOverrides.isEmpty() ? kBaseOverrides : kBaseOverrides + QLatin1Char(';') + dllOverrides);
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("BRIVANA_STANDIN"));
    env.remove(QStringLiteral("BRIVANA_STANDIN_LOG"));
    return env;
}

// For helper commands that need no log. Returns -1 when the command does not finish in time,
// otherwise its exit code.
int WineSession::runWine(const QStringList& arguments, int timeoutMs)
{
    QProcess wine;
    wine.setProcessEnvironment(environment());
    wine.setProcessChannelMode(QProcess::MergedChannels);
    wine.start(QStringLiteral("wine"), arguments);
    if (!wine.waitForFinished(timeoutMs)) {
        wine.kill();
        wine.waitForFinished(5000);
        return -1;
    }
    return wine.exitCode();
}

WineSession::Result WineSession::run(const QString& folder, const QString& program, const QStringList& arguments,
                                     const QStringList& standinFlags, const QString& dllOverrides)
{
    // Counting up gives each run a fresh file, run-1.log, run-2.log and so on, so lines of an
    // earlier run never mix in.
    const QString logPath = m_dir.filePath(QStringLiteral("run-%1.log").arg(++m_runs));
    QProcessEnvironment env = environment(dllOverrides);
    env.insert(QStringLiteral("BRIVANA_STANDIN_LOG"), windowsPath(logPath));
    env.insert(QStringLiteral("BRIVANA_STANDIN"), standinFlags.join(QLatin1Char(',')));

    QProcess wine;
    wine.setProcessEnvironment(env);
    wine.setWorkingDirectory(folder);
    wine.setProcessChannelMode(QProcess::MergedChannels);
    wine.start(QStringLiteral("wine"), QStringList{program} + arguments);

    Result result;
    // Also false when wine could not be started. The exit code means something only if this is
    // true.
    result.finished = wine.waitForFinished(kRunTimeoutMs);
    if (!result.finished) {
        wine.kill();
        wine.waitForFinished(5000);
    }
    result.exitCode = wine.exitCode();
    result.output = QString::fromUtf8(wine.readAll());
    QFile log(logPath);
    // The file is created by the first logged line, so a run that logs nothing has none and the
    // list stays empty.
    if (log.open(QIODevice::ReadOnly))
        result.log = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

// The /f switch overwrites an existing value without asking; a question would wait for an answer
// until the timeout.
bool WineSession::regAdd(const QString& key, const QString& name, const QString& type, const QString& data)
{
    return runWine({QStringLiteral("reg"), QStringLiteral("add"), key, QStringLiteral("/v"), name, QStringLiteral("/t"),
                    type, QStringLiteral("/d"), data, QStringLiteral("/f")},
                   kRunTimeoutMs) == 0;
}

void WineSession::regDelete(const QString& key, const QString& name)
{
    // Fails harmlessly when the value is not there.
    runWine({QStringLiteral("reg"), QStringLiteral("delete"), key, QStringLiteral("/v"), name, QStringLiteral("/f")},
            kRunTimeoutMs);
}

// Turns "/tmp/a" into "Z:\tmp\a". A relative path is first resolved against the current folder.
QString WineSession::windowsPath(const QString& unixPath)
{
    // Wine maps the Unix root to drive Z:.
    return QStringLiteral("Z:") +
           QDir::toNativeSeparators(QDir(unixPath).absolutePath()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}
