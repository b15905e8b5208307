#pragma once

#include <QCoroTask>

// The held year read ahead of the screens that will ask for it, for those that
// cannot see the REST client.
namespace AnnoAnticipato {

// Starts reading what the home shows (the issued year for its cards, the register for
// its figures), the issued year first: the larger, and the last the home waits for;
// once those are in, the rest of the ledger (collections, cash book, client registry,
// F24 forms), so the screens after the home find it held. Nothing without a session;
// what is held or on its way is not read again.
void perLaHome();

// Resumes once the home's reads and the rest's have ended (at once without a session).
QCoro::Task<> finito();

} // namespace AnnoAnticipato
