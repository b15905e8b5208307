/*
 * Converts between ISO text, epoch milliseconds and QDateTime by way of one normalised pair of
 * whole seconds and leftover nanoseconds. The constructor does the normalising, so the factories
 * may hand it any split, and the output methods rely on the nanoseconds never being negative.
 * Parsing reports bad text as nullopt and drops anything finer than a microsecond, while
 * formatting writes UTC.
 */
#include "core/rest_timestamp.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace {

// Clears `ok` on failure but never sets it, so several calls can share one flag that is checked
// once afterwards.
int digitsAt(QStringView s, qsizetype pos, int count, bool* ok)
{
    if (pos + count > s.size()) {
        *ok = false;
        return 0;
    }
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (!c.isDigit()) {
            *ok = false;
            return 0;
        }
        v = v * 10 + c.digitValue();
    }
    return v;
}

// Rounds towards minus infinity where C++ division truncates towards zero: -1 / 1000 gives 0, this
// gives -1. Instants before 1970 depend on it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

// Carries surplus or negative nanos into the seconds, leaving m_nanos in 0..999999999: (5, -1)
// becomes 4 s and 999999999 ns. The defaulted comparisons follow time order only because of this.
RestTimestamp::RestTimestamp(qint64 seconds, int nanos)
    : m_seconds(seconds + floorDiv(nanos, 1000000000)), m_nanos(int(nanos - floorDiv(nanos, 1000000000) * 1000000000))
{}

RestTimestamp RestTimestamp::fromDateTime(const QDateTime& dt)
{
    return fromMsecsSinceEpoch(dt.toMSecsSinceEpoch());
}

RestTimestamp RestTimestamp::fromMsecsSinceEpoch(qint64 ms)
{
    const qint64 s = floorDiv(ms, 1000);
    return RestTimestamp(s, int((ms - s * 1000) * 1000000));
}

qint64 RestTimestamp::toMsecsSinceEpoch() const
{
    return m_seconds * 1000 + m_nanos / 1000000;
}

qint64 RestTimestamp::toMicrosSinceEpoch() const
{
    return m_seconds * 1000000 + m_nanos / 1000;
}

QDateTime RestTimestamp::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMsecsSinceEpoch(), Qt::UTC);
}

std::optional<RestTimestamp> RestTimestamp::fromIso(QStringView s)
{
    // YYYY-MM-DDTHH:MM:SS[.f+](Z|±HH:MM)
    bool ok = true;
    const int year = digitsAt(s, 0, 4, &ok);
    const int month = digitsAt(s, 5, 2, &ok);
    const int day = digitsAt(s, 8, 2, &ok);
    const int hour = digitsAt(s, 11, 2, &ok);
    const int minute = digitsAt(s, 14, 2, &ok);
    const int second = digitsAt(s, 17, 2, &ok);
    // `ok` and the length are tested first, as they guard the indexing after them.
    if (!ok || s.size() < 20 || s[4] != u'-' || s[7] != u'-' || (s[10] != u'T' && s[10] != u't' && s[10] != u' ') ||
        s[13] != u':' || s[16] != u':')
        return std::nullopt;
    qsizetype pos = 19;
    qint64 nanos = 0;
    if (pos < s.size() && s[pos] == u'.') {
        ++pos;
        int digits = 0;
        while (pos < s.size() && s[pos].isDigit()) {
            // Digits past the ninth are consumed but ignored, which keeps nanos within nine
            // digits.
            if (digits < 9)
                nanos = nanos * 10 + s[pos].digitValue();
            ++digits;
            ++pos;
        }
        if (digits == 0)
            return std::nullopt;
        // Scales short fractions up: ".5" reads as 5 and becomes 500000000.
        for (int i = digits; i < 9; ++i)
            nanos *= 10;
    }
    int offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == u'Z' || s[pos] == u'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
        const int sign = s[pos] == u'-' ? -1 : 1;
        const int oh = digitsAt(s, pos + 1, 2, &ok);
        const int om = digitsAt(s, pos + 4, 2, &ok);
        if (!ok || pos + 3 >= s.size() || s[pos + 3] != u':')
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size())
        return std::nullopt;
    const QDate date(year, month, day);
    // Second 60 is let through for leap seconds and rolls into the next minute.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    // Local time minus offset is UTC: 09:30+02:00 gives 07:30.
    const qint64 secs = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    // The store's clients keep microseconds.
    return RestTimestamp(secs, int(nanos / 1000 * 1000));
}

QString RestTimestamp::toIso() const
{
    // Flooring keeps `rest` in 0..86399: second -1 is day -1, 23:59:59.
    const qint64 days = floorDiv(m_seconds, 86400);
    const qint64 rest = m_seconds - days * 86400;
    const QDate date = QDate(1970, 1, 1).addDays(days);
    const int micros = m_nanos / 1000;
    QString out = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", date.year(), date.month(), date.day(),
                                    int(rest / 3600), int(rest % 3600 / 60), int(rest % 60), micros / 1000);
    if (micros % 1000 != 0)
        out += QString::asprintf("%03d", micros % 1000);
    out += u'Z';
    return out;
}
