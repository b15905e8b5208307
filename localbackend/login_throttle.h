#pragma once

#include <QHash>
#include <QString>

#include <functional>

// Counts failed sign-ins per e-mail (whether or not the account exists, so the
// answer tells nothing about it). After `maxFailures` in a row the address is
// refused for `lockSeconds` after the last failure, the right password included.
class LoginThrottle
{
public:
    static constexpr int maxFailures = 5;
    static constexpr qint64 lockSeconds = 300;

    // `now` gives seconds since the epoch; the system clock when empty.
    explicit LoginThrottle(std::function<qint64()> now = {});

    bool isLocked(const QString& email) const;
    void recordFailure(const QString& email);
    void recordSuccess(const QString& email);

private:
    struct Entry
    {
        int failures = 0;
        qint64 lastFailure = 0;
    };
    qint64 now() const;

    std::function<qint64()> m_now;
    QHash<QString, Entry> m_entries;
};
