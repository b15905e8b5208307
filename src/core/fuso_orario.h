#pragma once

#include <QtGlobal>

// The system's time zone, read once per process. Without TZ set, the C library
// looks at /etc/localtime again at every local-time conversion: a year of
// invoices turned into local dates costs tens of thousands of file checks.
namespace FusoOrario {

// Names the system's zone file in TZ when TZ is not set, so it is read once.
// The zone is the same; a change of the system's zone counts from the next start.
void leggiUnaVolta();

// The system zone's offset from UTC at an instant, in seconds east of it. The
// zone is asked once per span between two of its changes, so a year of dates
// costs a few look-ups, not one each.
int offsetLocale(qint64 msDaEpoca);

} // namespace FusoOrario
