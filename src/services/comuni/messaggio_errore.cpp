/*
 * Turns a caught exception into one sentence for the user and sends its own text to the log. The
 * exception's type picks the sentence: the tests run in order, the first match wins, and a type
 * none of them knows gets the generic closing line.
 */
#include "services/comuni/messaggio_errore.h"

#include "backend/rest_exceptions.h"
#include "core/errors.h"

#include <QDebug>

namespace MessaggioErrore {

bool esitoIncerto(const std::exception& e)
{
    return dynamic_cast<const RestTimeoutException*>(&e) != nullptr;
}

QString perUtente(const std::exception& e, const QString& azione, const char* area)
{
    qWarning().noquote() << '[' + QString::fromLatin1(area) + ']' << azione << "-" << errorText(e);
    // A timeout leaves the outcome open, so the user is told to check before retrying; a plain
    // "try again" could save the same thing twice.
    if (esitoIncerto(e))
        return azione + QStringLiteral(": il server non ha risposto in tempo; ") + kForseSalvato + u'.';
    if (dynamic_cast<const RestConnectionException*>(&e))
        return azione + QStringLiteral(": non riesco a raggiungere il server. Controlla la connessione e riprova.");
    if (const auto* a = dynamic_cast<const RestAuthException*>(&e)) {
        // The same text RegistroAnnuale::percorso throws when nobody is signed in.
        if (a->message() == QLatin1String("NO_SESSION"))
            return azione + QStringLiteral(": la sessione è scaduta. Esci e accedi di nuovo.");
        return azione + QStringLiteral(": l'accesso non è più valido. Esci e accedi di nuovo.");
    }
    if (const auto* f = dynamic_cast<const RestFirestoreException*>(&e)) {
        // A refusal tied to the account gets no advice to retry; other statuses, such as 500, do.
        if (f->status() == 401 || f->status() == 403)
            return azione + QStringLiteral(": il server non lo consente con questo account.");
        return azione + QStringLiteral(": il server ha rifiutato l'operazione. Riprova tra poco.");
    }
    if (dynamic_cast<const RestFunctionsException*>(&e))
        return azione + QStringLiteral(": il servizio non ha potuto completare la richiesta. Riprova più tardi.");
    return azione + QStringLiteral(": si è verificato un errore imprevisto. Riprova tra poco.");
}

} // namespace MessaggioErrore
