/*
 * Drives the invoice editor from opening to issue or save. Opening starts several independent
 * loads that fill the shared editor state, and a counter tells the screen when the ones that
 * matter are done. Each user action passes one gate that validates the fields and marks the
 * session busy, then works through services and questions. Because the session can be destroyed
 * during any wait, coroutines hold a QPointer to it and test it before touching members again.
 * Issuing and saving both work from a snapshot of the state, so later edits on screen do not reach
 * what is sent or recorded.
 */
#include "services/fatture/sessione_editor_fattura.h"

#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "core/catalogs/oggetto_sociale.h"
#include "core/fatture/esito_validazione.h"
#include "core/fatture/testi_editor.h"
#include "core/money.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "services/accesso/auth_service.h"
#include "services/anagrafica/clienti_service.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/anagrafica/vies_service.h"
#include "services/comuni/messaggio_errore.h"
#include "services/comuni/primo_valore.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/dati_pagamento_service.h"
#include "services/profilo/preferenze_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"

#include <QDebug>

#include <typeinfo>
#include <memory>

namespace {

// A failure as the editor's dialogs say it: the services' own sentences as
// they stand, the backend's message without the function's name, an Italian
// sentence for the rest.
QString testoErrore(const std::exception& e, const QString& azione)
{
    // These types are tested first because their toString() is already a full sentence. The next
    // test compares the exact type, so a class derived from BrivanaError does not match it and
    // goes on to the cases below.
    if (dynamic_cast<const ErroreServizioFattura*>(&e) || dynamic_cast<const EsitoIncertoFattura*>(&e) ||
        dynamic_cast<const FatturaFuoriOggetto*>(&e) || dynamic_cast<const ViesException*>(&e))
        return static_cast<const BrivanaError&>(e).toString();
    // The screen's own failures (the courtesy-copy dialog) carry their sentence as they are.
    if (const auto* b = dynamic_cast<const BrivanaError*>(&e); b && typeid(*b) == typeid(BrivanaError))
        return b->message();
    if (const auto* f = dynamic_cast<const RestFunctionsException*>(&e)) {
        const QString m = f->message();
        // Only the text up to the first separator is cut: "crea: Dato errato: CAP" becomes "Dato
        // errato: CAP". A message without a separator is kept whole, and one that ends up empty
        // falls through to the generic sentence.
        const int sep = m.indexOf(QStringLiteral(": "));
        const QString testo = (sep >= 0 ? m.mid(sep + 2) : m).trimmed();
        if (!testo.isEmpty())
            return testo;
    }
    return MessaggioErrore::perUtente(e, azione, "editor");
}

// Gives an empty string both when the reply has no data map and when the map has no status, so
// callers need no separate check.
QString sdiStatusDi(const ValueMap& risposta)
{
    const Value data = risposta.value(u"data");
    if (!data.isMap())
        return {};
    const Value s = data.toMap().value(u"sdi_status");
    return s.isNull() ? QString() : s.textForm();
}

QString testoOpz(const std::optional<QString>& v)
{
    return v.value_or(QString());
}

// What the issue hands to the register once the intermediary accepted the invoice.
DatiEmissione datiEmissione(const EditorFattura& e, const PayloadFattura& payload, const ValueMap& risposta,
                            const QString& sdiStatus)
{
    // Totals are computed once here so that the taxable amount and the tax come from the same
    // calculation.
    const TotaliFattura t = e.totali();
    DatiEmissione d;
    const auto voce = e.voceRegistro();
    d.registroId = voce.first;
    d.registro = voce.second.toMap();
    d.attivitaId = e.attivitaId;
    d.cliente = e.clienteFattura();
    d.clienteNome = e.cliente.denominazione.trimmed();
    d.imponibile = t.imponibile;
    d.imposta = t.iva;
    d.data = e.data;
    // A paid invoice takes its own date as payment date; an unpaid one leaves the field unset.
    if (e.pagataEffettiva())
        d.dataPagamento = e.data;
    // The source document goes into one of the two fields, never both: it is either deleted or
    // converted. A missing or empty id leaves both unset.
    if (e.origineId && !e.origineId->isEmpty()) {
        if (e.eliminaOrigine)
            d.documentoDaEliminare = e.origineId;
        else
            d.documentoDaConvertire = e.origineId;
    }
    d.numero = e.numero.trimmed();
    d.pagata = e.pagataEffettiva();
    d.payload = payload;
    const Value data = risposta.value(u"data");
    if (data.isMap())
        d.rispostaSdi = data.toMap();
    d.sdiStatus = sdiStatus;
    d.serie = e.genere.serie;
    d.tipoDocumento = e.genere.tipoDocumentoSdi;
    return d;
}

// Recorded whether or not the editor is still open: the invoice has gone out.
QCoro::Task<> registra(EditorFattura emessa, PayloadFattura payload, ValueMap risposta, QString sdiStatus)
{
    // The parameters are copies held by the coroutine, and nothing here belongs to the session, so
    // the write can finish after the session is gone.
    co_await FattureEmesseService::instance().registraEmissione(datiEmissione(emessa, payload, risposta, sdiStatus));
}

} // namespace

// Asks a question and turns a failure to show it into the answer the caller chose. Steps that need
// real consent pass false; the revenue warning passes true, because it must not block. After the
// wait only the parameters are used, so this part does not depend on the session still existing.
QCoro::Task<bool> SessioneEditorFattura::chiedi(DomandaEditor domanda, bool seFallisce)
{
    try {
        co_return co_await m_domande->chiedi(domanda);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fattura] domanda non mostrata:" << domanda.titolo << '-' << errorText(e);
    }
    co_return seFallisce;
}

// Only builds the starting state; nothing is read until apri(). The questions object is used
// without a null check and is not deleted here, so it must be valid for as long as the session
// uses it.
SessioneEditorFattura::SessioneEditorFattura(const QString& tipo, const PrefillFattura& prefill,
                                             DomandeEditorFattura* domande, QObject* parent)
    : QObject(parent), m_stato(tipo, Platform::clock().now()), m_prefill(prefill), m_domande(domande)
{}

void SessioneEditorFattura::apri()
{
    // The prefill must come first: the checks and loads below read the state for edit mode, date,
    // series and activity.
    m_stato.applicaPrefill(m_prefill);
    Q_EMIT cambiato();
    if (!m_stato.inModifica())
        caricaProssimoNumero();
    // These loads are not awaited. They start at once, overlap and may finish in any order, so
    // each one changes only its own part of the state and announces it.
    leggiAmbiente();
    caricaAttivitaDefault();
    caricaDatiPagamento();
    caricaClienti();
    caricaProfilo();
}

void SessioneEditorFattura::setOccupato(bool occupato)
{
    if (m_occupato == occupato)
        return;
    m_occupato = occupato;
    Q_EMIT occupatoCambiato(occupato);
}

// The common gate of the user actions. When it returns true the session is already busy, so every
// later path that leaves the session alive has to call setOccupato(false), or the actions stay
// locked.
bool SessioneEditorFattura::avvia()
{
    if (!azioniAttive())
        return false;
    if (const auto problema = m_stato.validaCampi()) {
        m_domande->snack(*problema);
        return false;
    }
    setOccupato(true);
    return true;
}

// Together with fineCaricamento this signals only the first start and the last end. Three
// overlapping loads take the counter 1, 2, 3 and back to 0, giving one "not ready" and one
// "ready". Each call needs exactly one matching end.
void SessioneEditorFattura::inizioCaricamento()
{
    if (m_caricamenti++ == 0)
        Q_EMIT prontoCambiato(false);
}

void SessioneEditorFattura::fineCaricamento()
{
    if (--m_caricamenti == 0)
        Q_EMIT prontoCambiato(true);
}

// Runs one loading step and logs its failure instead of passing it on, so one failed read neither
// stops the others nor leaves the counter raised. The step is taken by value for a reason: it is a
// lambda coroutine whose captures live in the function object, and that object must last until the
// step ends. The label is a bare pointer, so callers pass string literals.
QCoro::Task<> SessioneEditorFattura::caricamento(const char* cosa, bool contato, std::function<QCoro::Task<>()> passo)
{
    QPointer<SessioneEditorFattura> self(this);
    if (contato)
        inizioCaricamento();
    try {
        co_await passo();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fattura]" << cosa << "non letto:" << errorText(e);
    }
    if (self && contato)
        fineCaricamento();
}

QCoro::Task<> SessioneEditorFattura::caricaProfilo()
{
    QPointer<SessioneEditorFattura> self(this);
    // Counted, so the editor does not report ready before the profile has been read or has failed.
    return caricamento("profilo", true, [self]() -> QCoro::Task<> {
        const std::optional<ProfiloFiscale> letto = co_await ProfiloService::instance().loadOrThrow();
        if (self) {
            self->m_stato.applicaProfilo(letto);
            Q_EMIT self->cambiato();
        }
    });
}

QCoro::Task<> SessioneEditorFattura::caricaClienti()
{
    QPointer<SessioneEditorFattura> self(this);
    // Not counted: the client list is a convenience, and readiness does not wait for it. One list
    // is awaited and stored; the state does not follow later changes to the registry.
    return caricamento("elenco clienti", false, [self]() -> QCoro::Task<> {
        const QList<ClienteAnagrafica> clienti = co_await PrimoValore::di(ClientiService::instance().watchClienti());
        if (self) {
            self->m_stato.clientiRegistro = clienti;
            Q_EMIT self->cambiato();
        }
    });
}

QCoro::Task<> SessioneEditorFattura::caricaDatiPagamento()
{
    QPointer<SessioneEditorFattura> self(this);
    return caricamento("dati di pagamento", true, [self]() -> QCoro::Task<> {
        const std::optional<ValueMap> dati = co_await DatiPagamentoService::instance().datiPagamento();
        // Without payment data the accounts are not read either, and the state keeps what it had.
        if (!self || !dati)
            co_return;
        self->m_stato.applicaDatiPagamento(dati);
        // Announced before the second read, so the payment data can show without waiting for the
        // accounts.
        Q_EMIT self->cambiato();
        const QList<ContoPagamento> conti = co_await DatiPagamentoService::instance().conti();
        if (self) {
            self->m_stato.conti = conti;
            Q_EMIT self->cambiato();
        }
    });
}

QCoro::Task<> SessioneEditorFattura::leggiAmbiente()
{
    QPointer<SessioneEditorFattura> self(this);
    return caricamento("ambiente", false, [self]() -> QCoro::Task<> {
        const std::optional<ValueMap> config = co_await RestBackend::instance().db().getDoc(
            QStringLiteral("app_config/openapi"));
        const Value env = config ? config->value(u"env") : Value();
        // Case and outer spaces do not matter: " PROD " is read as "prod". A missing document or
        // key gives an empty string, which does not count as production.
        const QString ambiente = env.isNull() ? QString() : env.textForm().trimmed().toLower();
        bool sandbox = false;
        if (AuthService::instance().uid()) {
            const std::optional<ValueMap> utente = co_await AuthService::instance().documentoUtente();
            const Value forzata = utente ? utente->value(u"openapiSandbox") : Value();
            // Only a real boolean true counts. The user's flag can turn production off but cannot
            // turn it on, since both conditions below must hold.
            sandbox = forzata.isBool() && forzata.toBool();
        }
        if (self) {
            // Reached only if every read above succeeded; when one throws, the flag keeps its
            // earlier value.
            self->m_stato.produzione = ambiente == u"prod" && !sandbox;
            Q_EMIT self->cambiato();
        }
    });
}

QCoro::Task<> SessioneEditorFattura::caricaProssimoNumero()
{
    QPointer<SessioneEditorFattura> self(this);
    const int anno = m_stato.data.date().year();
    const QString serie = m_stato.genere.serie;
    return caricamento("numero proposto", true, [self, anno, serie]() -> QCoro::Task<> {
        const qint64 n = co_await NumerazioneService::instance().prossimoNumeroProposto(anno, serie);
        if (self) {
            self->m_stato.applicaProposta(n);
            Q_EMIT self->cambiato();
        }
    });
}

QCoro::Task<> SessioneEditorFattura::caricaAttivitaDefault()
{
    // Nothing to load for a non-fiscal document or when an activity is already set. An already
    // finished task is returned so callers can treat both cases alike; this path does not touch
    // the loading counter.
    if (!m_stato.fiscale() || m_stato.attivitaId)
        return []() -> QCoro::Task<> { co_return; }();
    QPointer<SessioneEditorFattura> self(this);
    return caricamento("attività predefinita", true, [self]() -> QCoro::Task<> {
        const std::optional<QString> id = co_await PreferenzeService::instance().attivitaDefault();
        if (self && id) {
            self->m_stato.applicaAttivitaDefault(*id);
            Q_EMIT self->cambiato();
        }
    });
}

void SessioneEditorFattura::ricordaAttivita(const EditorFattura& da)
{
    // Only a written document makes its activity the next default: a draft thrown away leaves none.
    if (!da.fiscale() || !da.attivitaId || da.attivitaId->isEmpty())
        return;
    // Started and left to run, since no caller depends on the outcome and a failure is only
    // logged. The id is passed as a parameter, not captured: the lambda object dies at the end of
    // this statement, while parameters live on in the coroutine.
    [](QString scelto) -> QCoro::Task<> {
        try {
            co_await PreferenzeService::instance().setAttivitaDefault(scelto);
        } catch (const std::exception& e) {
            qInfo().noquote() << "[editor] attività predefinita non salvata:" << e.what();
        }
    }(*da.attivitaId);
}

void SessioneEditorFattura::cambiaData(const QDateTime& data)
{
    m_stato.data = data;
    Q_EMIT cambiato();
    // The proposed number depends on the year, so moving the date from 31 December to 1 January
    // asks for a number in another year. A document being edited keeps its own.
    if (!m_stato.inModifica())
        caricaProssimoNumero();
}

// The way to change the state from outside while keeping the screen in step: the change is
// complete before the signal goes out. The signal is sent even if the operation changed nothing.
void SessioneEditorFattura::applica(const std::function<void(EditorFattura&)>& operazione)
{
    operazione(m_stato);
    Q_EMIT cambiato();
}

void SessioneEditorFattura::setMetodo(const QString& metodo)
{
    imposta(&EditorFattura::metodo, metodo.isEmpty() ? QStringLiteral("MP05") : metodo);
}

void SessioneEditorFattura::setTermine(const QString& termine)
{
    const QString t = termine.isEmpty() ? QStringLiteral("immediata") : termine;
    // The note is refreshed after the new term is stored, because it has to follow the new value.
    // setNumeroRate keeps the same order.
    applica([t](EditorFattura& s) {
        s.termine = t;
        s.seguiNotaPagamento();
    });
}

void SessioneEditorFattura::setNumeroRate(const QString& numero)
{
    applica([numero](EditorFattura& s) {
        s.numeroRate = numero;
        s.seguiNotaPagamento();
    });
}

void SessioneEditorFattura::setAttivitaId(const QString& id)
{
    // An empty id is stored as "no activity", because caricaAttivitaDefault checks whether a value
    // is present, not whether its text is empty.
    imposta(&EditorFattura::attivitaId, id.isEmpty() ? std::nullopt : std::optional<QString>(id));
}

QCoro::Task<> SessioneEditorFattura::valida()
{
    if (!avvia())
        co_return;
    QPointer<SessioneEditorFattura> self(this);
    std::optional<ValueMap> risposta;
    QString errore;
    try {
        risposta = co_await EmissioneService::instance().validaFattura(m_stato.payload());
    } catch (const std::exception& e) {
        errore = testoErrore(e, QStringLiteral("Validazione non riuscita"));
    }
    // The result or the error text is held in locals until this check, since showing the dialog
    // and clearing the busy state both need a live session.
    if (!self)
        co_return;
    if (risposta)
        m_domande->dialog(QStringLiteral("Validazione"), leggiEsito(*risposta));
    else
        m_domande->dialog(QStringLiteral("Errore validazione"), errore);
    setOccupato(false);
}

// Returns true when issuing may go on. A customer that needs no check passes without a question,
// and so does a number found valid. A country outside VIES, a number not registered and a lookup
// that failed each lead to a question, so the user can still decide to issue.
QCoro::Task<bool> SessioneEditorFattura::controlloVies()
{
    const PassoVies passo = m_stato.passoVies();
    if (passo == PassoVies::nessuno)
        co_return true;
    QPointer<SessioneEditorFattura> self(this);
    const QString paese = m_stato.clienteFattura().nazione;
    const QString piva = testoOpz(m_stato.cliente.piva).trimmed();
    DomandaEditor domanda{DomandaEditor::Tipo::vies,
                          QStringLiteral("Controllo VIES"),
                          QString(),
                          QStringLiteral("Torna a correggere"),
                          QStringLiteral("Emetti comunque"),
                          true};
    if (passo == PassoVies::paeseNonVies) {
        domanda.testo = TestiEditor::viesPaeseNonVies(paese);
    } else {
        m_domande->snack(QStringLiteral("Verifico la P.IVA nel VIES…"));
        try {
            const EsitoVies esito = co_await ViesService::instance().verifica(paese, piva);
            if (!self)
                co_return false;
            if (esito.valido)
                co_return true;
            // When the reply carries no number, the text uses what was asked: country "DE" and
            // number "123" give "DE123".
            const QString completa = esito.partitaIva.isEmpty() ? paese + piva : esito.partitaIvaCompleta();
            domanda.testo = TestiEditor::viesNonIscritta(completa);
        } catch (const ViesException& e) {
            // The service's own message is used directly here; other failures go through
            // testoErrore. Both change the confirm label, because the number is unverified and not
            // known to be wrong.
            domanda.testo = TestiEditor::viesNonVerificata(e.messaggio());
            domanda.conferma = QStringLiteral("Emetti lo stesso");
        } catch (const std::exception& e) {
            domanda.testo = TestiEditor::viesNonVerificata(
                testoErrore(e, QStringLiteral("Verifica VIES non riuscita")));
            domanda.conferma = QStringLiteral("Emetti lo stesso");
        }
        if (!self)
            co_return false;
    }
    // If the question cannot be shown the answer is no, so the invoice does not go out
    // unconfirmed.
    const bool avanti = co_await chiedi(domanda, false);
    // A session closed during the question counts as a no, which makes the caller stop.
    co_return self&& avanti;
}

// Warns a flat-rate taxpayer whose revenue would pass the yearly limit with this invoice. Other
// document types and other taxpayers pass straight through. It is advice, not a rule: if the
// profile or the year's data cannot be read, the failure is logged and issuing goes on.
QCoro::Task<bool> SessioneEditorFattura::avvisoSoglia85k()
{
    if (m_stato.genere.tipo != u"fattura")
        co_return true;
    QPointer<SessioneEditorFattura> self(this);
    // Year and amount are taken before the first wait, because the calculation after it may run
    // with the session already gone.
    const int anno = m_stato.data.date().year();
    const double questa = Money::roundCents(m_stato.totale());
    double somma = 0;
    double limite = 0;
    try {
        const std::optional<ProfiloFiscale> profilo = co_await ProfiloService::instance().loadOrThrow();
        if (!profilo || profilo->tipo != TipoSoggetto::forfettario)
            co_return true;
        limite = RatesService::instance().config().limiteRicavi;
        const ElencoAnno<Incasso> incassi = co_await PrimoValore::di(IncassiService::instance().watchAnno(anno));
        const ElencoAnno<FatturaDoc> registro = co_await PrimoValore::di(FattureService::instance().watchAnno(anno));
        // The year's flat-rate revenue, where a collection naming an issued invoice counts once.
        somma = FattureService::ricaviForfettario(incassi.voci, registro.voci, anno) + questa;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fattura] ricavi dell'anno non letti, nessun avviso di soglia:" << errorText(e);
        co_return true;
    }
    if (!self)
        co_return false;
    // Reaching the limit exactly does not warn. With a limit of 85000 and 84000 already earned, an
    // invoice of 1000 passes silently, while one of 1000.01 asks.
    if (somma <= limite)
        co_return true;
    const TestiEditor::Testo t = TestiEditor::soglia(somma, limite);
    DomandaEditor domanda{DomandaEditor::Tipo::soglia,       t.titolo, t.testo, QStringLiteral("Rivedo"),
                          QStringLiteral("Emetti comunque"), true};
    const bool avanti = co_await chiedi(domanda, true);
    co_return self&& avanti;
}

// Reserves a number, starting from the one on screen. The reservation may differ from it, so the
// state is given both and may return a notice for the user. The result is returned even when the
// session is gone, and the caller must check for that itself.
QCoro::Task<NumerazioneService::Riserva> SessioneEditorFattura::riservaNumero(QString serie)
{
    QPointer<SessioneEditorFattura> self(this);
    const qint64 voluto = m_stato.progressivo();
    const NumerazioneService::Riserva riservato =
        co_await NumerazioneService::instance().riserva(voluto, m_stato.data.date().year(), serie);
    if (self) {
        if (const auto avviso = m_stato.applicaRiservato(voluto, riservato.numero))
            m_domande->snack(*avviso);
        Q_EMIT cambiato();
    }
    co_return riservato;
}

QCoro::Task<> SessioneEditorFattura::emetti()
{
    // An invoice with the transmit choice off is saved, never sent.
    if (!m_stato.inviaSdi() || !avvia())
        co_return;
    QPointer<SessioneEditorFattura> self(this);
    // All questions come before the number is reserved, so a user who backs out at any of them has
    // used up no number. The second check is skipped once the first has said no.
    bool controlliPassati = co_await controlloVies();
    if (controlliPassati && self)
        controlliPassati = co_await avvisoSoglia85k();
    if (!controlliPassati || !self) {
        if (self)
            setOccupato(false);
        co_return;
    }
    const TestiEditor::Testo conferma = TestiEditor::confermaEmissione(m_stato.notaCredito(), m_stato.totale());
    const DomandaEditor domanda{DomandaEditor::Tipo::emissione, conferma.titolo,          conferma.testo,
                                QStringLiteral("Annulla"),      QStringLiteral("Emetti"), false};
    const bool avanti = co_await chiedi(domanda, false);
    if (!self)
        co_return;
    if (!avanti) {
        setOccupato(false);
        co_return;
    }

    // These live outside the try block because the steps after it need them: returning the number,
    // showing the error and recording the invoice. They are locals, so they stay usable when the
    // session is gone.
    EditorFattura emessa = m_stato;
    PayloadFattura payload;
    std::optional<ValueMap> risposta;
    std::optional<NumerazioneService::Riserva> riservato;
    bool rifiutata = false;
    QString titoloErrore;
    QString errore;
    try {
        const QStringList marcate = m_stato.profilo ? m_stato.profilo->oggettoSociale : QStringList();
        const QString attivita = m_stato.attivitaId.value_or(QString());
        // Checked before riservaNumero, so an activity outside the company's object stops the
        // issue without taking a number. The exception leads to its own dialog title below.
        const EsitoFatturabilita fatturabile = OggettoSocialeService::verifica(attivita, marcate);
        if (!fatturabile.ok)
            throw FatturaFuoriOggetto(
                fatturabile.messaggio.value_or(QStringLiteral("Attività non consentita dal tuo oggetto sociale.")));
        riservato = co_await riservaNumero(m_stato.genere.serie);
        if (!self)
            co_return;
        // What is sent is what is recorded, whatever changes on screen meanwhile.
        emessa = m_stato;
        // The copy is taken after the reservation, so the payload includes whatever riservaNumero
        // changed in the state.
        payload = emessa.payload();
        risposta = co_await EmissioneService::instance().creaFattura(payload, attivita, marcate);
    } catch (const FatturaFuoriOggetto& e) {
        titoloErrore = QStringLiteral("Bloccata");
        errore = e.message();
    } catch (const std::exception& e) {
        titoloErrore = QStringLiteral("Errore invio");
        errore = testoErrore(e, QStringLiteral("Invio non riuscito"));
        // Only noted here: a coroutine cannot wait inside a catch block, so the number is given
        // back after it.
        rifiutata = EmissioneService::rifiutoCerto(e);
    }
    // Refused for certain: no invoice holds the number, so it goes back unless
    // another one was reserved since. A time-out keeps it: the outcome is open.
    if (!risposta && riservato && rifiutata) {
        // Year and series come from the copy, not from the live state, so the number goes back to
        // the numbering it was taken from even if the editor has changed or closed.
        const int anno = emessa.data.date().year();
        try {
            const NumerazioneService::Restituzione r =
                co_await NumerazioneService::instance().restituisciNumero(*riservato, anno, emessa.genere.serie);
            errore += QStringLiteral("\n\n") +
                      TestiEditor::numeroDopoRifiuto(riservato->numero, r.restituito, r.contatore);
        } catch (const std::exception& e) {
            // A failed return is only logged; the user still gets the dialog with the original
            // refusal.
            qWarning().noquote() << "[fattura] numero" << riservato->numero << "non restituito:" << errorText(e);
        }
    }
    if (!risposta) {
        if (self) {
            m_domande->dialog(titoloErrore, errore);
            setOccupato(false);
        }
        co_return;
    }

    const QString sdiStatus = sdiStatusDi(*risposta);
    QString erroreArchivio;
    try {
        // Runs before any check on the session, because an accepted invoice has to be recorded
        // even if the editor has closed. A failure is kept as text and reported only if there is
        // still a screen.
        co_await registra(emessa, payload, *risposta, sdiStatus);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fattura] archivio non aggiornato:" << errorText(e);
        erroreArchivio = testoErrore(e, QStringLiteral("Registrazione non riuscita"));
    }
    if (!self)
        co_return;
    if (!erroreArchivio.isEmpty()) {
        setOccupato(false);
        const TestiEditor::Testo t = TestiEditor::archivioNonAggiornato(emessa.notaCredito(), emessa.numero.trimmed(),
                                                                        erroreArchivio);
        m_domande->dialog(t.titolo, t.testo);
        co_return;
    }

    ricordaAttivita(emessa);
    // Awaited while the session is still busy. A failed read is logged inside caricamento and does
    // not come back as an error, so it cannot stop the steps below.
    co_await caricaProssimoNumero();
    if (!self)
        co_return;
    m_stato.righe.clear();
    // The invoice is out and recorded: the editor moves on before the e-mail offer,
    // so nothing left on screen invites issuing it again.
    nuovoDocumento();
    setOccupato(false);
    // Built from the copy and the sent payload, since the live state now belongs to the next
    // document.
    Q_EMIT emissioneConclusa(InvioCortesia{payload, emessa.genere.titoloPdf, emessa.numero.trimmed(), sdiStatus, true,
                                           emessa.notaCredito()});
}

void SessioneEditorFattura::nuovoDocumento()
{
    m_stato.nuovoDocumento(Platform::clock().now());
    // Both are tied to the document just finished. Left in place, they would make prenotaEScrivi
    // use the old id for the new document and possibly skip reserving a number.
    m_idNuovo.clear();
    m_riservatoPerId.reset();
    Q_EMIT cambiato();
    Q_EMIT nuovoDocumentoIniziato();
    caricaDatiPagamento();
}

// Updates the existing record in edit mode, otherwise creates one. Edit mode must imply that
// modificaId is set, because it is read without a check. Creation uses m_idNuovo, which
// prenotaEScrivi has to fill first. The type is passed only on creation.
QCoro::Task<> SessioneEditorFattura::scriviDocumento(EditorFattura da, QString tipo, PayloadFattura payload)
{
    const TotaliFattura t = da.totali();
    DocumentiService& documenti = DocumentiService::instance();
    if (da.inModifica()) {
        co_await documenti.aggiornaDocumento(da.cliente.denominazione.trimmed(), da.data, *da.modificaId, t.imponibile,
                                             t.iva, da.numero.trimmed(), payload);
    } else {
        co_await documenti.creaDocumento(m_idNuovo, da.cliente.denominazione.trimmed(), da.data, t.imponibile, t.iva,
                                         da.numero.trimmed(), payload, tipo);
    }
}

// The shared core of both save actions. It returns nothing only when the session closed during the
// reservation; a failed reservation or write reaches the caller as an exception. The id and the
// reserved number stay in members, so a second attempt after a failed write can reuse them.
QCoro::Task<std::optional<SessioneEditorFattura::Scritto>> SessioneEditorFattura::prenotaEScrivi(QString tipo,
                                                                                                 QString serie)
{
    QPointer<SessioneEditorFattura> self(this);
    if (!m_stato.inModifica()) {
        if (m_idNuovo.isEmpty())
            m_idNuovo = DocumentiService::nuovoIdDocumento();
        // A retry of the same document keeps the number it already took.
        if (!m_riservatoPerId || *m_riservatoPerId != m_stato.progressivo()) {
            const NumerazioneService::Riserva riservato = co_await riservaNumero(serie);
            if (!self)
                co_return std::nullopt;
            m_riservatoPerId = riservato.numero;
        }
    }
    // State and payload are fixed together before the write, so the callers' later steps use what
    // was saved and not what is on screen.
    Scritto s{m_stato, m_stato.payload()};
    co_await scriviDocumento(s.da, tipo, s.payload);
    ricordaAttivita(s.da);
    co_return s;
}

QCoro::Task<> SessioneEditorFattura::salvaDocumento()
{
    if (!avvia())
        co_return;
    QPointer<SessioneEditorFattura> self(this);
    std::optional<Scritto> scritto;
    QString errore;
    try {
        scritto = co_await prenotaEScrivi(m_stato.genere.tipo, m_stato.genere.serie);
    } catch (const std::exception& e) {
        errore = testoErrore(e, QStringLiteral("Salvataggio non riuscito"));
    }
    if (!self)
        co_return;
    // With the session alive, an empty result means an exception was caught, so the error text is
    // already filled.
    if (!scritto) {
        m_domande->dialog(QStringLiteral("Errore"), errore);
        setOccupato(false);
        co_return;
    }

    // The record is written: what fails from here is said alone, and the editor closes, so no retry can add a twin.
    QString erroreCliente;
    try {
        // Uses the saved copy, so the registry gets the same client details as the document. A
        // failure here becomes a notice and does not undo the save.
        co_await ClientiService::instance().upsertDaFattura(scritto->da.clienteFattura());
    } catch (const std::exception& e) {
        erroreCliente = testoErrore(e, QStringLiteral("Cliente non aggiornato in anagrafica"));
    }
    if (!self)
        co_return;
    if (!erroreCliente.isEmpty())
        m_domande->snack(QStringLiteral("Documento salvato. ") + erroreCliente);

    const TestiEditor::Testo t = TestiEditor::salvato(scritto->da.genere.titoloDoc, scritto->da.inModifica());
    const DomandaEditor domanda{DomandaEditor::Tipo::pdf,        t.titolo, t.testo, QStringLiteral("No"),
                                QStringLiteral("Condividi PDF"), false};
    // Failing to show this question counts as "No": the document is already saved and only the
    // sharing is skipped.
    const bool pdf = co_await chiedi(domanda, false);
    if (!self)
        co_return;
    if (pdf) {
        QString errorePdf;
        try {
            // Made from the saved payload, so the PDF matches the record even if the state changed
            // during the question.
            co_await FatturaPdfService::instance().generaEcondividi(scritto->payload, scritto->da.genere.titoloPdf,
                                                                    false);
        } catch (const std::exception& e) {
            errorePdf = testoErrore(e, QStringLiteral("PDF non generato"));
        }
        if (!self)
            co_return;
        if (!errorePdf.isEmpty())
            m_domande->dialog(QStringLiteral("PDF non generato"),
                              QStringLiteral("Il documento è salvato: non è riuscito solo il PDF.\n\nDettaglio: ") +
                                  errorePdf);
    }
    // Reached with or without a PDF, even after a failed one, so the editor closes in each of
    // these cases.
    setOccupato(false);
    Q_EMIT chiudi(false);
}

QCoro::Task<> SessioneEditorFattura::salvaSenzaSdi()
{
    if (!m_stato.senzaSdi() || !avvia())
        co_return;
    QPointer<SessioneEditorFattura> self(this);
    std::optional<Scritto> scritto;
    QString errore;
    try {
        // Type and series are fixed here and not taken from the document's kind, unlike in
        // salvaDocumento.
        scritto = co_await prenotaEScrivi(QStringLiteral("fattura_non_trasmessa"), QStringLiteral("fatture"));
        // One try block covers both steps, and the result tells them apart: no value means the
        // save failed, while a value together with an error text means only the client update did.
        if (scritto)
            co_await ClientiService::instance().upsertDaFattura(scritto->da.clienteFattura());
    } catch (const std::exception& e) {
        errore = testoErrore(e, QStringLiteral("Salvataggio non riuscito"));
    }
    if (!self)
        co_return;
    setOccupato(false);
    if (!scritto) {
        m_domande->snack(errore);
        co_return;
    }
    if (!errore.isEmpty())
        m_domande->snack(QStringLiteral("Documento salvato. ") + errore);

    // The status is empty and the flag false, where emetti() passes the received status and true,
    // because this invoice was not transmitted.
    Q_EMIT salvataSenzaSdi(InvioCortesia{scritto->payload, QStringLiteral("FATTURA"), scritto->da.numero.trimmed(),
                                         QString(), false, scritto->da.notaCredito()});
}
