#pragma once

// Runs a task to its end in a nested event loop and gives its value, or
// rethrows what it threw. QCoro::waitFor loses exceptions (and then never
// returns), so tests use this one.
#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace TestWait {

namespace detail {
template <typename T>
QCoro::Task<> drive(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error, bool& done,
                    QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> driveVoid(QCoro::Task<> task, std::exception_ptr& error, bool& done, QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void runLoop(QEventLoop& loop, const bool& done, int timeoutMs)
{
    if (done)
        return;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    if (timedOut && !done)
        throw std::runtime_error("TestWait: the task did not end in time");
}
} // namespace detail

template <typename T> T waitFor(QCoro::Task<T>&& task, int timeoutMs = 60000)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::drive<T>(std::move(task), value, error, done, loop);
    detail::runLoop(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void waitFor(QCoro::Task<>&& task, int timeoutMs = 60000)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::driveVoid(std::move(task), error, done, loop);
    detail::runLoop(loop, done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

} // namespace TestWait
