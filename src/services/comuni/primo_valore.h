#pragma once

#include "core/live_stream.h"

#include <QObject>
#include <QTimer>
#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

// The first value of a live list, or its failure: for a caller that needs a
// list once and does not follow it.
namespace PrimoValore {

template <typename T> struct Stato
{
    std::optional<T> valore;
    std::exception_ptr errore;
    bool finito = false;
    std::coroutine_handle<> attesa;
    void chiudi()
    {
        finito = true;
        if (attesa)
            QTimer::singleShot(0, [h = attesa] { h.resume(); });
    }
};

template <typename T> struct Attesa
{
    std::shared_ptr<Stato<T>> s;
    bool await_ready() const noexcept { return s->finito; }
    void await_suspend(std::coroutine_handle<> h) { s->attesa = h; }
    void await_resume() const noexcept {}
};

template <typename T> QCoro::Task<T> di(std::unique_ptr<LiveStream<T>> stream)
{
    auto s = std::make_shared<Stato<T>>();
    QObject contesto;
    stream->onValue(&contesto, [s](const T& v) {
        if (s->finito)
            return;
        s->valore = v;
        s->chiudi();
    });
    stream->onError(&contesto, [s](std::exception_ptr e) {
        if (s->finito)
            return;
        s->errore = e;
        s->chiudi();
    });
    // Both callbacks are in: the read goes out now rather than at the caller's next turn.
    stream->startNow();
    Attesa<T> attesa{s};
    co_await attesa;
    // Gone as soon as it has answered: its loader may hold what it read, shared with the value.
    stream.reset();
    if (s->errore)
        std::rethrow_exception(s->errore);
    co_return std::move(*s->valore);
}

} // namespace PrimoValore
