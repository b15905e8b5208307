#include "core/fuso_orario.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <ctime>
#include <limits>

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

// Plain per-thread storage: no initialiser to run on each access.
constexpr int kTratti = 64;
thread_local Tratto tTratti[kTratti];
thread_local int tQuanti = 0;
thread_local int tUltimo = 0; // the span found last: a year of dates mostly stays in it

} // namespace

int offsetLocale(qint64 msDaEpoca)
{
    if (tQuanti > 0) {
        const Tratto& ultimo = tTratti[tUltimo];
        if (msDaEpoca >= ultimo.da && msDaEpoca < ultimo.a)
            return ultimo.offset;
        for (int i = 0; i < tQuanti; ++i) {
            if (msDaEpoca >= tTratti[i].da && msDaEpoca < tTratti[i].a) {
                tUltimo = i;
                return tTratti[i].offset;
            }
        }
    }
    static const QTimeZone zona = QTimeZone::systemTimeZone();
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
    if (tQuanti == kTratti)
        tQuanti = 0;
    tUltimo = tQuanti++;
    tTratti[tUltimo] = Tratto{inizio, fine, offset};
    return offset;
}

} // namespace FusoOrario
