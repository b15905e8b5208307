#pragma once

#include "core/live_stream.h"

#include <type_traits>

// How a live list follows the backend: the local change stream of RestBackend.
LiveStreamBase::Follow restChanges();

// A live stream over a loader (any callable giving a QCoro::Task<T>).
template <typename T, typename F>
std::unique_ptr<LiveStream<T>> restStream(F&& loader)
{
    return std::make_unique<LiveStream<T>>(typename LiveStream<T>::Loader(std::forward<F>(loader)), restChanges());
}

template <typename F>
auto restStream(F&& loader)
{
    using T = typename std::invoke_result_t<std::decay_t<F>&>::value_type;
    return restStream<T>(std::forward<F>(loader));
}
