/*
 * Runs the client under test against a local backend process with a recording proxy between them,
 * and gathers the log lines of the whole test process in one list behind a mutex. start() brings
 * up the backend, puts the proxy in front of it and points the client's settings at the proxy;
 * reset() then gives new stores, a new clock and a signed-out client. leakedSecrets() compares the
 * kept lines with the secrets seen in the recorded requests.
 */
#include "support/backend_fixture.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "support/wait_for.h"

#include <QRegularExpression>
#include <QUuid>

#include <mutex>

namespace {

QtMessageHandler previousHandler = nullptr;

// The REST client's thread and pooled work log too: the kept lines are shared.
std::mutex linesMutex;

QStringList& keptLines()
{
    static QStringList lines;
    return lines;
}

void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The lock ends before the previous handler is called, so a slow one does not hold up
        // other threads that log.
        const std::lock_guard lock(linesMutex);
        keptLines().append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QStringList BackendFixture::logLines()
{
    const std::lock_guard lock(linesMutex);
    return keptLines();
}

void BackendFixture::clearLogLines()
{
    const std::lock_guard lock(linesMutex);
    keptLines().clear();
}

bool BackendFixture::start(const QString& seed)
{
    // Installing keepLine twice would make it its own previous handler, and a line would then call
    // it without end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(keepLine);
    const QUrl base = backend.start(seed);
    if (base.isEmpty()) {
        error = backend.errorText();
        return false;
    }
    proxy = std::make_unique<RecordingProxy>(base);
    BackendSettings::setCurrent(BackendSettings::forLocalBackend(proxy->baseUrl().toString(), backend.projectId(),
                                                                 QString::fromLatin1(kApiKey)));
    reset();
    return true;
}

void BackendFixture::stop()
{
    proxy.reset();
    backend.stop();
}

void BackendFixture::reset()
{
    auto s = std::make_unique<MemorySecureStore>();
    auto p = std::make_unique<MemoryPreferencesStore>();
    auto c = std::make_unique<ManualClock>();
    // The raw pointers are taken before ownership moves to Platform; each reset() replaces them,
    // so a test must not keep a copy.
    secure = s.get();
    prefs = p.get();
    clock = c.get();
    Platform::install(std::move(s));
    Platform::install(std::move(p));
    Platform::install(std::move(c));
    // Comes before the recorded requests are cleared, so what signing out sends does not count
    // towards the next test.
    TestWait::waitFor(RestBackend::instance().auth().signOut());
    if (proxy) {
        proxy->clearScripts();
        proxy->dropSilences();
        proxy->requests.clear();
    }
}

QString BackendFixture::newEmail()
{
    return QStringLiteral("utente%1.%2@example.com")
        .arg(++m_accounts)
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
}

QString BackendFixture::signUp(const QString& password)
{
    TestWait::waitFor(RestBackend::instance().auth().registerAccount(newEmail(), password, QStringLiteral("Prova")));
    return RestBackend::instance().auth().uid().value_or(QString());
}

QStringList BackendFixture::leakedSecrets(const QStringList& passwords) const
{
    QStringList secrets = passwords;
    secrets << QString::fromLatin1(kApiKey) << QStringLiteral("Bearer") << QStringLiteral("Authorization");
    static const QRegularExpression refreshField(QStringLiteral("refresh_token=([^&]+)"));
    if (proxy) {
        for (const RecordingProxy::Request& r : proxy->requests) {
            const QByteArray auth = r.headers.value("authorization");
            if (auth.startsWith("Bearer "))
                secrets << QString::fromLatin1(auth.mid(7));
            const auto m = refreshField.match(QString::fromLatin1(r.body));
            // The field is percent-encoded in the body: a%2Fb is searched for as a/b.
            if (m.hasMatch())
                secrets << QUrl::fromPercentEncoding(m.captured(1).toLatin1());
        }
    }
    if (auto rt = RestBackend::instance().auth().refreshToken())
        secrets << *rt;
    QStringList leaks;
    for (const QString& line : logLines()) {
        for (const QString& secret : secrets) {
            // An empty secret would match every line. A line with two secrets is listed twice.
            if (!secret.isEmpty() && line.contains(secret))
                leaks << line;
        }
    }
    return leaks;
}
