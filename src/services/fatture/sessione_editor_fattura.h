#pragma once

#include "core/fatture/editor_fattura.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/fatture/domande_editor_fattura.h"

#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <functional>
#include <type_traits>

// The invoice editor's brain: the editing state, the loaders that fill it and
// the actions (validate, issue, save) with their dialogs asked through
// DomandeEditorFattura; what follows an invoice gone out (the courtesy e-mail)
// is the screen's, on the session's signal. The state changes only through the
// setters below. Owned by the screen; a result that arrives after the
// session is gone is dropped. Actions run one at a time and only once the
// loaders they depend on have finished (`pronto`), so a slow load never lets
// an issue send a half-filled invoice.
class SessioneEditorFattura : public QObject
{
    Q_OBJECT
public:
    SessioneEditorFattura(const QString& tipo, const PrefillFattura& prefill, DomandeEditorFattura* domande,
                          QObject* parent = nullptr);

    const EditorFattura& stato() const { return m_stato; }

    // The opening: prefill at once, then every loader without waiting for them.
    void apri();
    bool occupato() const { return m_occupato; }
    // No loader the actions depend on (profile, number, billing data, default activity) is running.
    bool pronto() const { return m_caricamenti == 0; }
    bool azioniAttive() const { return pronto() && !m_occupato; }
    // Says that the state was changed from outside (the screen's fields): redraws follow `cambiato`.
    void segnalaModifica() { Q_EMIT cambiato(); }

    // Loaders; each swallows its failure and leaves the defaults.
    QCoro::Task<> caricaProfilo();
    QCoro::Task<> caricaClienti();
    QCoro::Task<> caricaDatiPagamento();
    QCoro::Task<> leggiAmbiente();
    QCoro::Task<> caricaProssimoNumero();
    QCoro::Task<> caricaAttivitaDefault();
    // A new document date: the number of that year is proposed (not in edit mode).
    void cambiaData(const QDateTime& data);

    // The user's edits: each changes the state and announces it through
    // `cambiato`, once a call, whether or not the value differs.
    // A plain field, as `imposta(&EditorFattura::iban, testo)`.
    template <typename T> void imposta(T EditorFattura::*campo, std::type_identity_t<T> valore);
    // One of the state's own operations, as `applica([i](EditorFattura& s) { s.rimuoviRiga(i); })`.
    void applica(const std::function<void(EditorFattura&)>& operazione);
    // An empty method is MP05, an empty term "immediata", an empty activity id none.
    void setMetodo(const QString& metodo);
    // The term and the instalments' count; notes the editor wrote follow them.
    void setTermine(const QString& termine);
    void setNumeroRate(const QString& numero);
    void setAttivitaId(const QString& id);

    // Actions.
    QCoro::Task<> valida();
    QCoro::Task<> emetti();
    QCoro::Task<> salvaDocumento();
    QCoro::Task<> salvaSenzaSdi();

    // Steps of the issue, public for the tests.
    QCoro::Task<bool> controlloVies();
    QCoro::Task<bool> avvisoSoglia85k();
    QCoro::Task<NumerazioneService::Riserva> riservaNumero(QString serie);

Q_SIGNALS:
    void cambiato();
    void occupatoCambiato(bool occupato);
    void prontoCambiato(bool pronto);
    // After a save the editor closes; `salvato` tells the opener a document was written.
    void chiudi(bool salvato);
    // After an issue the editor stays on a new empty document.
    void nuovoDocumentoIniziato();
    // An issue ended: the invoice is out and recorded and the editor already on
    // a new document. The screen offers the courtesy e-mail.
    void emissioneConclusa(const InvioCortesia& invio);
    // An invoice not transmitted was saved: the screen sends it to the client,
    // then the editor closes as after a save.
    void salvataSenzaSdi(const InvioCortesia& invio);

private:
    struct Scritto
    {
        EditorFattura da;
        PayloadFattura payload;
    };

    void setOccupato(bool occupato);
    // A question whose dialog failed counts as `seFallisce`.
    QCoro::Task<bool> chiedi(DomandaEditor domanda, bool seFallisce);
    // The start of every action: ready, fields in order (else the snack), then busy.
    bool avvia();
    // One loader: counted in `pronto` when `contato`; its failure goes to the log only.
    QCoro::Task<> caricamento(const char* cosa, bool contato, std::function<QCoro::Task<>()> passo);
    void inizioCaricamento();
    void fineCaricamento();
    void nuovoDocumento();
    // The activity of a document just written becomes the default of the next ones.
    void ricordaAttivita(const EditorFattura& da);
    QCoro::Task<> registraEmesso(EditorFattura emessa, ValueMap risposta, QString sdiStatus);
    QCoro::Task<> scriviDocumento(EditorFattura da, QString tipo, PayloadFattura payload);
    // The number (once per pending record) and the write; none when the session went away first.
    QCoro::Task<std::optional<Scritto>> prenotaEScrivi(QString tipo, QString serie);

    EditorFattura m_stato;
    PrefillFattura m_prefill;
    DomandeEditorFattura* m_domande;
    bool m_occupato = false;
    int m_caricamenti = 0;
    // A new document keeps the id chosen before its first save and the number
    // reserved for it, so a retry after an unheard write rewrites the same record.
    QString m_idNuovo;
    std::optional<qint64> m_riservatoPerId;
};

template <typename T> void SessioneEditorFattura::imposta(T EditorFattura::*campo, std::type_identity_t<T> valore)
{
    m_stato.*campo = std::move(valore);
    Q_EMIT cambiato();
}
