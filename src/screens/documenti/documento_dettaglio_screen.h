#pragma once

#include "core/value.h"
#include "widgets/glass_background.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>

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
    // A reloaded map from the list: the local copy goes, no new silent check.
    void setDocumento(ValueMap documento);
    bool inPannello() const { return m_inPannello; }
    bool inInvio() const { return m_inviando; }
    bool inControllo() const { return m_controllando; }
    BvBarraTitolo* barra() const { return m_barra; }
    BloccoFirma* bloccoFirma() const { return m_firma; }
    // The action of that label, shown or not (null when not built).
    QPushButton* pulsante(const QString& testo) const;

    QCoro::Task<> convertiInFattura();
    QCoro::Task<> modifica();
    QCoro::Task<> elimina();
    QCoro::Task<> scaricaPdf();
    QCoro::Task<> invia();
    QCoro::Task<> chiediFirma();
    QCoro::Task<> aggiornaStatoFirma(bool zitto = true);

Q_SIGNALS:
    // After every rebuild (a new local copy, a flag change).
    void aggiornato();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void costruisci();
    void impostaInvio(bool attivo);
    void impostaControllo(bool attivo);
    // Reads the document again; the local copy when a map came back. False when the screen went.
    QCoro::Task<bool> ricarica();
    void mostraErrore(const QString& parole, const std::exception& e);

    ValueMap m_dato;
    std::optional<ValueMap> m_copia;
    bool m_inPannello;
    std::function<void()> m_onEliminato;
    bool m_inviando = false;
    bool m_controllando = false;
    bool m_primaVolta = true;
    bool m_convertendo = false;
    BvBarraTitolo* m_barra = nullptr;
    QWidget* m_corpo = nullptr;
    QVBoxLayout* m_colonna = nullptr;
    BloccoFirma* m_firma = nullptr;
};
