#pragma once

#include "platform/clock.h"
#include "platform/platform.h"

#include <QTimer>
#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

// Waits for a task at most `limite` on the application's clock. Gives the
// task's value (or rethrows its failure), or nothing when the time ran out
// first; a late answer is then dropped.
namespace EntroIlTempo {

namespace detail {
template <typename T> struct Gara
{
    std::optional<T> valore;
    std::exception_ptr errore;
    bool finita = false;
    std::coroutine_handle<> attesa;

    void chiudi()
    {
        finita = true;
        // Resume the waiter on a fresh turn of the event loop, not inside the winner's frame.
        if (attesa)
            QTimer::singleShot(0, [h = attesa] { h.resume(); });
    }
};

template <typename T> QCoro::Task<> corri(std::shared_ptr<Gara<T>> g, QCoro::Task<T> task)
{
    try {
        T v = co_await std::move(task);
        if (!g->finita) {
            g->valore.emplace(std::move(v));
            g->chiudi();
        }
    } catch (...) {
        if (!g->finita) {
            g->errore = std::current_exception();
            g->chiudi();
        }
    }
}

template <typename T> QCoro::Task<> cronometra(std::shared_ptr<Gara<T>> g, std::chrono::milliseconds limite)
{
    co_await Platform::clock().sleep(limite);
    if (!g->finita)
        g->chiudi();
}

template <typename T> struct Attesa
{
    std::shared_ptr<Gara<T>> g;
    bool await_ready() const noexcept { return g->finita; }
    void await_suspend(std::coroutine_handle<> h) { g->attesa = h; }
    void await_resume() const noexcept {}
};
} // namespace detail

template <typename T> QCoro::Task<std::optional<T>> attendi(QCoro::Task<T> task, std::chrono::milliseconds limite)
{
    auto g = std::make_shared<detail::Gara<T>>();
    // Both runners start at once and outlive this frame if they must.
    detail::corri<T>(g, std::move(task));
    if (!g->finita)
        detail::cronometra<T>(g, limite);
    // A named awaiter: g++ 12 destroys a braced temporary awaiter twice.
    detail::Attesa<T> attesa{g};
    co_await attesa;
    if (g->errore)
        std::rethrow_exception(g->errore);
    co_return std::move(g->valore);
}

} // namespace EntroIlTempo
