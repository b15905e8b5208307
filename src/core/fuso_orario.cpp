#include "core/fuso_orario.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <ctime>
#include <limits>
#include <vector>

namespace FusoOrario {

void leggiUnaVolta()
{
#if defined(__GLIBC__)
    static const char* const kFile = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLatin1(kFile)))
        return;
    qputenv("TZ", QByteArray(":") + kFile);
    tzset();
#endif
}

namespace {

struct Tratto
{
    qint64 da;
    qint64 a; // excluded
    int offset;
};

} // namespace

int offsetLocale(qint64 msDaEpoca)
{
    static const QTimeZone zona = QTimeZone::systemTimeZone();
    thread_local std::vector<Tratto> tratti;
    for (const Tratto& t : tratti) {
        if (msDaEpoca >= t.da && msDaEpoca < t.a)
            return t.offset;
    }
    if (!zona.isValid())
        return QDateTime::fromMSecsSinceEpoch(msDaEpoca).offsetFromUtc();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msDaEpoca, Qt::UTC);
    const int offset = zona.offsetFromUtc(utc);
    const QTimeZone::OffsetData prossimo = zona.nextTransition(utc);
    const qint64 fine = prossimo.atUtc.isValid() ? prossimo.atUtc.toMSecsSinceEpoch()
                                                 : std::numeric_limits<qint64>::max();
    // The span opens at the change at or before the instant, when the zone knows
    // it and it gives this offset; else at the instant itself, which is always right.
    qint64 inizio = msDaEpoca;
    if (zona.hasTransitions()) {
        const QTimeZone::OffsetData precedente = zona.previousTransition(utc.addMSecs(1));
        if (!precedente.atUtc.isValid())
            inizio = std::numeric_limits<qint64>::min();
        else if (precedente.offsetFromUtc == offset && precedente.atUtc.toMSecsSinceEpoch() <= msDaEpoca)
            inizio = precedente.atUtc.toMSecsSinceEpoch();
    }
    if (tratti.size() >= 64)
        tratti.clear();
    tratti.push_back({inizio, fine, offset});
    return offset;
}

} // namespace FusoOrario
