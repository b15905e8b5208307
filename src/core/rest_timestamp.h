#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// An instant as the document store keeps it: seconds and nanoseconds since
// the Unix epoch, UTC. Decoding keeps microseconds, as the store's clients do.
class RestTimestamp
{
public:
    RestTimestamp() = default;
    RestTimestamp(qint64 seconds, int nanos);

    static RestTimestamp fromDateTime(const QDateTime& dt);
    static RestTimestamp fromMsecsSinceEpoch(qint64 ms);
    // RFC 3339 text with any number of fractional digits and "Z" or an offset.
    static std::optional<RestTimestamp> fromIso(QStringView text);

    qint64 seconds() const { return m_seconds; }
    int nanos() const { return m_nanos; }
    qint64 toMsecsSinceEpoch() const;
    qint64 toMicrosSinceEpoch() const;
    QDateTime toDateTime() const; // UTC, milliseconds
    QDateTime toLocalTime() const { return toDateTime().toLocalTime(); }

    // 2025-03-01T09:30:00.000Z; three more digits when microseconds are set.
    QString toIso() const;

    friend bool operator==(const RestTimestamp&, const RestTimestamp&) = default;
    friend auto operator<=>(const RestTimestamp&, const RestTimestamp&) = default;

private:
    qint64 m_seconds = 0;
    int m_nanos = 0;
};

// Written in place of a value to mean "now": the client puts its own clock there.
struct RestServerTime
{
    friend bool operator==(const RestServerTime&, const RestServerTime&) = default;
};
