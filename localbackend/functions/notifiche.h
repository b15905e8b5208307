#pragma once

#include <QString>

class DocumentStore;
class ServerClock;

// The notices the backend leaves in users/{uid}/notifiche: unread, timed now.
// Called from inside a function's transaction, so a failed call leaves none.
namespace Notifiche {

// Returns the new document's id.
QString scriviNotifica(DocumentStore& documents, ServerClock& clock, const QString& uid, const QString& titolo,
                       const QString& corpo, const QString& tipo);

} // namespace Notifiche
