#pragma once

#include "support/recording_proxy.h"
#include "support/local_backend_process.h"

#include <QStringList>

#include <memory>

class ManualClock;
class MemoryPreferencesStore;
class MemorySecureStore;

// The client pointed at a real local backend through a recording proxy, with
// memory stores and a manual clock installed, and every log line kept so a
// test can check that no secret reached one.
class BackendFixture
{
public:
    static constexpr const char* kApiKey = "local-test-key-5f1c9a";

    // Starts the backend (with a seed file when given); false (and `error`) when it does not come up.
    bool start(const QString& seed = QString());
    void stop();
    // Fresh stores, the clock back at its start, scripts cleared, signed out.
    void reset();

    // A new e-mail address for each account a test makes.
    QString newEmail();
    // Registers and signs in a new account; gives its uid.
    QString signUp(const QString& password = QStringLiteral("segreta-1"));

    // Log lines that hold a token, a password, the API key or an Authorization header.
    QStringList leakedSecrets(const QStringList& passwords) const;

    LocalBackendProcess backend;
    std::unique_ptr<RecordingProxy> proxy;
    MemorySecureStore* secure = nullptr;
    MemoryPreferencesStore* prefs = nullptr;
    ManualClock* clock = nullptr;
    QString error;

    static QStringList logLines();
    static void clearLogLines();

private:
    int m_accounts = 0;
};
