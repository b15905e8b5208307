/*
 * Keeps the count of failed sign-ins per address in memory, keyed by the lower-cased e-mail so
 * that spellings differing in case share one count.
 */
#include "localbackend/login_throttle.h"

#include <QDateTime>

LoginThrottle::LoginThrottle(std::function<qint64()> now) : m_now(std::move(now)) {}

qint64 LoginThrottle::now() const
{
    return m_now ? m_now() : QDateTime::currentSecsSinceEpoch();
}

bool LoginThrottle::isLocked(const QString& email) const
{
    const auto it = m_entries.constFind(email.toLower());
    // With the lock of 300 seconds, a fifth failure at second 1000 refuses the address up to 1299
    // and frees it at 1300.
    return it != m_entries.constEnd() && it->failures >= maxFailures && now() - it->lastFailure < lockSeconds;
}

void LoginThrottle::recordFailure(const QString& email)
{
    Entry& e = m_entries[email.toLower()];
    // A run of failures that has aged past the lock starts again.
    if (now() - e.lastFailure >= lockSeconds)
        e.failures = 0;
    ++e.failures;
    e.lastFailure = now();
}

void LoginThrottle::recordSuccess(const QString& email)
{
    m_entries.remove(email.toLower());
}
