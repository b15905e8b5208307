#pragma once

// The held year read ahead of the screens that will ask for it, for those that
// cannot see the REST client.
namespace AnnoAnticipato {

// Starts reading what the home shows (the issued year for its cards, the register for
// its figures), the issued year first: the larger, and the last the home waits for.
// Nothing without a session; what is held or on its way is not read again.
void perLaHome();

} // namespace AnnoAnticipato
