/*
 * Packs the question, the context and the earlier turns into one askFisco call and checks the
 * shape of the answer before passing on its text. No conversation is kept here, so the caller
 * supplies the whole storico, in order, with each question.
 */
#include "services/assistente/assistente_service.h"

#include "backend/rest_backend.h"
#include "core/errors.h"

AssistenteService& AssistenteService::instance()
{
    static AssistenteService service;
    return service;
}

QCoro::Task<QString> AssistenteService::chiedi(ValueMap contesto, QString domanda, QList<TurnoStorico> storico)
{
    ValueList turni;
    for (const TurnoStorico& t : storico) {
        ValueMap turno;
        turno.insert(QStringLiteral("ruolo"), t.dallUtente ? QStringLiteral("utente") : QStringLiteral("assistente"));
        turno.insert(QStringLiteral("testo"), t.testo);
        turni.append(turno);
    }
    ValueMap args;
    args.insert(QStringLiteral("domanda"), domanda);
    args.insert(QStringLiteral("contesto"), contesto);
    args.insert(QStringLiteral("storico"), turni);
    const Value risultato = co_await callFn(QStringLiteral("askFisco"), args);
    if (!risultato.isMap())
        throw BrivanaError(QStringLiteral("askFisco: la risposta non è una mappa"));
    const Value risposta = risultato.toMap().value(u"risposta");
    // A null risposta is an expected outcome and gives the fixed sentence; any other value that is
    // not text is thrown.
    if (risposta.isNull())
        co_return kSenzaRisposta;
    if (!risposta.isString())
        throw BrivanaError(QStringLiteral("askFisco: risposta non testuale"));
    co_return risposta.toString().trimmed();
}
