#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_background.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AdaptiveTwoPane;
class BvStatoPagina;
class FatturaDelegate;
class FattureModel;
class LiquidGlassButton;
class QBoxLayout;
class QLineEdit;
class QListView;

// The searchable list of invoices behind the issued, received and credit-note
// destinations: what it lists, its texts and its action all come from the
// opener. Each invoice opens in the detail, beside the list when there is
// room, as a page of its own otherwise.
class ListaDocumentiView : public GlassBackground
{
    Q_OBJECT
public:
    using Elenco = ElencoAnno<ScadenzaFattura>;
    // Gives a fresh live list; called again by "Riprova" after a failed load.
    using Sorgente = std::function<std::unique_ptr<LiveStream<Elenco>>()>;
    // Builds the view shown in place of the empty state, when there is no search text.
    using VistaVuota = std::function<QWidget*()>;

    ListaDocumentiView(const QString& titolo, const QString& sottotitolo, Sorgente fatture, BvAction onAzione,
                       const QString& etichettaAzione, BvIcon iconaAzione, const QString& testoVuoto,
                       VistaVuota vistaVuota = {}, QWidget* parent = nullptr);

    QString titolo() const { return m_titolo; }
    bool caricato() const { return m_caricato; }
    LiquidGlassButton* azione() const { return m_azione; }
    bool azioneSotto() const { return m_azioneSotto; }
    QLineEdit* campoRicerca() const { return m_pagina->ricerca(); }
    QListView* lista() const { return m_pagina->lista(); }
    FattureModel* modello() const { return m_modello; }
    BvStatoPagina* statoPagina() const { return m_pagina->statoPagina(); }
    AdaptiveTwoPane* pannelli() const { return m_pagina->pannelli(); }
    // The empty state (or the opener's view) shown in the list's place, or null.
    QWidget* vuoto() const { return m_pagina->vuoto(); }
    std::optional<ScadenzaFattura> selezionata() const { return m_selezionata; }
    // The detail in the right-hand pane, or null.
    QWidget* dettaglio() const { return m_pagina->dettaglio(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* testata(const QString& sottotitolo, BvAction onAzione, const QString& etichettaAzione, BvIcon iconaAzione);
    void ascolta();
    void mostraStato();
    QWidget* creaVuoto();
    void disponiTestata(int larghezza);
    void aperto(const QString& id);
    void seleziona(const ScadenzaFattura& f);

    QString m_titolo;
    QString m_testoVuoto;
    Sorgente m_sorgente;
    VistaVuota m_vistaVuota;
    bool m_caricato = false;
    bool m_azioneSotto = false;
    std::unique_ptr<LiveStream<Elenco>> m_stream;
    FattureModel* m_modello;
    FatturaDelegate* m_delegate;
    BvPaginaLista* m_pagina;
    QWidget* m_riquadro = nullptr;
    QWidget* m_indietro = nullptr;
    QBoxLayout* m_testata = nullptr;
    LiquidGlassButton* m_azione = nullptr;
    std::optional<ScadenzaFattura> m_selezionata;
};
