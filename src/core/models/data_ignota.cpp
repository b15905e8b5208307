/*
 * Makes and recognises the epoch placeholder; the test compares instants, whatever the time zone.
 */
#include "core/models/data_ignota.h"

QDateTime dataIgnota()
{
    return QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
}

bool eDataIgnota(const QDateTime& data)
{
    return data.isValid() && data.toMSecsSinceEpoch() == 0;
}
