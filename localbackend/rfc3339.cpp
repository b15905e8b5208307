#include "localbackend/rfc3339.h"

#include "core/rest_timestamp.h"

#include <QDate>

#include <cstdio>

namespace Rfc3339 {
namespace {

constexpr qint64 kJulianDayOf1970 = 2440588;

} // namespace

QString format(qint64 micros)
{
    // The constructor brings a negative remainder into [0, 1 s).
    const RestTimestamp t(micros / 1000000, int(micros % 1000000) * 1000);
    const int fraction = t.nanos() / 1000;
    // Written by hand: QDateTime::toString reads its format text on every call, and
    // one answer to a query holds two times per document.
    qint64 days = t.seconds() / 86400;
    qint64 rest = t.seconds() % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year = 0, month = 0, day = 0;
    QDate::fromJulianDay(kJulianDayOf1970 + days).getDate(&year, &month, &day);
    char text[40];
    int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, int(rest / 3600),
                          int(rest / 60 % 60), int(rest % 60));
    if (fraction % 1000 != 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), ".%06d", fraction);
    else if (fraction != 0)
        n += std::snprintf(text + n, sizeof text - size_t(n), ".%03d", fraction / 1000);
    text[n++] = 'Z';
    return QString::fromLatin1(text, n);
}

std::optional<qint64> parse(QStringView text)
{
    if (text.size() < 20 || text[10] != u'T')
        return std::nullopt;
    const auto t = RestTimestamp::fromIso(text);
    if (!t)
        return std::nullopt;
    // 0001-01-01T00:00:00Z .. 9999-12-31T23:59:59.999999Z
    constexpr qint64 minSeconds = -62135596800LL;
    constexpr qint64 maxSeconds = 253402300799LL;
    if (t->seconds() < minSeconds || t->seconds() > maxSeconds)
        return std::nullopt;
    return t->toMicrosSinceEpoch();
}

} // namespace Rfc3339
