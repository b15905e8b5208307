/*
 * Runs the local backend program as a child process and reads its addresses from its standard
 * output. start() first stops any earlier child, then waits for the line that carries the API's
 * address; stop() and kill() end the child but leave the temporary folder, so the next start()
 * finds the same data and log. The other methods read that folder or the process's /proc entries,
 * or build service addresses from the base URL, which is empty until start() has succeeded.
 */
#include "support/local_backend_process.h"

#include "core/json.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <sys/prctl.h>

namespace {
// start() uses it twice, for the launch and for the address line, so a failing start can take
// about 30 seconds.
constexpr int startTimeoutMs = 15000;
}

LocalBackendProcess::LocalBackendProcess()
    : m_dir(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/brivana-lb-XXXXXX")))
{}

LocalBackendProcess::~LocalBackendProcess()
{
    // The child has to end before the members go, since its data folder is deleted with m_dir.
    stop();
}

QString LocalBackendProcess::executable()
{
    return QStringLiteral(BRIVANA_LOCAL_BACKEND_EXE);
}

QString LocalBackendProcess::demoSeedFile()
{
    return QStringLiteral(BRIVANA_LOCAL_BACKEND_SEED);
}

QString LocalBackendProcess::dataDir() const
{
    return m_dir->path();
}

QString LocalBackendProcess::outboxDir() const
{
    return m_dir->path() + QStringLiteral("/outbox");
}

bool LocalBackendProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 LocalBackendProcess::pid() const
{
    return m_process ? m_process->processId() : 0;
}

qint64 LocalBackendProcess::memoryKb(const char* field) const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!isRunning() || !status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The field must be passed with its colon: "VmRSS:   5120 kB" without its name is trimmed
        // to "5120 kB" and gives 5120.
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QUrl LocalBackendProcess::start(const QString& seedFile, const QStringList& options)
{
    stop();
    m_error.clear();
    m_baseUrl.clear();
    m_sandboxUrl.clear();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        return {};
    }
    m_process = std::make_unique<QProcess>();
    // A file, not a pipe: a test that does not spin its event loop for a while
    // must not stall a server that logs every request.
    m_process->setStandardErrorFile(logFile(), QIODevice::Append);
    // A test that crashes takes its server with it.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Port 0 asks for any free port, so the real one is known from the line that the server
    // prints.
    QStringList args{QStringLiteral("--port"),    QStringLiteral("0"), QStringLiteral("--data"), dataDir(),
                     QStringLiteral("--project"), projectId()};
    if (!seedFile.isEmpty())
        args << QStringLiteral("--seed") << seedFile;
    args << options;
    m_process->start(executable(), args);
    if (!m_process->waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("cannot start ") + executable() + QStringLiteral(": ") + m_process->errorString();
        m_process.reset();
        return {};
    }
    QByteArray out;
    QDeadlineTimer deadline(startTimeoutMs);
    while (!deadline.hasExpired()) {
        // canReadLine() is asked first because waitForReadyRead() waits for new data and would not
        // return for a line already buffered.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // A child that has exited prints nothing more, so there is no point in waiting for the
            // deadline.
            if (m_process->state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (m_process->canReadLine()) {
            const QByteArray line = m_process->readLine().trimmed();
            out += line + '\n';
            // Printed before the API's line.
            static const QByteArray sandboxPrefix = "sandbox pages on ";
            if (line.startsWith(sandboxPrefix))
                m_sandboxUrl = QUrl(QString::fromUtf8(line.mid(sandboxPrefix.size())));
            static const QByteArray prefix = "listening on ";
            if (line.startsWith(prefix)) {
                m_baseUrl = QUrl(QString::fromUtf8(line.mid(prefix.size())));
                return m_baseUrl;
            }
        }
    }
    // Holds what the server said on both streams. The log is appended to across starts, so it may
    // begin with lines of an earlier run.
    m_error = QStringLiteral("the local backend did not come up; stdout: ") + QString::fromUtf8(out) +
              QStringLiteral(" stderr: ") + serverLog();
    kill();
    return {};
}

void LocalBackendProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        // Ten seconds for a clean exit, then SIGKILL and up to five more, so stop() takes at most
        // about 15 seconds.
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

void LocalBackendProcess::kill()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        // Waiting until the child is gone leaves the data folder free for the next start().
        m_process->waitForFinished(5000);
    }
    m_process.reset();
}

QString LocalBackendProcess::logFile() const
{
    return m_dir->path() + QStringLiteral("/server.log");
}

QString LocalBackendProcess::serverLog() const
{
    QFile file(logFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString LocalBackendProcess::codiceFirma(const QString& link) const
{
    // The text "codice: 123456" gives 123456 when a line break follows the sixth digit. A message
    // with the right link but no such line gives an empty string.
    static const QRegularExpression codice(QStringLiteral("codice: (\\d{6})\\n"));
    const QDir outbox(outboxDir());
    for (const QString& nome : outbox.entryList({QStringLiteral("*FIRMA_DOCUMENTO*.json")}, QDir::Files)) {
        QFile f(outbox.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const ValueMap m = Json::parseObject(f.readAll());
        if (m.value(u"link").toString() == link)
            return codice.match(m.value(u"text").toString()).captured(1);
    }
    return {};
}

QString LocalBackendProcess::identityBase() const
{
    // The service's host name becomes the first path segment, so one port can stand for several
    // hosts; secureTokenBase() does the same.
    return m_baseUrl.toString() + QStringLiteral("/identitytoolkit.googleapis.com");
}

QString LocalBackendProcess::secureTokenBase() const
{
    return m_baseUrl.toString() + QStringLiteral("/securetoken.googleapis.com");
}

QString LocalBackendProcess::firestoreBase() const
{
    return m_baseUrl.toString();
}

QString LocalBackendProcess::functionsBase() const
{
    return m_baseUrl.toString() + QStringLiteral("/") + projectId() + QStringLiteral("/europe-west1");
}

QString LocalBackendProcess::storageBase() const
{
    return m_baseUrl.toString();
}

// Searches /proc for a process with this data folder among its arguments. The folder belongs to
// this object alone, so the server of another test running at the same time is not taken for it.
qint64 LocalBackendProcess::serverPid() const
{
    const QByteArray dir = QFile::encodeName(dataDir());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // Arguments are separated by null bytes. split() gives one empty item for an empty command
        // line, as a kernel thread has, so first() has something to read.
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.contains(dir) && args.first().endsWith("brivana-local-backend"))
            return pid;
    }
    return -1;
}

qint64 LocalBackendProcess::serverMemoryKb(const QByteArray& field) const
{
    // With no server the pid is -1, the path /proc/-1/status does not open, and the result is -1
    // as well.
    QFile status(QStringLiteral("/proc/%1/status").arg(serverPid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
