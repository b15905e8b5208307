#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <optional>

// The result a pushed page closes with, for the coroutine that opened it.
// It is handed over once; the waiter resumes at the next turn of the event
// loop, after the page has gone.
template <typename T> class AttesaEsito
{
public:
    void consegna(std::optional<T> valore) const
    {
        if (m_stato->fatto)
            return;
        m_stato->fatto = true;
        m_stato->valore = std::move(valore);
        if (std::coroutine_handle<> h = m_stato->attesa)
            QTimer::singleShot(0, QCoreApplication::instance(), [h] { h.resume(); });
    }
    bool consegnato() const { return m_stato->fatto; }

    auto operator co_await() const
    {
        struct Awaiter
        {
            std::shared_ptr<Stato> stato;
            bool await_ready() const noexcept { return stato->fatto; }
            void await_suspend(std::coroutine_handle<> h) { stato->attesa = h; }
            std::optional<T> await_resume() const { return stato->valore; }
        };
        return Awaiter{m_stato};
    }

private:
    struct Stato
    {
        bool fatto = false;
        std::optional<T> valore;
        std::coroutine_handle<> attesa;
    };
    std::shared_ptr<Stato> m_stato = std::make_shared<Stato>();
};
