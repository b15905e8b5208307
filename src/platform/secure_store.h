#pragma once

#include "core/errors.h"

#include <QHash>
#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

template <typename T> class QPromise;

class SecureStoreException : public BrivanaError
{
public:
    SecureStoreException(QString message, int code) : BrivanaError(std::move(message)), m_code(code) {}
    QString typeName() const override { return QStringLiteral("SecureStoreException"); }
    int code() const { return m_code; }

private:
    int m_code;
};

// Small secrets (refresh token, consent and lock flags). Never a plain file:
// when the system store is unavailable every call fails.
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // Absent when nothing is stored under the key; throws SecureStoreException on failure.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing a missing key succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The system keychain (Secret Service on Linux, Credential Manager on Windows).
class KeychainSecureStore : public SecureStore
{
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("Brivana"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

// In memory, for tests: each operation can be made to fail.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Reads wait from holdReads() to releaseReads(), like a keychain slow to
    // answer; they are released before the store goes.
    void holdReads();
    void releaseReads();

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;

private:
    std::shared_ptr<QPromise<void>> m_held;
};
