/*
 * Calls three cloud functions for e-invoicing: one validates and issues, one fetches an original
 * document, one brings in received invoices. They all go through chiamataEntro, which turns a
 * missed deadline into an empty optional; each caller then decides what silence means. For an
 * issue it is an uncertain outcome, never a plain failure, and rifiutoCerto tells callers which
 * exceptions prove that nothing was issued. The received invoices are written by the backend
 * itself, so that path must also report the changed documents to the local readers.
 */
#include "services/fatture/emissione_service.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_functions.h"
#include "core/catalogs/oggetto_sociale.h"
#include "core/models/map_read.h"
#include "core/models/record_type_error.h"
#include "services/comuni/entro_il_tempo.h"
#include "services/comuni/registro_annuale.h"
#include "services/comuni/scritti_funzione.h"

#include <QDebug>

namespace {

// These names serve both as the function to call and, for the first two, as the prefix stripped
// from its messages, so the two uses must stay in step.
const QString kOpenapi = QStringLiteral("fatturaOpenapi");
const QString kOriginale = QStringLiteral("fatturaOriginale");
const QString kPassive = QStringLiteral("fatturePassiveSync");
// Where the received invoices are written: the register.
const QStringList kScritteDaPassive{QStringLiteral("fatture")};

// The server's words without the function's "name:" and the blanks after it.
QString senzaPrefissoFunzione(const QString& messaggio, const QString& funzione)
{
    // "fatturaOpenapi: Dati errati" becomes "Dati errati". A prefix further inside the text is
    // left alone, and a message made of the prefix only becomes empty, which the callers replace
    // with a sentence of their own.
    const QString prefisso = funzione + u':';
    return (messaggio.startsWith(prefisso) ? messaggio.mid(prefisso.size()) : messaggio).trimmed();
}

// Maps built outside the coroutines: g++ 12 miscompiles braced lists there.
ValueMap richiestaOpenapi(const QString& op, const ValueMap& payload)
{
    // The invoice sits two levels down: {op, payload: {fattura: …}}.
    ValueMap fattura;
    fattura.append(QStringLiteral("fattura"), payload);
    ValueMap m;
    m.append(QStringLiteral("op"), op);
    m.append(QStringLiteral("payload"), std::move(fattura));
    return m;
}

ValueMap richiestaOriginale(const QString& docId, bool inArchivio)
{
    ValueMap m;
    m.append(QStringLiteral("docId"), docId);
    m.append(QStringLiteral("inArchivio"), inArchivio);
    return m;
}

ErroreOriginaleFattura erroreOriginaleLento()
{
    return ErroreOriginaleFattura(
        QStringLiteral("Il download dell'originale è andato troppo per le lunghe. Riprova fra un minuto."));
}

EsitoOriginale leggiEsitoOriginale(const ValueMap& risposta)
{
    EsitoOriginale esito;
    // The answer has two shapes, and a map under "payload" wins: the xmlBase64 field is then not
    // read at all, even when the lines are missing and the method throws.
    const Value payload = risposta.value(u"payload");
    if (payload.isMap()) {
        const std::optional<ValueList> righe = MapRead::list(payload.toMap(), u"righe");
        if (!righe || righe->isEmpty())
            throw ErroreOriginaleFattura(
                QStringLiteral("Il documento è arrivato senza le righe di dettaglio: non c'è niente da mostrare."));
        esito.payload = payload.toMap();
        return esito;
    }
    const QString base64 = MapRead::text(risposta, u"xmlBase64");
    if (base64.isEmpty())
        throw ErroreOriginaleFattura(QStringLiteral("Il documento originale è arrivato vuoto. Riprova più tardi."));
    // Without the abort option Qt skips invalid characters and returns the rest, so a damaged file
    // would pass for a good one.
    const auto decodifica = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decodifica)
        throw JsonError(QStringLiteral("xmlBase64 non è testo Base64 valido"));
    OriginaleFattura file;
    file.bytes = *decodifica;
    file.contentType = MapRead::text(risposta, u"contentType");
    esito.file = std::move(file);
    return esito;
}

// One call with the service's own limit on the application clock. Nothing when
// no answer came in time (the transfer's own time-out included); an answer
// that is not a map is malformed; the function's errors pass to the caller.
QCoro::Task<std::optional<ValueMap>> chiamataEntro(QString funzione, ValueMap argomenti, std::chrono::seconds limite)
{
    std::optional<Value> risposta;
    try {
        // The transfer and the application clock get the same limit, and either may run out first;
        // both endings give the same empty result.
        risposta = co_await EntroIlTempo::attendi(callFn(funzione, argomenti, limite), limite);
    } catch (const RestTimeoutException&) {
        co_return std::nullopt;
    }
    if (!risposta)
        co_return std::nullopt;
    if (!risposta->isMap())
        throw RecordTypeError(funzione + QStringLiteral(": la risposta non è una mappa"));
    co_return risposta->toMap();
}

} // namespace

ErroreServizioFattura::ErroreServizioFattura(const QString& messaggioBackend)
    : BrivanaError(senzaPrefissoFunzione(messaggioBackend, kOpenapi))
{}

QString ErroreServizioFattura::toString() const
{
    // The message can be empty once the prefix is gone, so a general sentence stands in for it.
    return message().isEmpty() ? QStringLiteral("Il servizio di fatturazione non è disponibile in questo momento.")
                               : message();
}

EsitoIncertoFattura::EsitoIncertoFattura(Causa causa)
    : BrivanaError((causa == Causa::Tempo ? QStringLiteral("Il server non ha risposto in tempo")
                                          : QStringLiteral("La connessione si è interrotta prima della risposta")) +
                   QStringLiteral(
                       ": l'esito è INCERTO. La fattura potrebbe essere stata trasmessa comunque. NON riemetterla "
                       "adesso: apri l'elenco delle fatture e controlla se c'è già, poi riprova solo se non la trovi."))
{}

// The answer is true only for a proven refusal; whatever is not recognised, EsitoIncertoFattura
// included, falls through to false. Adding a type or code here tells the caller that no invoice
// exists, so it must hold in every case.
bool EmissioneService::rifiutoCerto(const std::exception& e)
{
    if (dynamic_cast<const ErroreServizioFattura*>(&e) || dynamic_cast<const FatturaFuoriOggetto*>(&e) ||
        dynamic_cast<const RestAuthException*>(&e))
        return true;
    // Refused before the call went out.
    if (dynamic_cast<const RestNetworkException*>(&e) && !dynamic_cast<const RestUncertainException*>(&e))
        return true;
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e)) {
        // The codes of a request judged and turned down; "internal", "unknown",
        // "unavailable" or "deadline-exceeded" may come after the invoice went out.
        static const QStringList certi{
            QStringLiteral("invalid-argument"),  QStringLiteral("failed-precondition"), QStringLiteral("out-of-range"),
            QStringLiteral("permission-denied"), QStringLiteral("unauthenticated"),     QStringLiteral("not-found"),
            QStringLiteral("already-exists"),    QStringLiteral("resource-exhausted"),
        };
        // A function error without a code proves nothing and counts as open.
        return f->code() && certi.contains(*f->code());
    }
    return false;
}

EmissioneService& EmissioneService::instance()
{
    static EmissioneService service;
    return service;
}

// Shared by validation and issue, so both have the same limit and the same translation of errors.
// The call is made once; a retry here could issue a second invoice.
QCoro::Task<ValueMap> EmissioneService::_call(QString op, ValueMap payload)
{
    const ValueMap richiesta = richiestaOpenapi(op, payload);
    std::optional<ValueMap> risposta;
    try {
        risposta = co_await chiamataEntro(kOpenapi, richiesta, kAttesaOpenapi);
    } catch (const RestFunctionsException& e) {
        // Only this code is turned into the service's own error. The others are rethrown as they
        // came, so that rifiutoCerto can still read their code.
        if (e.code() == u"resource-exhausted")
            throw ErroreServizioFattura(e.message());
        throw;
    } catch (const RestUncertainException&) {
        // Sent once and never again: whether it arrived is for the list of invoices to tell.
        qWarning().noquote() << "[fattura]" << op << "connessione interrotta prima della risposta";
        throw EsitoIncertoFattura(EsitoIncertoFattura::Causa::ConnessioneInterrotta);
    }
    if (!risposta) {
        // The call keeps running at the backend: the invoice may have gone out.
        qWarning().noquote() << "[fattura]" << op << "senza risposta entro" << kAttesaOpenapi.count() << "s";
        throw EsitoIncertoFattura();
    }
    co_return *risposta;
}

QCoro::Task<ValueMap> EmissioneService::validaFattura(PayloadFattura payload)
{
    co_return co_await _call(QStringLiteral("invoice_validate"), std::move(payload));
}

QCoro::Task<ValueMap> EmissioneService::creaFattura(PayloadFattura payload, QString attivitaId,
                                                    QStringList oggettoSociale)
{
    // The check on the company purpose runs before _call, which is what lets rifiutoCerto count
    // FatturaFuoriOggetto as nothing issued.
    const EsitoFatturabilita verifica = OggettoSocialeService::verifica(attivitaId, oggettoSociale);
    if (!verifica.ok)
        throw FatturaFuoriOggetto(
            verifica.messaggio.value_or(QStringLiteral("Attività non consentita dal tuo oggetto sociale.")));
    co_return co_await _call(QStringLiteral("invoice_create"), std::move(payload));
}

// The server's words win over the code; the code matters only when they are empty. For example
// "fatturaOriginale:" with "not-found" gives the sentence about an unavailable original.
QString EmissioneService::messaggioOriginale(const std::optional<QString>& code, const QString& message)
{
    const QString server = senzaPrefissoFunzione(message, kOriginale);
    if (!server.isEmpty())
        return server;
    if (code == u"failed-precondition" || code == u"not-found")
        return QStringLiteral("L'originale di questo documento non è disponibile.");
    if (code == u"unauthenticated")
        return QStringLiteral("Sessione scaduta: esci e rientra, poi riprova.");
    return QStringLiteral("Non sono riuscito a scaricare il documento originale. Riprova più tardi.");
}

QCoro::Task<EsitoOriginale> EmissioneService::originale(QString docId, bool inArchivio)
{
    const ValueMap richiesta = richiestaOriginale(docId, inArchivio);
    std::optional<ValueMap> risposta;
    // Only errors reported by the function are reworded here; network errors and a malformed
    // answer reach the caller with their own type.
    try {
        risposta = co_await chiamataEntro(kOriginale, richiesta, kAttesaOriginale);
    } catch (const RestFunctionsException& e) {
        throw ErroreOriginaleFattura(messaggioOriginale(e.code(), e.message()));
    }
    if (!risposta)
        throw erroreOriginaleLento();
    co_return leggiEsitoOriginale(*risposta);
}

QCoro::Task<EsitoPassive> EmissioneService::sincronizzaPassive()
{
    const ValueMap vuota;
    std::optional<ValueMap> risposta;
    try {
        // The function takes no arguments, hence the empty map.
        risposta = co_await chiamataEntro(kPassive, vuota, kAttesaPassive);
    } catch (...) {
        // Any exception is first passed on together with the register's name, because the function
        // may have written there before the failure; then it is rethrown unchanged.
        ScrittiFunzione::dopoErrore(std::current_exception(), kScritteDaPassive);
        throw;
    }
    if (!risposta) {
        // It goes on at the backend, writing what it brings.
        ScrittiFunzione::senzaRisposta(kScritteDaPassive);
        // chiamataEntro has swallowed the time-out, so it is raised again with the same type. The
        // 90 in the text is written by hand and must follow kAttesaPassive.
        throw RestTimeoutException(kPassive + QStringLiteral(": nessuna risposta entro 90 s"));
    }
    // The function writes the new invoices into the register itself, and names
    // them: those are read again, and what reads the register reads again.
    const QStringList scritte = ScrittiFunzione::dopoRisposta(*risposta, kScritteDaPassive);
    EsitoPassive esito = EsitoPassive::daRisposta(*risposta);
    // With nothing received no one is notified. When invoices came but the answer named no
    // documents, the notice covers the whole register instead of single paths.
    if (esito.ricevute > 0)
        RestBackend::instance().notifyChanged(
            scritte.isEmpty() ? QStringList{RegistroAnnuale::ogniDocumento(QStringLiteral("fatture"))} : scritte);
    co_return esito;
}
