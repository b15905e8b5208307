#include "localbackend/rfc3339.h"

#include "core/rest_timestamp.h"

#include <QDateTime>

namespace Rfc3339 {

QString format(qint64 micros)
{
    // The constructor brings a negative remainder into [0, 1 s).
    const RestTimestamp t(micros / 1000000, int(micros % 1000000) * 1000);
    const int fraction = t.nanos() / 1000;
    QString out = QDateTime::fromSecsSinceEpoch(t.seconds(), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (fraction % 1000 != 0)
        out += QString::asprintf(".%06d", fraction);
    else if (fraction != 0)
        out += QString::asprintf(".%03d", fraction / 1000);
    out += u'Z';
    return out;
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
