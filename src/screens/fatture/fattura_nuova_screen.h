#pragma once

#include "core/fatture/editor_fattura.h"
#include "services/fatture/domande_editor_fattura.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QPointer>

class BvAttesaBottone;
class BvBarraTitolo;
class BvLabel;
class BvOcchiello;
class BvScelta;
class BolloCard;
class ClienteCard;
class DuoActionRail;
class FasciaEmittente;
class PagamentoCard;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RigheCard;
class SceltaInvioCard;
class SessioneEditorFattura;
class SuggerimentiCliente;

// The one editor of every document the user writes: e-invoices, credit
// notes, non-transmitted invoices, proformas and quotes. It draws the
// session's state and forwards every edit and action to it; the rules and
// the saves live in SessioneEditorFattura.
class FatturaNuovaScreen : public GlassBackground, private DomandeEditorFattura
{
    Q_OBJECT
public:
    explicit FatturaNuovaScreen(const QString& tipo, const PrefillFattura& prefill = {}, QWidget* parent = nullptr);
    ~FatturaNuovaScreen() override;

    // Pushes a new editor over the window of `context`.
    static FatturaNuovaScreen* apri(QWidget* context, const QString& tipo, const PrefillFattura& prefill = {});

    SessioneEditorFattura* sessione() const { return m_sessione; }
    const EditorFattura& stato() const;
    QString titolo() const;
    QString banner() const;
    // The labels of the action buttons shown, in their order ("Valida", "Emetti", …).
    QStringList azioni() const;
    // The action button of that label, shown or not.
    QPushButton* pulsante(const QString& testo) const;
    QLineEdit* numero() const { return m_numero; }
    QPushButton* data() const { return m_data; }
    ClienteCard* cliente() const { return m_cliente; }
    RigheCard* righe() const { return m_righe; }
    BolloCard* bollo() const { return m_bollo; }
    PagamentoCard* pagamento() const { return m_pagamento; }
    SceltaInvioCard* sceltaInvio() const { return m_sceltaInvio; }
    FasciaEmittente* fasciaEmittente() const { return m_fascia; }
    BvScelta* attivita() const { return m_attivita; }
    QWidget* cardStorno() const { return m_cardStorno; }
    QLineEdit* numeroStornata() const { return m_numeroStornata; }
    // The "Carico i tuoi dati…" line shown while a loader the actions need runs.
    bool caricamentoVisibile() const;

    // Something was edited since the document was opened, issued or saved.
    Q_INVOKABLE bool modificheNonSalvate() const;

    // The row sheet and the offer to keep the row in the price list.
    QCoro::Task<> aggiungiRiga();

Q_SIGNALS:
    // The editor closed after a save (true) or going back (false).
    void chiuso(bool salvato);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // DomandeEditorFattura
    void snack(const QString& testo) override;
    void dialog(const QString& titolo, const QString& testo) override;
    QCoro::Task<bool> chiedi(DomandaEditor domanda) override;
    // After an issue: the question, then the courtesy copy's road.
    QCoro::Task<> offriEmail(InvioCortesia invio);
    // After a save without SdI: the courtesy copy's road, then the editor closes.
    QCoro::Task<> inviaEChiudi(InvioCortesia invio);
    void chiudi(bool salvato);

    QWidget* costruisci();
    QWidget* cardAttivita();
    QWidget* cardNumeroData();
    QWidget* cardStornata();
    QWidget* barraAzioni();
    QString testoSalva() const;
    void ridisegna();
    void aggiornaAzioni();
    void aggiornaRail();
    // The session for an edit by the user: marked as touched first, so the
    // redraw its setter triggers no longer takes the document as opened.
    SessioneEditorFattura& modifica();
    QCoro::Task<> scegliData();
    QCoro::Task<> scegliDataStornata();
    QCoro::Task<> scegliCliente();
    void completaDatiEmittente();
    QCoro::Task<> forseSalvaProdotto(RigaFattura riga);
    void applicaCliente(const ClienteAnagrafica& c);
    void portaAlCampo(EditorFattura::Campo campo, const QString& testo);
    // The recipient code's refusal for `cliente` in this document, if any.
    std::optional<QString> erroreCodice(const ClienteFattura& cliente) const;
    void esegui(int azione);

    QString m_tipo;
    SessioneEditorFattura* m_sessione;
    SuggerimentiCliente* m_suggerimenti;
    BvBarraTitolo* m_barra = nullptr;
    FasciaEmittente* m_fascia = nullptr;
    QWidget* m_cardAttivita = nullptr;
    BvOcchiello* m_titoloAttivita = nullptr;
    BvScelta* m_attivita = nullptr;
    BvLabel* m_erroreAttivita = nullptr;
    QStringList m_attivitaMostrate;
    QLineEdit* m_numero = nullptr;
    QPushButton* m_data = nullptr;
    ClienteCard* m_cliente = nullptr;
    QWidget* m_cardStorno = nullptr;
    QLineEdit* m_numeroStornata = nullptr;
    QPushButton* m_dataStornata = nullptr;
    RigheCard* m_righe = nullptr;
    BolloCard* m_bollo = nullptr;
    PagamentoCard* m_pagamento = nullptr;
    SceltaInvioCard* m_sceltaInvio = nullptr;
    QWidget* m_azioni = nullptr;
    QPushButton* m_valida = nullptr;
    QPushButton* m_emetti = nullptr;
    QPushButton* m_salva = nullptr;
    QPushButton* m_salvaInvia = nullptr;
    BvAttesaBottone* m_attesaEmetti = nullptr;
    BvAttesaBottone* m_attesaSalva = nullptr;
    BvAttesaBottone* m_attesaSalvaInvia = nullptr;
    QWidget* m_caricamento = nullptr;
    BvLabel* m_banner = nullptr;
    DuoActionRail* m_rail = nullptr;
    bool m_duo = false;
    bool m_salvato = false;
    bool m_toccato = false;
    PayloadFattura m_base;
};
