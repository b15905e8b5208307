#pragma once

#include "support/wait_for.h"

#include <QCoroTask>
#include <optional>

// The failure of type E that a task ends with, or nothing when it succeeds.
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T>&& task)
{
    try {
        TestWait::waitFor(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}
