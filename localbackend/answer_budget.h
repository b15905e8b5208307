#pragma once

#include <QByteArray>

// The memory of the answers made and not yet sent, each buffer counted once
// however many clients wait for it. The answer cache keeps less when they hold
// much, and past unsentBound the answers whose clients read nothing are given up.
namespace AnswerBudget {

constexpr qsizetype unsentBound = 64 * 1024 * 1024;

// `answer` waits for a client from now until the matching release.
void hold(const QByteArray& answer);
void release(const QByteArray& answer);
qsizetype unsentBytes();

} // namespace AnswerBudget
