/*
 * Nests the cards, the states and the detail pane into one page and switches between waiting,
 * error, cards and empty view. The constructor's nesting decides how much a state covers, since
 * m_stato wraps m_corpo and page 0 of m_corpo is either the cards or the whole two-pane area. Taps
 * from the delegate and from the view meet in tocca(), which picks the signal by zone and present
 * pane count. Pane changes arrive through an event filter and a queued seguiPannelli(). Nothing
 * here listens to the model, so mostraContenuto() has to be called again when rows change other
 * than through the search field.
 */
#include "widgets/bv_pagina_lista.h"

#include "theme/bv_colors.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_card_lista.h"
#include "widgets/bv_label.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_modello_lista.h"
#include "widgets/bv_shadow.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/duo_action_rail.h"

#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

BvPaginaLista::BvPaginaLista(BvModelloLista* modello, BvCardLista* delegate, const QString& segnaposto,
                             bool duePannelli, Stati stati, QWidget* parent)
    : QWidget(parent), m_modello(modello), m_delegate(delegate)
{
    m_elenco = new QWidget;
    m_colonna = new QVBoxLayout(m_elenco);
    m_colonna->setContentsMargins(20, 4, 20, 0);
    m_colonna->setSpacing(0);
    m_cima = new QVBoxLayout;
    m_cima->setSpacing(0);
    m_colonna->addLayout(m_cima);

    m_lista = new QListView;
    m_lista->setModel(modello);
    m_lista->setItemDelegate(delegate);
    bvListaCard(m_lista);
    // The delegate reports the zone that was touched; activation by the view, such as Enter on the
    // current row, counts as zone 0, the card itself.
    connect(delegate, &BvCardLista::toccato, this, &BvPaginaLista::tocca);
    connect(m_lista, &QListView::activated, this, [this](const QModelIndex& i) { tocca(i, 0); });

    auto* testo = new BvLabel(segnaposto, {13.5, 500, BvColors::textMut(), 1.4});
    testo->setAlignment(Qt::AlignCenter);
    testo->setWordWrap(true);
    m_segnaposto = testo;
    m_pannelli = new AdaptiveTwoPane(m_elenco, nullptr, m_segnaposto,
                                     duePannelli ? kDuePannelli : AdaptiveTwoPane::kOnePaneOnly);
    // The pane decides in its own handlers, after this filter: look once it has.
    m_pannelli->installEventFilter(this);
    m_elenco->installEventFilter(this);

    // m_stato receives m_corpo while it is still empty. The page added first below becomes
    // widget(0), which mostraContenuto() takes for the content, so nothing may be added before it.
    m_corpo = new QStackedWidget;
    m_stato = new BvStatoPagina(m_corpo);
    auto* radice = new QVBoxLayout(this);
    radice->setContentsMargins(0, 0, 0, 0);
    // From the outside in this gives m_pannelli, m_elenco, m_stato, m_corpo, m_lista: a state or
    // the empty view hides the cards alone. In the other branch m_stato is outermost and m_corpo
    // holds m_pannelli, so both cover the search field and the detail too.
    if (stati == Stati::NellElenco) {
        m_corpo->addWidget(m_lista);
        m_colonna->addWidget(m_stato, 1);
        radice->addWidget(m_pannelli);
    } else {
        m_colonna->addWidget(m_lista, 1);
        m_corpo->addWidget(m_pannelli);
        radice->addWidget(m_stato);
    }
}

void BvPaginaLista::setMargini(const QMargins& margini)
{
    m_colonna->setContentsMargins(margini);
}

// m_cima is empty only at the first call, so the gap enters m_colonna once, at index 1, between
// m_cima and the cards.
void BvPaginaLista::aggiungi(QWidget* w, int spazioPrima)
{
    // The cards keep 14 px from whatever stands above them.
    if (m_cima->count() == 0)
        m_colonna->insertSpacing(1, 14);
    if (spazioPrima > 0)
        m_cima->addSpacing(spazioPrima);
    m_cima->addWidget(w);
}

QLineEdit* BvPaginaLista::aggiungiRicerca(const QString& segnaposto, int spazioPrima)
{
    m_ricerca = new QLineEdit;
    m_ricerca->setPlaceholderText(segnaposto);
    m_ricerca->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_ricerca->setClearButtonEnabled(true);
    // A new search can empty or refill the list, so cards or empty view are chosen again. During
    // waiting or an error the text still reaches the model, but that state stays up.
    connect(m_ricerca, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_modello->setRicerca(t);
        if (m_stato->stato() == BvStatoPagina::Stato::Contenuto)
            mostraContenuto();
    });
    aggiungi(m_ricerca, spazioPrima);
    return m_ricerca;
}

// The button is a child of the page but in no layout, so posizionaNuovo() alone sets its geometry.
// Icon, rail label and action are kept because the rail button is built later and again at each
// change of posture. `azione` must be callable: an empty std::function throws when clicked.
QPushButton* BvPaginaLista::aggiungiNuovo(const BvIcon& icona, const QString& etichettaRail,
                                          std::function<void()> azione, int larghezzaMinima)
{
    m_iconaNuovo = icona;
    m_etichettaRail = etichettaRail;
    m_azioneNuovo = std::move(azione);
    m_larghezzaNuovo = larghezzaMinima;
    m_nuovo = BvButtons::filled(QStringLiteral("Nuovo"), this);
    m_nuovo->setIcon(icona.toQIcon(20, BvColors::white));
    m_nuovo->setIconSize(QSize(20, 20));
    m_nuovo->setMinimumHeight(52);
    BvShadow::cast(m_nuovo, 22, {{bvAlpha(BvColors::pink, 0.45), {0, 8}, 20, -2}});
    connect(m_nuovo, &QPushButton::clicked, this, [this] { m_azioneNuovo(); });
    posizionaNuovo();
    return m_nuovo;
}

void BvPaginaLista::setVuoto(std::function<QString()> chiave, std::function<QWidget*()> crea)
{
    m_chiave = std::move(chiave);
    m_creaVuoto = std::move(crea);
}

void BvPaginaLista::mostraAttesa()
{
    m_stato->mostraAttesa();
}

void BvPaginaLista::mostraErrore(const QString& testo)
{
    m_stato->mostraErrore(testo);
}

// Without a factory from setVuoto() an empty list simply shows no cards. Otherwise the empty view
// is cached under its key: for the keys "vuoto", "cerca", "cerca" the third call reuses the second
// view.
void BvPaginaLista::mostraContenuto()
{
    m_stato->mostraContenuto();
    QWidget* contenuto = m_corpo->widget(0);
    if (m_modello->rowCount() > 0 || !m_creaVuoto) {
        m_corpo->setCurrentWidget(contenuto);
        return;
    }
    const QString chiave = m_chiave ? m_chiave() : QString();
    if (!m_vuoto || chiave != m_chiaveVuoto) {
        if (m_vuoto) {
            // removeWidget() takes the page out of the stack without deleting it. deleteLater()
            // waits for the event loop, so a signal handler of that same view can still finish.
            m_vuoto->hide();
            m_corpo->removeWidget(m_vuoto);
            m_vuoto->deleteLater();
        }
        m_chiaveVuoto = chiave;
        m_vuoto = m_creaVuoto();
        m_corpo->addWidget(m_vuoto);
    }
    m_corpo->setCurrentWidget(m_vuoto);
}

// m_vuoto stays cached after rows come back or a state covers it, so it must also be the current
// page, in the content state, to count as shown.
QWidget* BvPaginaLista::vuoto() const
{
    return m_vuoto && m_corpo->currentWidget() == m_vuoto && m_stato->stato() == BvStatoPagina::Stato::Contenuto
               ? m_vuoto
               : nullptr;
}

void BvPaginaLista::mostraDettaglio(const QString& id, QWidget* dettaglio)
{
    m_idDettaglio = id;
    // A QPointer: dettaglio() turns null if the widget is deleted elsewhere, while idDettaglio()
    // keeps its id until chiudiDettaglio().
    m_dettaglio = dettaglio;
    m_modello->setSelezionato(id);
    m_pannelli->setSecondary(dettaglio);
}

void BvPaginaLista::chiudiDettaglio()
{
    m_idDettaglio.clear();
    m_dettaglio = nullptr;
    m_modello->setSelezionato(QString());
    m_pannelli->setSecondary(nullptr);
}

// Asks the pane itself, not m_due, which lags behind until the queued seguiPannelli() has run.
bool BvPaginaLista::duePannelli() const
{
    return m_pannelli->showsTwoPanes();
}

void BvPaginaLista::tocca(const QModelIndex& index, int zona)
{
    if (!index.isValid())
        return;
    const QString id = m_modello->idRiga(index.row());
    if (zona != 0)
        Q_EMIT azione(id, zona);
    else if (duePannelli())
        Q_EMIT selezionato(id);
    else
        Q_EMIT aperto(id);
}

bool BvPaginaLista::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_pannelli || watched == m_elenco) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        QMetaObject::invokeMethod(
            this, [this] { seguiPannelli(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void BvPaginaLista::seguiPannelli()
{
    const bool due = duePannelli();
    // m_due starts false, so a page that first appears with one pane emits nothing. Several
    // resizes in a row queue several calls, and the later ones stop here.
    if (due == m_due)
        return;
    m_due = due;
    // The cards' chevron and tint follow the pane count.
    m_delegate->setDuePannelli(due);
    m_lista->viewport()->update();
    Q_EMIT pannelliCambiati(due);
}

void BvPaginaLista::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    posizionaNuovo();
}

void BvPaginaLista::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    posizionaNuovo();
}

// Runs on every resize and show, and does nothing until aggiungiNuovo() has set m_nuovo. Exactly
// one of the two forms is visible: the rail in the closed dual-screen posture, the floating button
// otherwise.
void BvPaginaLista::posizionaNuovo()
{
    if (!m_nuovo)
        return;
    const bool duo = isDuoClosedView(this);
    if (duo != m_duo || (duo && !m_rail)) {
        m_duo = duo;
        if (m_rail) {
            m_rail->hide();
            m_rail->deleteLater();
            m_rail = nullptr;
        }
        if (duo) {
            m_rail = new DuoActionRail(
                {DuoRailAction{m_iconaNuovo, m_etichettaRail, [this] { m_azioneNuovo(); }, true, std::nullopt}});
            DuoRailFabLocation::place(this, m_rail);
            m_rail->show();
        }
    }
    m_nuovo->setVisible(!duo);
    if (duo)
        return;
    // A hint of 90 gives the minimum, 120 by default; a hint of 130 gives 142. On a 400 x 800 page
    // with no inset, a 120 px button lands at x 260, y 728. The 52 and the 20 also make up
    // kSpazioNuovo, so they change together.
    const QSize s(std::max(m_larghezzaNuovo, m_nuovo->sizeHint().width() + 12), 52);
    const QMarginsF insets = windowInsets(this);
    m_nuovo->setGeometry(width() - s.width() - 20, height() - s.height() - 20 - int(insets.bottom()), s.width(),
                         s.height());
    m_nuovo->raise();
}
