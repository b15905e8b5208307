/*
 * Shows a searchable list of invoices taken from a source the caller supplies, with waiting, error
 * and empty states around it. ascolta asks the source for a stream; each value replaces the
 * model's content and mostraStato then brings the content up, while a failure clears the model and
 * shows a message with a retry that runs ascolta again. The page reports the user's choice as an
 * id, which the model turns into a row and then into a record. An opened record becomes a page of
 * its own, a selected one fills the detail pane.
 */
#include "screens/fatture/lista_documenti_view.h"

#include "core/errors.h"
#include "screens/fatture/fattura_delegate.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/fatture/fatture_model.h"
#include "services/comuni/messaggio_errore.h"
#include "theme/bv_colors.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_vuoto.h"
#include "widgets/liquid_glass_button.h"

#include <QBoxLayout>
#include <QDebug>
#include <QEvent>
#include <QLineEdit>
#include <QListView>

namespace {

// Pane width below which the action button goes under the titles: 519 stacks them, 520 keeps them
// side by side.
constexpr int kAzioneAccanto = 520;

} // namespace

// m_pagina is built from m_modello and m_delegate, so both must be declared before it in the
// class: members are initialised in declaration order, not in the order of this list. The source
// and the empty view may be left unset, as both are tested before they are called.
ListaDocumentiView::ListaDocumentiView(const QString& titolo, const QString& sottotitolo, Sorgente fatture,
                                       BvAction onAzione, const QString& etichettaAzione, BvIcon iconaAzione,
                                       const QString& testoVuoto, VistaVuota vistaVuota, QWidget* parent)
    : GlassBackground(nullptr, parent)
    , m_titolo(titolo)
    , m_testoVuoto(testoVuoto)
    , m_sorgente(std::move(fatture))
    , m_vistaVuota(std::move(vistaVuota))
    , m_modello(new FattureModel(this))
    , m_delegate(new FatturaDelegate(this))
    , m_pagina(
          new BvPaginaLista(m_modello, m_delegate, QStringLiteral("Scegli un documento dall'elenco per vederlo qui.")))
{
    setObjectName(QStringLiteral("listaDocumenti"));
    // The page in place first, its header and search after: under the style sheet a finished
    // subtree moved into its parent is restyled whole at every level it climbs.
    setChild(m_pagina);
    m_pagina->segnaposto()->setObjectName(QStringLiteral("segnapostoDocumenti"));
    m_pagina->setMargini(QMargins(28, 20, 28, 0));
    m_pagina->aggiungi(testata(sottotitolo, std::move(onAzione), etichettaAzione, std::move(iconaAzione)));
    QLineEdit* ricerca = m_pagina->aggiungiRicerca(QStringLiteral("Cerca per cliente o numero…"), 18);
    ricerca->setObjectName(QStringLiteral("ricercaDocumenti"));
    ricerca->setMaximumWidth(460);
    m_pagina->lista()->setObjectName(QStringLiteral("listaFatture"));
    // The key tells which view creaVuoto would build, so its three cases must stay in the same
    // order as there. It includes the search text because the message quotes it: "cerca:rossi" and
    // "cerca:bianchi" stand for different views.
    m_pagina->setVuoto(
        [this] {
            const QString cerca = m_pagina->ricerca()->text().trimmed();
            return !cerca.isEmpty() ? QStringLiteral("cerca:") + cerca
                   : m_vistaVuota   ? QStringLiteral("vista")
                                    : QStringLiteral("vuoto");
        },
        [this] { return creaVuoto(); });
    m_pagina->statoPagina()->setTitoloErrore(QStringLiteral("Elenco non caricato"));
    connect(m_pagina->statoPagina(), &BvStatoPagina::riprovaPremuto, this, &ListaDocumentiView::ascolta);
    connect(m_pagina, &BvPaginaLista::aperto, this, &ListaDocumentiView::aperto);
    connect(m_pagina, &BvPaginaLista::selezionato, this,
            [this](const QString& id) { seleziona(m_modello->fattura(m_modello->rigaDi(id))); });
    // The header follows the width of the list's pane.
    m_riquadro = m_pagina->pannelli()->primary();
    m_riquadro->installEventFilter(this);
    // Last, because it already drives the page and the model set up above.
    ascolta();
}

QWidget* ListaDocumentiView::testata(const QString& sottotitolo, BvAction onAzione, const QString& etichettaAzione,
                                     BvIcon iconaAzione)
{
    auto* cima = new QWidget;
    auto* col = new QVBoxLayout(cima);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_indietro = new BvIconButton("arrow_back", 22, BvColors::white, QStringLiteral("Indietro"),
                                  [this] { BvNavigator::pop(this); });
    m_indietro->setObjectName(QStringLiteral("indietro"));
    // Hidden until showEvent, when the view can tell whether it sits on a pushed page.
    m_indietro->hide();
    col->addWidget(m_indietro, 0, Qt::AlignLeft);

    auto* testi = new QWidget;
    auto* t = new QVBoxLayout(testi);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(4);
    t->addWidget(new BvOcchiello(QStringLiteral("Documenti")));
    auto* titoloLabel = new BvLabel(m_titolo, {28, 800});
    titoloLabel->setObjectName(QStringLiteral("titoloLista"));
    titoloLabel->setWordWrap(true);
    t->addWidget(titoloLabel);
    auto* sotto = new BvLabel(sottotitolo, {13, 300, BvColors::textDim(), 1.35});
    sotto->setWordWrap(true);
    t->addWidget(sotto);

    m_azione = new LiquidGlassButton(std::move(onAzione), std::move(iconaAzione), etichettaAzione);
    m_azione->setObjectName(QStringLiteral("azioneLista"));
    m_testata = new QBoxLayout(QBoxLayout::LeftToRight);
    m_testata->setSpacing(16);
    // The stretch gives the spare width to the titles, and the button keeps its own size.
    m_testata->addWidget(testi, 1);
    m_testata->addWidget(m_azione, 0, Qt::AlignVCenter);
    col->addLayout(m_testata);
    return cima;
}

void ListaDocumentiView::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    m_indietro->setVisible(bvSuPaginaSpinta(this));
}

// Only observes: the event still goes to the base class. By the time a resize event arrives the
// pane already has its new size, so width() is the current one.
bool ListaDocumentiView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_riquadro && event->type() == QEvent::Resize)
        disponiTestata(m_riquadro->width());
    return GlassBackground::eventFilter(watched, event);
}

// Runs at every resize of the pane, so it returns early when both the flag and the layout's real
// direction already match. Going from 600 to 500 changes them once; from 500 to 480 nothing is
// touched.
void ListaDocumentiView::disponiTestata(int larghezza)
{
    const bool sotto = larghezza < kAzioneAccanto;
    if (sotto == m_azioneSotto && m_testata->direction() == (sotto ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_azioneSotto = sotto;
    m_testata->setDirection(sotto ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stacked, the left alignment keeps the button from being stretched across the pane; side by
    // side, it is centred against the titles.
    m_testata->setAlignment(m_azione, sotto ? Qt::AlignLeft : Qt::AlignVCenter);
}

// Used for the first load and for each retry. The flag is reset first, so mostraStato does nothing
// until the new stream has answered.
void ListaDocumentiView::ascolta()
{
    m_caricato = false;
    m_pagina->mostraAttesa();
    // With no source, one empty list stands in, so the view ends in its empty state instead of
    // waiting.
    m_stream = m_sorgente ? m_sorgente() : LiveStream<Elenco>::once(Elenco{});
    m_stream->onValue(this, [this](const Elenco& elenco) {
        m_caricato = true;
        m_modello->setFatture(elenco.voci);
        mostraStato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // A list that did not load is no empty list: say so and offer to read it again.
        QString testo;
        // An exception_ptr gives no access to the exception it holds; rethrowing it is the way to
        // reach the error for the message.
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            testo = MessaggioErrore::perUtente(ex, QStringLiteral("Non sono riuscito a leggere le fatture"), "fatture");
        }
        // True after a failure too: the flag means that an answer came, not that it was a good
        // one. That is why mostraStato also checks for the error state.
        m_caricato = true;
        // Drops the rows of an earlier value, so that no old invoices remain behind the error.
        m_modello->setFatture({});
        m_pagina->mostraErrore(testo);
    });
}

void ListaDocumentiView::mostraStato()
{
    if (!m_caricato || m_pagina->statoPagina()->stato() == BvStatoPagina::Stato::Errore)
        return;
    m_pagina->mostraContenuto();
}

// A typed search comes first: even a list with its own empty view then says that nothing matched.
// Spaces alone count as no search. Each call builds a new widget, so m_vistaVuota must return a
// new one each time as well.
QWidget* ListaDocumentiView::creaVuoto()
{
    const QString cerca = m_pagina->ricerca()->text().trimmed();
    QWidget* vuoto = nullptr;
    if (!cerca.isEmpty())
        vuoto = new BvVuoto("search_off", QStringLiteral("Nessun risultato per \"") + cerca + u'"',
                            QStringLiteral("Cerca per nome del cliente o per numero del documento."));
    else if (m_vistaVuota)
        vuoto = new BvColonnaScorrevole(m_vistaVuota(), 560);
    else
        vuoto = new BvVuoto("folder_open", m_testoVuoto);
    vuoto->setObjectName(QStringLiteral("vuotoDocumenti"));
    return vuoto;
}

void ListaDocumentiView::aperto(const QString& id)
{
    // A copy, so the record does not depend on the model, whose list is replaced whenever the
    // stream gives a new value.
    const ScadenzaFattura f = m_modello->fattura(m_modello->rigaDi(id));
    try {
        BvNavigator::push(this, new FatturaDettaglioScreen(f.toDettaglioMap(), false));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fatture] dettaglio non aperto:" << errorText(e);
        BvSnack::show(this, QStringLiteral("Fattura non leggibile: ") + errorText(e));
    }
}

// Selecting the invoice already shown leaves its detail as it is. The check on dettaglio() lets
// the same invoice be opened again once its detail is gone.
void ListaDocumentiView::seleziona(const ScadenzaFattura& f)
{
    // The detail belongs to one invoice: another one starts afresh.
    if (m_selezionata && m_selezionata->id() == f.id() && m_pagina->dettaglio())
        return;
    ValueMap mappa;
    // The conversion comes before any change of state: if it throws, m_selezionata and the detail
    // on show stay as they were.
    try {
        mappa = f.toDettaglioMap();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fatture] dettaglio non aperto:" << errorText(e);
        BvSnack::show(this, QStringLiteral("Fattura non leggibile: ") + errorText(e));
        return;
    }
    m_selezionata = f;
    auto* dettaglio = new FatturaDettaglioScreen(mappa, true);
    dettaglio->setObjectName(QStringLiteral("dettaglioFattura"));
    m_pagina->mostraDettaglio(f.id(), dettaglio);
}
