#include "screens/fatture/lista_documenti_view.h"

#include "core/errors.h"
#include "screens/fatture/fattura_delegate.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/fatture/fatture_model.h"
#include "services/messaggio_errore.h"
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
#include <QScrollBar>
#include <QStackedWidget>

namespace {

constexpr qreal kDuePannelli = 840;
constexpr int kAzioneAccanto = 520;

} // namespace

ListaDocumentiView::ListaDocumentiView(const QString& titolo, const QString& sottotitolo, Sorgente fatture,
                                       BvAction onAzione, const QString& etichettaAzione, BvIcon iconaAzione,
                                       const QString& testoVuoto, VistaVuota vistaVuota, QWidget* parent)
    : GlassBackground(nullptr, parent), m_titolo(titolo), m_testoVuoto(testoVuoto), m_sorgente(std::move(fatture)),
      m_vistaVuota(std::move(vistaVuota)), m_modello(new FattureModel(this)), m_delegate(new FatturaDelegate(this))
{
    setObjectName(QStringLiteral("listaDocumenti"));
    auto* segnaposto = new BvLabel(QStringLiteral("Scegli un documento dall'elenco per vederlo qui."),
                                   {13.5, 500, BvColors::textMut(), 1.4});
    segnaposto->setObjectName(QStringLiteral("segnapostoDocumenti"));
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    m_pannelli = new AdaptiveTwoPane(riquadroLista(sottotitolo, std::move(onAzione), etichettaAzione,
                                                   std::move(iconaAzione)),
                                     nullptr, segnaposto, kDuePannelli);
    setChild(m_pannelli);
    ascolta();
}

QWidget* ListaDocumentiView::riquadroLista(const QString& sottotitolo, BvAction onAzione,
                                           const QString& etichettaAzione, BvIcon iconaAzione)
{
    m_riquadro = new QWidget;
    m_riquadro->installEventFilter(this);
    auto* col = new QVBoxLayout(m_riquadro);
    col->setContentsMargins(28, 20, 28, 0);
    col->setSpacing(0);

    m_indietro = new BvIconButton("arrow_back", 22, BvColors::white, QStringLiteral("Indietro"),
                                  [this] { BvNavigator::pop(this); });
    m_indietro->setObjectName(QStringLiteral("indietro"));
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
    m_testata->addWidget(testi, 1);
    m_testata->addWidget(m_azione, 0, Qt::AlignVCenter);
    col->addLayout(m_testata);
    col->addSpacing(18);

    m_ricerca = new QLineEdit;
    m_ricerca->setObjectName(QStringLiteral("ricercaDocumenti"));
    m_ricerca->setPlaceholderText(QStringLiteral("Cerca per cliente o numero…"));
    m_ricerca->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_ricerca->setClearButtonEnabled(true);
    m_ricerca->setMaximumWidth(460);
    connect(m_ricerca, &QLineEdit::textChanged, this, [this](const QString& testo) {
        m_modello->setRicerca(testo);
        mostraStato();
    });
    col->addWidget(m_ricerca);
    col->addSpacing(14);

    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaFatture"));
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegate);
    m_lista->setUniformItemSizes(false);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->verticalScrollBar()->setSingleStep(24);
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    m_lista->setMouseTracking(true);
    m_lista->setAttribute(Qt::WA_TranslucentBackground);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_delegate, &FatturaDelegate::toccato, this, &ListaDocumentiView::tocca);
    connect(m_lista, &QListView::activated, this, &ListaDocumentiView::tocca);

    m_corpo = new QStackedWidget;
    m_corpo->addWidget(m_lista);
    m_statoPagina = new BvStatoPagina(m_corpo);
    m_statoPagina->setTitoloErrore(QStringLiteral("Elenco non caricato"));
    connect(m_statoPagina, &BvStatoPagina::riprovaPremuto, this, &ListaDocumentiView::ascolta);
    col->addWidget(m_statoPagina, 1);
    return m_riquadro;
}

void ListaDocumentiView::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    m_indietro->setVisible(bvSuPaginaSpinta(this));
}

bool ListaDocumentiView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_riquadro && event->type() == QEvent::Resize) {
        disponiTestata(m_riquadro->width());
        // The pane count changes with the width: the cards' chevron and tint follow it.
        if (m_delegate->duePannelli() != m_pannelli->showsTwoPanes()) {
            m_delegate->setDuePannelli(m_pannelli->showsTwoPanes());
            m_lista->viewport()->update();
        }
    }
    return GlassBackground::eventFilter(watched, event);
}

void ListaDocumentiView::disponiTestata(int larghezza)
{
    const bool sotto = larghezza < kAzioneAccanto;
    if (sotto == m_azioneSotto && m_testata->direction() == (sotto ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_azioneSotto = sotto;
    m_testata->setDirection(sotto ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_testata->setAlignment(m_azione, sotto ? Qt::AlignLeft : Qt::AlignVCenter);
}

void ListaDocumentiView::ascolta()
{
    m_caricato = false;
    m_statoPagina->mostraAttesa();
    m_stream = m_sorgente ? m_sorgente() : LiveStream<Elenco>::once(Elenco{});
    m_stream->onValue(this, [this](const Elenco& elenco) {
        m_caricato = true;
        m_modello->setFatture(elenco.voci);
        mostraStato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // A list that did not load is no empty list: say so and offer to read it again.
        QString testo;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            testo = MessaggioErrore::perUtente(ex, QStringLiteral("Non sono riuscito a leggere le fatture"), "fatture");
        }
        m_caricato = true;
        m_modello->setFatture({});
        m_statoPagina->mostraErrore(testo);
    });
}

void ListaDocumentiView::mostraStato()
{
    if (!m_caricato || m_statoPagina->stato() == BvStatoPagina::Stato::Errore)
        return;
    m_statoPagina->mostraContenuto();
    if (m_modello->rowCount() > 0) {
        m_corpo->setCurrentWidget(m_lista);
        return;
    }
    aggiornaVuoto();
    m_corpo->setCurrentWidget(m_vuoto);
}

QWidget* ListaDocumentiView::vuoto() const
{
    return m_corpo && m_vuoto && m_corpo->currentWidget() == m_vuoto
                   && m_statoPagina->stato() == BvStatoPagina::Stato::Contenuto
               ? m_vuoto
               : nullptr;
}

void ListaDocumentiView::aggiornaVuoto()
{
    const QString cerca = m_ricerca->text().trimmed();
    const QString chiave = !cerca.isEmpty() ? QStringLiteral("cerca:") + cerca
                           : m_vistaVuota    ? QStringLiteral("vista")
                                             : QStringLiteral("vuoto");
    if (m_vuoto && chiave == m_chiaveVuoto)
        return;
    if (m_vuoto) {
        m_corpo->removeWidget(m_vuoto);
        m_vuoto->deleteLater();
    }
    m_chiaveVuoto = chiave;
    if (!cerca.isEmpty())
        m_vuoto = new BvVuoto("search_off", QStringLiteral("Nessun risultato per \"") + cerca + u'"',
                              QStringLiteral("Cerca per nome del cliente o per numero del documento."));
    else if (m_vistaVuota)
        m_vuoto = new BvColonnaScorrevole(m_vistaVuota(), 560);
    else
        m_vuoto = new BvVuoto("folder_open", m_testoVuoto);
    m_vuoto->setObjectName(QStringLiteral("vuotoDocumenti"));
    m_corpo->addWidget(m_vuoto);
}

void ListaDocumentiView::tocca(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const ScadenzaFattura f = m_modello->fattura(index.row());
    if (m_pannelli->showsTwoPanes()) {
        seleziona(f);
        return;
    }
    try {
        BvNavigator::push(this, new FatturaDettaglioScreen(f.toDettaglioMap(), false));
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fatture] dettaglio non aperto:" << errorText(e);
        BvSnack::show(this, QStringLiteral("Fattura non leggibile: ") + errorText(e));
    }
}

void ListaDocumentiView::seleziona(const ScadenzaFattura& f)
{
    // The detail belongs to one invoice: another one starts afresh.
    if (m_selezionata && m_selezionata->id == f.id && m_dettaglio)
        return;
    ValueMap mappa;
    try {
        mappa = f.toDettaglioMap();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[fatture] dettaglio non aperto:" << errorText(e);
        BvSnack::show(this, QStringLiteral("Fattura non leggibile: ") + errorText(e));
        return;
    }
    m_selezionata = f;
    m_modello->setSelezionato(f.id);
    m_dettaglio = new FatturaDettaglioScreen(mappa, true);
    m_dettaglio->setObjectName(QStringLiteral("dettaglioFattura"));
    m_pannelli->setSecondary(m_dettaglio);
}
