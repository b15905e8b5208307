#pragma once

#include <QCoroTask>

// The held year read ahead of the screens that will ask for it, for those that
// cannot see the REST client.
namespace AnnoAnticipato {

// Starts reading what the home shows (the issued year for its cards, the register for
// its figures), the issued year first: the larger, and the last the home waits for.
// Nothing without a session; what is held or on its way is not read again.
void perLaHome();

// Once the home's reads are in, starts reading the collections and the cash book's own
// entries, which the cash book reads whole, then the situation's analysis; resumes once they are started. Meant for
// when the home is on screen and the user looks at it or moves on: never before it is shown. Nothing without a session;
// what is held or on its way is not read again.
QCoro::Task<> ilResto();

} // namespace AnnoAnticipato
