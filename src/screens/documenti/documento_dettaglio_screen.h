#pragma once

#include "core/value.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class BloccoFirma;
class BvBarraTitolo;
class QPushButton;
class QVBoxLayout;

// One proforma, quote or invoice kept outside SdI: its data, its e-signature
// and its actions (send, PDF, conversion into an e-invoice, edit, delete).
// In the list's pane it has no back arrow and hands a deletion to `onEliminato`;
// on a page of its own it closes itself after one.
class DocumentoDettaglioScreen : public GlassBackground
{
    Q_OBJECT
public:
    DocumentoDettaglioScreen(ValueMap documento, bool inPannello, std::function<void()> onEliminato = {},
                             QWidget* parent = nullptr);
    ~DocumentoDettaglioScreen() override;

    // The local copy when there is one, else the map it was given.
    const ValueMap& documento() const;
    // The map it was last given.
    const ValueMap& documentoDato() const { return m_dato; }
    // A reloaded map from the list: the local copy goes, no new silent check.
    void setDocumento(ValueMap documento);
    bool inPannello() const { return m_inPannello; }
    bool inInvio() const { return m_inviando; }
    bool inControllo() const { return m_controllando; }
    bool inConversione() const { return m_convertendo; }
    // A reload found the record gone (a non-transmitted invoice that became an e-invoice).
    bool sparito() const { return m_sparito; }
    BvBarraTitolo* barra() const { return m_barra; }
    BloccoFirma* bloccoFirma() const { return m_firma; }
    // The button of that label in the body, or null when it is not shown.
    QPushButton* pulsante(const QString& testo) const;
    // The title bar's "Modifica" / "Elimina", or null when not shown.
    QWidget* azione(const QString& nome) const;

    QCoro::Task<> invia();
    QCoro::Task<> scaricaPdf();
    QCoro::Task<> convertiInFattura();
    QCoro::Task<> modifica();
    QCoro::Task<> elimina();
    QCoro::Task<> chiediFirma();
    QCoro::Task<> aggiornaStatoFirma(bool zitto = true);

Q_SIGNALS:
    // After every rebuild (a new copy of the document, a flag change).
    void aggiornato();
    // The document as it was read again from the archive (after a signature
    // request, a check, a conversion or an edit), for whoever holds an older copy.
    void riletto(const ValueMap& documento);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void costruisci();
    QWidget* scheda() const;
    QWidget* azioni();
    void impostaInvio(bool attivo);
    void impostaControllo(bool attivo);
    void impostaConversione(bool attivo);
    // Reads the document again: the local copy when a map came back, gone when none did.
    QCoro::Task<> ricarica();

    ValueMap m_dato;
    std::optional<ValueMap> m_copia;
    bool m_inPannello;
    std::function<void()> m_onEliminato;
    bool m_inviando = false;
    bool m_controllando = false;
    bool m_convertendo = false;
    bool m_sparito = false;
    bool m_primaVolta = true;
    bool m_duo = false;
    BvBarraTitolo* m_barra = nullptr;
    BloccoFirma* m_firma = nullptr;
    QWidget* m_rail = nullptr;
    QList<QPushButton*> m_pulsanti;
};
