#pragma once

#include <QString>

#include <optional>

class DocumentStore;
class ServerClock;

// The sandbox Fatture in Cloud account of each user. The link is kept in the
// backend's own table (the user document can be written by its owner, so its
// `fic` map is only the copy the screens read).
namespace FicSandbox {

bool collegato(DocumentStore& documents, const QString& uid);
// Records the link and writes the copy users/{uid}.fic.
void collega(DocumentStore& documents, ServerClock& clock, const QString& uid);
// Stamps the last import on the link and on its copy.
void segnaSincronizzazione(DocumentStore& documents, ServerClock& clock, const QString& uid);
// The FAILED_PRECONDITION answer of an import asked for by an account that is not linked.
[[noreturn]] void nonCollegato(const QString& cosa);

} // namespace FicSandbox
