#pragma once

#include "core/live_stream.h"

#include <QStringList>

#include <type_traits>

// How a live list follows the backend: the local change stream of
// RestBackend, as far as a write touches what the list reads. `reads` names
// every collection or document the loader reads (see RestBackend::touches):
// when in doubt name more, never fewer, or the list goes stale.
LiveStreamBase::Follow restChanges(QStringList reads);

// "users/*/" + `rest`: a collection of the signed-in user, whoever that is when the loader runs.
QString restUserPath(const QString& rest);

// A live stream over a loader (any callable giving a QCoro::Task<T>) that reads `reads`.
template <typename T, typename F> std::unique_ptr<LiveStream<T>> restStream(QStringList reads, F&& loader)
{
    return std::make_unique<LiveStream<T>>(typename LiveStream<T>::Loader(std::forward<F>(loader)),
                                           restChanges(std::move(reads)));
}

template <typename F> auto restStream(QStringList reads, F&& loader)
{
    using T = typename std::invoke_result_t<std::decay_t<F>&>::value_type;
    return restStream<T>(std::move(reads), std::forward<F>(loader));
}
