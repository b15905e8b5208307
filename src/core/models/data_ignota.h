#pragma once

#include <QDateTime>

// The date a record takes when its stored date is missing or unreadable: the
// epoch as a local date-time. Records that carry it also keep a flag, so that
// counts by date can leave them out.
QDateTime dataIgnota();
bool eDataIgnota(const QDateTime& data);
