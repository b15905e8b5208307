/*
 * Reads, writes and removes small secrets through QtKeychain jobs, or in a hash for tests. Each
 * keychain operation makes a job, waits for it in runJob() and turns its error into a
 * SecureStoreException, except that a missing entry is an ordinary result for read and remove.
 * Keys and values are taken by value so that the coroutine has its own copy while suspended.
 */
#include "platform/secure_store.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDebug>
#include <QPromise>
#include <qt6keychain/keychain.h>

namespace {

template <typename Job> QCoro::Task<Job*> runJob(Job* job)
{
    // A job deletes itself after finishing by default; here the caller still reads its error and
    // text after the wait, and its unique_ptr does the deleting.
    job->setAutoDelete(false);
    // Without a usable keychain the job fails instead of keeping the secret in plain text.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_return job;
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
    job->setKey(key);
    co_await runJob(job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError) {
        qDebug().noquote() << "[archivio sicuro] lettura non riuscita:" << job->errorString();
        throw SecureStoreException(job->errorString(), int(job->error()));
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(m_service);
    std::unique_ptr<QKeychain::WritePasswordJob> owner(job);
    job->setKey(key);
    job->setTextData(value);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError) {
        qDebug().noquote() << "[archivio sicuro] scrittura non riuscita:" << job->errorString();
        throw SecureStoreException(job->errorString(), int(job->error()));
    }
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    std::unique_ptr<QKeychain::DeletePasswordJob> owner(job);
    job->setKey(key);
    co_await runJob(job);
    // A missing entry is already the wanted result, so removing the same key twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        qDebug().noquote() << "[archivio sicuro] rimozione non riuscita:" << job->errorString();
        throw SecureStoreException(job->errorString(), int(job->error()));
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    // Checked before the hold, so a failing read throws without waiting for releaseReads().
    if (failReads)
        throw SecureStoreException(QStringLiteral("lettura non disponibile"), 7);
    // A held read answers with what was stored when it was asked, as the
    // keychain answers its requests in the order they came.
    const std::optional<QString> answer = values.contains(key) ? std::optional<QString>(values.value(key))
                                                               : std::nullopt;
    if (m_held) {
        // A copy of the future, because releaseReads() drops the promise while this read may still
        // be suspended.
        const QFuture<void> released = m_held->future();
        co_await released;
    }
    co_return answer;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    if (failWrites)
        throw SecureStoreException(QStringLiteral("scrittura non disponibile"), 7);
    values.insert(key, value);
    // Makes the function a coroutine though it awaits nothing; a failure above therefore reaches
    // the caller when the task is awaited.
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (failRemoves)
        throw SecureStoreException(QStringLiteral("rimozione non disponibile"), 2);
    values.remove(key);
    co_return;
}

void MemorySecureStore::holdReads()
{
    // A second hold keeps the first promise, on which earlier reads may be waiting.
    if (m_held)
        return;
    m_held = std::make_shared<QPromise<void>>();
    m_held->start();
}

void MemorySecureStore::releaseReads()
{
    if (!m_held)
        return;
    // Finished before it is dropped: destroying an unfinished QPromise would cancel its future.
    // Reads asked after the reset answer at once.
    m_held->finish();
    m_held.reset();
}
