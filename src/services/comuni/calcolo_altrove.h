#pragma once

#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

// Work over rows a service holds, done on a pooled thread while the UI thread goes on: the
// rows are only read there, and what they share with the held year is counted atomically.
// The future gives the result or rethrows the failure; the UI thread awaits it (QCoroFuture).
namespace CalcoloAltrove {

// Work made ahead of a visit: one thread at a low priority, which leaves the shared pool and
// the other cores to the screens being opened meanwhile.
inline QThreadPool* dietro()
{
    static QThreadPool pool;
    static const bool pronto = [] {
        pool.setMaxThreadCount(1);
        pool.setThreadPriority(QThread::LowPriority);
        return true;
    }();
    Q_UNUSED(pronto);
    return &pool;
}

template <typename F> QFuture<std::invoke_result_t<F&>> avvia(F fai, QThreadPool* pool = QThreadPool::globalInstance())
{
    using T = std::invoke_result_t<F&>;
    auto promessa = std::make_shared<QPromise<T>>();
    QFuture<T> futuro = promessa->future();
    promessa->start();
    pool->start([promessa, fai = std::move(fai)]() mutable {
        try {
            promessa->addResult(fai());
        } catch (...) {
            promessa->setException(std::current_exception());
        }
        promessa->finish();
    });
    return futuro;
}

} // namespace CalcoloAltrove
