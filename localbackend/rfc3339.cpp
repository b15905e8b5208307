#include "localbackend/rfc3339.h"

#include "core/rest_timestamp.h"

#include <QDate>

namespace Rfc3339 {
namespace {

constexpr qint64 kJulianDayOf1970 = 2440588;

} // namespace

namespace {

// "YYYY-MM-DDTHH:MM:SS[.fff[fff]]Z" into text; gives its length.
int formatInto(char* text, qint64 micros)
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
    int n = 0;
    const auto digits = [&](int value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            text[n + i] = char('0' + value % 10);
            value /= 10;
        }
        n += width;
    };
    digits(year, 4);
    text[n++] = '-';
    digits(month, 2);
    text[n++] = '-';
    digits(day, 2);
    text[n++] = 'T';
    digits(int(rest / 3600), 2);
    text[n++] = ':';
    digits(int(rest / 60 % 60), 2);
    text[n++] = ':';
    digits(int(rest % 60), 2);
    if (fraction % 1000 != 0) {
        text[n++] = '.';
        digits(fraction, 6);
    } else if (fraction != 0) {
        text[n++] = '.';
        digits(fraction / 1000, 3);
    }
    text[n++] = 'Z';
    return n;
}

} // namespace

QString format(qint64 micros)
{
    char text[40];
    const int n = formatInto(text, micros);
    return QString::fromLatin1(text, n);
}

void appendQuoted(QByteArray& out, qint64 micros)
{
    char text[42];
    text[0] = '"';
    const int n = formatInto(text + 1, micros);
    text[n + 1] = '"';
    out.append(text, n + 2);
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
