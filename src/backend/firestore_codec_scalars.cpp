/*
 * Turns the texts of integers and timestamps into native values. A timestamp first meets a strict
 * reader for the fixed UTC layout, which computes the seconds since 1970 by plain arithmetic; what
 * that reader refuses goes to the general ISO parser. Integers have a reader of their own. The
 * functions share no state, and a text that cannot be read gives a null value or 0.
 */
#include "backend/firestore_codec_scalars.h"

#include "core/rest_timestamp.h"

#include <charconv>
#include <optional>

namespace FirestoreCodec::Scalars {
namespace {

// Two digits at p, or -1.
inline int twoDigits(const char* p)
{
    // A character below '0' wraps to a huge unsigned number, so the one test against 10 refuses
    // both sides of the digit range.
    const unsigned a = unsigned(p[0] - '0');
    const unsigned b = unsigned(p[1] - '0');
    return a < 10 && b < 10 ? int(a * 10 + b) : -1;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
qint64 daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at a year's end: January and February
    // belong to the year before.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = int(y - era * 400);
    // For 1970-01-01, y is 1969, era 4 and yoe 369; doy is 306 and doe 135080, and 4 * 146097 +
    // 135080 - 719468 gives 0.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// What the store writes: YYYY-MM-DDTHH:MM:SS[.fraction]Z. Anything else (an
// offset, a lower-case separator) goes the general way.
std::optional<RestTimestamp> readUtcTimestamp(std::string_view s)
{
    // The length is tested first, as the fixed positions read after it exist only in a text of at
    // least 20 characters.
    if (s.size() < 20 || s.size() > 40 || s.back() != 'Z' || s[4] != '-' || s[7] != '-' || s[10] != 'T' ||
        s[13] != ':' || s[16] != ':')
        return std::nullopt;
    const char* p = s.data();
    const int y1 = twoDigits(p), y2 = twoDigits(p + 2), mo = twoDigits(p + 5), d = twoDigits(p + 8),
              h = twoDigits(p + 11), mi = twoDigits(p + 14), sec = twoDigits(p + 17);
    // Second 60 is let through and rolls over in the sum below: 23:59:60 equals midnight of the
    // next day.
    if (y1 < 0 || y2 < 0 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60)
        return std::nullopt;
    const int year = y1 * 100 + y2;
    // The month must already be known to be 1 to 12, since daysInMonth uses it as an array index.
    if (year < 1 || d > daysInMonth(year, mo))
        return std::nullopt;
    qint64 nanos = 0;
    const size_t end = s.size() - 1;
    if (end > 19) {
        if (s[19] != '.' || end == 20)
            return std::nullopt;
        int digits = 0;
        for (size_t i = 20; i < end; ++i) {
            const unsigned c = unsigned(s[i] - '0');
            if (c >= 10)
                return std::nullopt;
            // Digits after the ninth are checked but dropped. Fewer are padded below: ".5" reads
            // as 5 and becomes 500000000.
            if (digits < 9) {
                nanos = nanos * 10 + c;
                ++digits;
            }
        }
        for (; digits < 9; ++digits)
            nanos *= 10;
    }
    const qint64 secs = daysFromCivil(year, mo, d) * 86400 + h * 3600 + mi * 60 + sec;
    // The store's clients keep microseconds.
    return RestTimestamp(secs, int(nanos / 1000 * 1000));
}

} // namespace

Value readTimestamp(std::string_view s)
{
    if (const auto t = readUtcTimestamp(s))
        return Value(*t);
    // The ISO parser works on UTF-16; timestamps are short ASCII texts.
    char16_t buf[64];
    // A text longer than the buffer is null without being parsed.
    if (s.size() > sizeof buf / sizeof buf[0])
        return Value();
    // Going through unsigned char keeps a byte above 0x7F from being sign-extended into an
    // unrelated UTF-16 unit.
    for (size_t i = 0; i < s.size(); ++i)
        buf[i] = char16_t(static_cast<unsigned char>(s[i]));
    const auto t = RestTimestamp::fromIso(QStringView(buf, qsizetype(s.size())));
    return t ? Value(*t) : Value();
}

qint64 readInteger(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    // std::from_chars takes a '-' but not a '+'.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    qint64 v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up: "12.5" stops at the point and gives 0, as does a number too
    // large for 64 bits. Callers cannot tell these from a real 0.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return 0;
    return v;
}

} // namespace FirestoreCodec::Scalars
