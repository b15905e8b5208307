/*
 * Shows the client registry as a searchable list, and doubles as a picker when built with scegli.
 * ascolta() subscribes to the client stream, whose values go into m_modello; mostraStato() then
 * chooses between waiting, list and empty page. A tap goes through tocca(), which delivers the
 * client in the picker, fills the second pane when there is room for it, or opens the edit sheet.
 * m_selezionato holds the client shown in the detail pane and is kept in step with each new list.
 * The longer actions are coroutines that check a QPointer after waiting, because the page can be
 * closed meanwhile.
 */
#include "screens/anagrafica_clienti_screen.h"

#include "core/errors.h"
#include "screens/cerca_impresa_screen.h"
#include "screens/clienti_model.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/form_cliente.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "screens/parts/cliente_delegate.h"
#include "services/anagrafica_service.h"
#include "services/messaggio_errore.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_shadow.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/duo_cta_rail.h"
#include "widgets/glass_card.h"
#include "widgets/schermo_pieno.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

constexpr qreal kDuePannelli = 840;

} // namespace

AnagraficaClientiScreen::AnagraficaClientiScreen(bool scegli, QWidget* parent)
    : GlassBackground(nullptr, parent), m_scegli(scegli), m_modello(new ClientiModel(this)),
      m_delegate(new ClienteDelegate(scegli, this))
{
    setObjectName(QStringLiteral("anagraficaClientiScreen"));
    auto* barra = new BvBarraTitolo(scegli ? QStringLiteral("Scegli cliente") : QStringLiteral("Anagrafica clienti"));
    barra->setObjectName(QStringLiteral("barraTitolo"));
    // m_completa exists only outside the picker, and completaMancanti() uses it unchecked, so that
    // action must stay reachable only from this button.
    if (!scegli) {
        m_completa = new BvAzioneAttesa("auto_fix_high", QStringLiteral("Completa PEC e dati mancanti dai registri"),
                                        [this] { completaMancanti(); });
        barra->addAzione(m_completa);
    }
    m_importa = new BvAzioneAttesa("cloud_download", QStringLiteral("Importa da Fatture in Cloud"),
                                   [this] { importaDaFic(); });
    barra->addAzione(m_importa);

    auto* segnaposto = new BvLabel(QStringLiteral("Scegli un cliente per vedere qui il suo estratto conto."),
                                   {13.5, 500, BvColors::textMut(), 1.4});
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    // The picker keeps to one pane at any width, because a tap there ends the page instead of
    // opening a detail.
    m_pannelli = new AdaptiveTwoPane(elenco(), nullptr, segnaposto, scegli ? AdaptiveTwoPane::kOnePaneOnly : kDuePannelli);
    setChild(bvPaginaConBarra(barra, m_pannelli));

    // The button is a direct child of the page and sits in no layout; posizionaNuovo() sets its
    // geometry by hand.
    m_nuovo = BvButtons::filled(QStringLiteral("Nuovo"), this);
    m_nuovo->setObjectName(QStringLiteral("nuovoCliente"));
    m_nuovo->setIcon(BvIcon("person_add").toQIcon(20, BvColors::white));
    m_nuovo->setIconSize(QSize(20, 20));
    m_nuovo->setMinimumHeight(52);
    BvShadow::cast(m_nuovo, 22, {{bvAlpha(BvColors::pink, 0.45), {0, 8}, 20, -2}});
    connect(m_nuovo, &QPushButton::clicked, this, [this] { modifica(std::nullopt); });

    // The stream's callbacks touch the list, the stack, the panes and the search field, so the
    // subscription comes after all of them are built.
    ascolta();
}

// Ends the wait in scegliCliente() with no client when the page closes without a choice. After a
// choice, tocca() has already delivered the client.
AnagraficaClientiScreen::~AnagraficaClientiScreen()
{
    m_esito.consegna(std::nullopt);
}

// The result handle is copied before the push and lives in this coroutine, so the wait does not
// touch the screen, which may be destroyed by the time the answer comes.
QCoro::Task<std::optional<ClienteAnagrafica>> AnagraficaClientiScreen::scegliCliente(QWidget* context)
{
    auto* screen = new AnagraficaClientiScreen(true);
    const AttesaEsito<ClienteAnagrafica> esito = screen->m_esito;
    BvNavigator::push(context, screen);
    co_return co_await esito;
}

// The bar is looked up by the object name given in the constructor, so the two strings must change
// together.
QString AnagraficaClientiScreen::titolo() const
{
    return findChild<BvBarraTitolo*>(QStringLiteral("barraTitolo"))->titolo();
}

QWidget* AnagraficaClientiScreen::elenco()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(0);

    m_ricerca = new QLineEdit;
    m_ricerca->setObjectName(QStringLiteral("ricercaClienti"));
    m_ricerca->setPlaceholderText(QStringLiteral("Cerca per nome, P.IVA o comune"));
    m_ricerca->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_ricerca->setClearButtonEnabled(true);
    // The model gets the text lowercased and trimmed, so " Rossi " arrives as "rossi".
    // mostraStato() follows because a new filter can empty the list or fill it again.
    connect(m_ricerca, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_modello->setRicerca(t.toLower().trimmed());
        mostraStato();
    });
    col->addWidget(m_ricerca);

    if (!m_scegli) {
        col->addSpacing(10);
        m_registro = BvButtons::outlined(QStringLiteral("Aggiungi da P.IVA o nome"));
        m_registro->setObjectName(QStringLiteral("aggiungiDaRegistro"));
        m_registro->setIcon(BvIcon("travel_explore").toQIcon(18, BvColors::pink));
        m_registro->setIconSize(QSize(18, 18));
        connect(m_registro, &QPushButton::clicked, this, [this] { daRegistro(); });
        col->addWidget(m_registro);
    }
    col->addSpacing(14);

    m_stato = new QStackedWidget;

    m_lista = new QListView;
    m_lista->setObjectName(QStringLiteral("listaClienti"));
    m_lista->setModel(m_modello);
    m_lista->setItemDelegate(m_delegate);
    m_lista->setFrameShape(QFrame::NoFrame);
    m_lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_lista->verticalScrollBar()->setSingleStep(24);
    // Qt's own selection is off; the highlighted client is the one passed to the model's
    // setSelezionato().
    m_lista->setSelectionMode(QAbstractItemView::NoSelection);
    // Without tracking, Qt sends mouse moves to the view only while a button is held.
    m_lista->setMouseTracking(true);
    m_lista->setAttribute(Qt::WA_TranslucentBackground);
    m_lista->viewport()->setAutoFillBackground(false);
    m_lista->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The delegate reports which part of the card was touched. The view's activated signal below
    // carries no such zone, so it counts as a tap on the card itself.
    connect(m_delegate, &ClienteDelegate::toccato, this,
            [this](const QModelIndex& i, ClienteDelegate::Zona z) { tocca(i, int(z)); });
    connect(m_lista, &QListView::activated, this,
            [this](const QModelIndex& i) { tocca(i, int(ClienteDelegate::Zona::Card)); });
    m_stato->addWidget(m_lista);
    // An unreadable registry shows as an empty one: the page has no error state of its own.
    m_pagina = new BvStatoPagina(m_stato);
    col->addWidget(m_pagina, 1);
    return w;
}

// Gives the empty page only while it is the one on display; an empty page built earlier and now
// behind the list gives null.
QWidget* AnagraficaClientiScreen::vuoto() const
{
    return m_stato && m_vuoto && m_stato->currentWidget() == m_vuoto ? m_vuoto : nullptr;
}

// Called again after an import: the new stream takes the place of the old one in m_stream, and its
// first value refreshes list and detail.
void AnagraficaClientiScreen::ascolta()
{
    m_stream = AnagraficaService::instance().streamClienti();
    m_stream->onValue(this, [this](const QList<ClienteAnagrafica>& clienti) {
        m_caricato = true;
        m_modello->setClienti(clienti);
        if (m_selezionato) {
            // The detail follows the stored version of the selected client, and goes with it.
            const ClienteAnagrafica prima = *m_selezionato;
            m_selezionato.reset();
            // The match is by id, so a client whose name or address changed is still found and its
            // new version replaces the old copy.
            for (const ClienteAnagrafica& c : clienti)
                if (c.id == prima.id)
                    m_selezionato = c;
            // Three cases: the client is gone and the pane is cleared, its data changed and the
            // detail is rebuilt, or it is identical and the open detail stays untouched.
            if (!m_selezionato)
                m_pannelli->setSecondary(nullptr);
            else if (!(*m_selezionato == prima))
                mostraDettaglio();
            m_modello->setSelezionato(m_selezionato ? prima.id : QString());
        }
        // Comes after the selection is settled: if the selected client has vanished,
        // selezionaPrimoSeServe() finds nothing selected and can pick the first of the new list.
        mostraStato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // An unreadable registry shows as an empty one.
        qWarning().noquote() << "[anagrafica] elenco clienti non caricato:" << errorText(e);
        m_caricato = true;
        m_modello->setClienti({});
        mostraStato();
    });
}

// Until the first value or error arrives the page shows the wait, so an empty model is not
// mistaken for an empty registry.
void AnagraficaClientiScreen::mostraStato()
{
    if (!m_caricato) {
        m_pagina->mostraAttesa();
        return;
    }
    m_pagina->mostraContenuto();
    if (m_modello->rowCount() > 0) {
        m_stato->setCurrentWidget(m_lista);
        selezionaPrimoSeServe();
        return;
    }
    // Must run before the switch, since it creates m_vuoto or replaces it with the other variant.
    aggiornaVuoto();
    m_stato->setCurrentWidget(m_vuoto);
}

// There are two variants, one for a search without matches and one for an empty registry. The page
// is rebuilt only when the variant changes: going from "ro" to "ros" keeps the same widget.
void AnagraficaClientiScreen::aggiornaVuoto()
{
    const bool cerca = !m_ricerca->text().trimmed().isEmpty();
    const QString chiave = cerca ? QStringLiteral("cerca") : QStringLiteral("vuoto");
    if (m_vuoto && chiave == m_chiaveVuoto)
        return;
    if (m_vuoto) {
        // removeWidget() only takes the page out of the stack and does not delete it, so the
        // deletion is asked for separately.
        m_stato->removeWidget(m_vuoto);
        m_vuoto->deleteLater();
    }
    m_chiaveVuoto = chiave;
    // The old import button goes away with the old page; clearing the pointer keeps
    // setImportando() from reaching it.
    m_importaVuoto = nullptr;

    QWidget* azioni = nullptr;
    // Outside the picker a failed search offers the register and an empty registry offers register
    // and import. In the picker an empty registry offers the import alone, and a failed search
    // offers no button.
    if (!m_scegli || !cerca) {
        azioni = new QWidget;
        auto* col = new QVBoxLayout(azioni);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        if (!m_scegli) {
            auto* registro = BvButtons::filled(QStringLiteral("Cerca nel registro imprese"));
            registro->setObjectName(QStringLiteral("vuotoRegistro"));
            connect(registro, &QPushButton::clicked, this, [this] { daRegistro(); });
            col->addWidget(registro, 0, Qt::AlignHCenter);
        }
        if (!cerca) {
            m_importaVuoto = new BvBottoneTenue("download", QStringLiteral("Importa da Fatture in Cloud"),
                                                [this] { importaDaFic(); });
            m_importaVuoto->setObjectName(QStringLiteral("vuotoImporta"));
            // The page can be built while an import is running, so the new button takes its state
            // from the flag.
            m_importaVuoto->setEnabled(!m_importando);
            col->addWidget(m_importaVuoto, 0, Qt::AlignHCenter);
        }
    }
    m_vuoto = cerca ? new BvVuoto("search_off", QStringLiteral("Nessun cliente trovato"),
                                  QStringLiteral("Prova con una parte del nome, con la P.IVA o col comune."), azioni)
                    : new BvVuoto("people", QStringLiteral("Nessun cliente in anagrafica"),
                                  QStringLiteral("Cercali per P.IVA nel registro imprese — nome, indirizzo e codice "
                                                 "SDI si compilano da soli — oppure importali da Fatture in Cloud."),
                                  azioni);
    m_vuoto->setObjectName(QStringLiteral("vuotoClienti"));
    m_stato->addWidget(m_vuoto);
}

void AnagraficaClientiScreen::tocca(const QModelIndex& index, int zona)
{
    if (!index.isValid())
        return;
    // A copy, because the row number holds only until the model changes, while the actions below
    // can outlast the next list.
    const ClienteAnagrafica c = m_modello->cliente(index.row());
    switch (ClienteDelegate::Zona(zona)) {
    case ClienteDelegate::Zona::CreaFattura:
        creaFattura(c);
        return;
    case ClienteDelegate::Zona::Elimina:
        elimina(c);
        return;
    case ClienteDelegate::Zona::Card:
        break;
    }
    // The client is delivered before the pop: if the page were destroyed first, the destructor
    // would answer with no client.
    if (m_scegli) {
        m_esito.consegna(c);
        BvNavigator::pop(this);
    } else if (m_pannelli->showsTwoPanes()) {
        seleziona(c);
    } else {
        modifica(c);
    }
}

// The comparison is made before m_selezionato is overwritten. Tapping the same unchanged client
// again therefore keeps the open detail instead of building a new one.
void AnagraficaClientiScreen::seleziona(const ClienteAnagrafica& c)
{
    const bool stesso = m_selezionato && *m_selezionato == c;
    m_selezionato = c;
    m_modello->setSelezionato(c.id);
    if (!stesso)
        mostraDettaglio();
}

// Needs m_selezionato to be set. The edit callback reads it again when pressed, so it opens the
// version current at that moment and does nothing if the selection has gone.
void AnagraficaClientiScreen::mostraDettaglio()
{
    auto* estratto = new EstrattoClienteScreen(*m_selezionato, true, [this] {
        if (m_selezionato)
            modifica(*m_selezionato);
    });
    m_pannelli->setSecondary(estratto);
}

// Does nothing in the picker or when a client is already selected. Resizes and list changes can
// queue several of these calls; the first to select a client makes the later ones fail the check
// inside the timer.
void AnagraficaClientiScreen::selezionaPrimoSeServe()
{
    if (m_scegli || m_selezionato)
        return;
    QPointer<AnagraficaClientiScreen> self(this);
    // Right after the list is drawn, and only if nothing was chosen meanwhile.
    QTimer::singleShot(0, this, [this] {
        // The conditions are tested when the timer fires, since the panes, the filter or the list
        // may have changed since it was queued.
        if (!m_selezionato && m_pannelli->showsTwoPanes() && m_stato->currentWidget() == m_lista
            && m_modello->rowCount() > 0)
            seleziona(m_modello->cliente(0));
    });
}

void AnagraficaClientiScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    posizionaNuovo();
    // Widening the window can open the second pane, which then needs a client to show.
    if (m_caricato)
        selezionaPrimoSeServe();
}

void AnagraficaClientiScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    posizionaNuovo();
}

// Shows one of two forms of the same command: the rail in the closed Duo view, otherwise the
// floating button at the bottom right.
void AnagraficaClientiScreen::posizionaNuovo()
{
    const bool duo = isDuoClosedView(this);
    // The rail is replaced only when the view kind changes, or when it is missing in the Duo view.
    // Other resizes reach only the code below, which moves the button.
    if (duo != m_duo || (duo && !m_rail)) {
        m_duo = duo;
        if (m_rail) {
            // deleteLater() waits for the event loop, so the rail is hidden at once to avoid
            // showing it for a moment longer.
            m_rail->hide();
            m_rail->deleteLater();
            m_rail = nullptr;
        }
        if (duo) {
            m_rail = new DuoActionRail(
                {DuoRailAction{"person_add", QStringLiteral("Nuovo cliente"), [this] { modifica(std::nullopt); }, true,
                               std::nullopt}});
            DuoRailFabLocation::place(this, m_rail);
            m_rail->show();
        }
    }
    m_nuovo->setVisible(!duo);
    if (duo)
        return;
    // The width is the hint plus 12, but at least 132: a hint of 110 gives 132, a hint of 140
    // gives 152.
    const QSize s(std::max(132, m_nuovo->sizeHint().width() + 12), 52);
    const QMarginsF insets = windowInsets(this);
    // In a 400 by 800 page with a 132 wide button and no bottom inset, the corner falls at x 248
    // and y 728. An inset of 34 lifts it to y 694.
    m_nuovo->setGeometry(width() - s.width() - 20, height() - s.height() - 20 - int(insets.bottom()), s.width(),
                         s.height());
    // The button overlaps the page content, its sibling, and must stay on top to be seen and
    // tapped.
    m_nuovo->raise();
}

// No client means a blank form for a new one; a client fills the form, whether it is already
// stored or comes from the register. The form reports the outcome by signal and the sheet turns it
// into a code, 1 for saved and 0 for cancelled. The list is not reloaded here: the change is
// expected through the stream.
QCoro::Task<> AnagraficaClientiScreen::modifica(std::optional<ClienteAnagrafica> cliente)
{
    QPointer<AnagraficaClientiScreen> self(this);
    auto* form = new FormCliente(std::move(cliente));
    auto* sheet = new BvSheet(this, form);
    // Room above the sheet even in a 1280×720 window; the fields scroll inside it.
    sheet->setMaxHeightFraction(0.92);
    // Escape and a tap beside the sheet go through the form, which asks before dropping typed data.
    sheet->setBarrierDismissible(false);
    sheet->setEscapeCloses(false);
    connect(form, &FormCliente::salvato, sheet, [sheet] { sheet->done(1); });
    connect(form, &FormCliente::annullato, sheet, [sheet] { sheet->done(0); });
    sheet->open();
    form->setFocus();
    const int esito = co_await sheet->exec();
    if (!self)
        co_return;
    if (esito == 1)
        BvSnack::show(this, QStringLiteral("Cliente salvato ✓"));
}

// The client is taken by value because tocca() returns at the first wait and its local copy is
// gone by then.
QCoro::Task<> AnagraficaClientiScreen::elimina(ClienteAnagrafica cliente)
{
    QPointer<AnagraficaClientiScreen> self(this);
    auto* d = new BvDialog(this, QStringLiteral("Eliminare il cliente?"), cliente.denominazione);
    d->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* conferma = d->addAction(QStringLiteral("Elimina"), 1);
    conferma->setStyleSheet(QStringLiteral("QPushButton[bvStile=\"testo\"] { color: %1; }"
                                           "QPushButton[bvStile=\"testo\"]:hover { background: rgba(255,110,110,28); }")
                                .arg(BvColors::red.name()));
    // Any result other than 1, such as Annulla, ends here without deleting. The page is checked
    // after the wait, since it may have closed under the dialog.
    if (co_await d->exec() != 1 || !self)
        co_return;
    try {
        co_await AnagraficaService::instance().eliminaCliente(cliente.id);
    } catch (const std::exception& e) {
        // The client stays in the list; the user must learn why.
        const QString testo = MessaggioErrore::perUtente(e, QStringLiteral("Eliminazione non riuscita"), "anagrafica");
        if (self)
            BvSnack::show(self, testo);
        co_return;
    }
    if (!self)
        co_return;
    // The detail goes at once, before the list reloads.
    if (m_selezionato && m_selezionato->id == cliente.id) {
        m_selezionato.reset();
        m_modello->setSelezionato(QString());
        m_pannelli->setSecondary(nullptr);
    }
    BvSnack::show(self, QStringLiteral("Cliente eliminato."));
}

void AnagraficaClientiScreen::creaFattura(const ClienteAnagrafica& cliente)
{
    FatturaNuovaScreen::apri(this, QStringLiteral("fattura"), PrefillFattura::perCliente(cliente));
}

// Nothing is stored by the search itself. The company found only fills the form, and the user
// still has to save it there; leaving the search without a company ends the action.
QCoro::Task<> AnagraficaClientiScreen::daRegistro()
{
    QPointer<AnagraficaClientiScreen> self(this);
    const std::optional<CompanyResult> impresa = co_await CercaImpresaScreen::apri(this);
    if (!self || !impresa)
        co_return;
    co_await modifica(impresa->toClienteAnagrafica());
}

// Keeps the flag, the title bar action and the button on the empty page in step. That last button
// is missing in the variant for a failed search, hence the null check.
void AnagraficaClientiScreen::setImportando(bool on)
{
    m_importando = on;
    m_importa->setOccupato(on);
    if (m_importaVuoto)
        m_importaVuoto->setEnabled(!on);
}

QCoro::Task<> AnagraficaClientiScreen::importaDaFic()
{
    // The import can be started from the title bar and from the empty page, so the flag is what
    // keeps two from running together.
    if (m_importando)
        co_return;
    QPointer<AnagraficaClientiScreen> self(this);
    setImportando(true);
    QString messaggio;
    try {
        const int n = co_await AnagraficaService::instance().importaDaFic();
        messaggio = n < 1 ? QStringLiteral("Nessun cliente da importare.")
                          : QString::number(n) + QStringLiteral(" clienti importati da Fatture in Cloud ✓");
    } catch (const std::exception& e) {
        // A missing link to the service is recognised by the words "non collegato" in the error
        // text. If that wording changes, the user gets the general message instead of the hint on
        // how to connect.
        messaggio = errorText(e).contains(QLatin1String("non collegato"))
                        ? QStringLiteral("Prima collega Fatture in Cloud (pulsante + → Registra incasso).")
                        : MessaggioErrore::perUtente(e, QStringLiteral("Import non riuscito"), "anagrafica");
    }
    if (!self)
        co_return;
    BvSnack::show(this, messaggio);
    // Cleared before ascolta(), because a new list may rebuild the empty page, whose import button
    // reads this flag.
    setImportando(false);
    // The import wrote on the backend without a local change: load again.
    ascolta();
}

// Runs in three steps: take one snapshot of the registry, ask for consent stating how many clients
// are involved, then look them up behind a progress dialog and report the totals.
QCoro::Task<> AnagraficaClientiScreen::completaMancanti()
{
    if (m_completando)
        co_return;
    QPointer<AnagraficaClientiScreen> self(this);
    // Turns the stream into a single answer: the first value or error ends the wait. The callbacks
    // hold their own copy of the handle and no pointer to the page, so they can fire even after it
    // has closed.
    AttesaEsito<QList<ClienteAnagrafica>> primo;
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> stream = AnagraficaService::instance().streamClienti();
    stream->onValue(nullptr, [primo](const QList<ClienteAnagrafica>& l) { primo.consegna(l); });
    stream->onError(nullptr, [primo](std::exception_ptr) { primo.consegna(std::nullopt); });
    const std::optional<QList<ClienteAnagrafica>> registro = co_await primo;
    // One snapshot is enough; dropping the stream ends the subscription before the dialogs open.
    stream.reset();
    if (!self)
        co_return;
    const QList<ClienteAnagrafica> candidati =
        AnagraficaService::daCompletare(registro.value_or(QList<ClienteAnagrafica>()));
    if (candidati.isEmpty()) {
        BvSnack::show(this, QStringLiteral("Tutti i clienti con P.IVA hanno già la PEC."));
        co_return;
    }
    const qsizetype n = candidati.size();
    auto* chiedi = new BvDialog(this, QStringLiteral("Completare i dati mancanti?"),
                                QStringLiteral("Cerco PEC, indirizzo e codice SDI di ") + QString::number(n) + u' '
                                    + (n == 1 ? QStringLiteral("cliente") : QStringLiteral("clienti"))
                                    + QStringLiteral(" nei registri pubblici, partendo dalla loro P.IVA, e riempio "
                                                     "solo i campi vuoti.\n\nOgni ricerca ha un piccolo costo e "
                                                     "l'operazione può richiedere qualche minuto."));
    chiedi->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* completa = chiedi->addAction(QStringLiteral("Completa"), 1);
    // Clearing the property removes the text style from the confirm button. Qt does not reapply
    // style sheet rules when a property changes, so the button is unpolished and polished again.
    completa->setProperty("bvStile", QVariant());
    completa->style()->unpolish(completa);
    completa->style()->polish(completa);
    if (co_await chiedi->exec() != 1 || !self)
        co_return;

    m_completando = true;
    m_completa->setOccupato(true);
    auto* progresso = new BvDialog(this, QString(),
                                   QStringLiteral("Completo ") + QString::number(n)
                                       + QStringLiteral(" clienti dai registri pubblici…\nPuò richiedere qualche minuto."));
    progresso->setObjectName(QStringLiteral("progressoCompleta"));
    // The user cannot close the progress dialog by tapping beside it or with Escape; it is closed
    // by the code once the lookup returns.
    progresso->setBarrierDismissible(false);
    progresso->setEscapeCloses(false);
    auto* giro = new QWidget;
    auto* g = new QHBoxLayout(giro);
    g->addWidget(new BvSpinner(32, 3, BvColors::pink), 0, Qt::AlignCenter);
    progresso->setContent(giro);
    // The dialog may be destroyed during the long wait, so it is reached afterwards through a
    // guarded pointer.
    QPointer<BvDialog> progressoVivo(progresso);
    progresso->open();

    const EsitoCompletamento esito = co_await AnagraficaService::instance().completaDaRegistro(candidati);
    if (!self)
        co_return;
    if (progressoVivo)
        progressoVivo->done(0);
    // The action is released before the summary opens, so it does not stay busy while the user
    // reads the result.
    m_completando = false;
    m_completa->setOccupato(false);
    auto* fine = new BvDialog(this, QStringLiteral("Completamento finito"),
                              QStringLiteral("Aggiornati ") + QString::number(esito.aggiornati)
                                  + QStringLiteral(" clienti.\nPEC trovate: ") + QString::number(esito.pecTrovate)
                                  + QStringLiteral(".\n")
                                  + (esito.nonTrovati == 0 ? QStringLiteral("Tutti trovati nei registri.")
                                                           : QStringLiteral("Non trovati nei registri: ")
                                                                 + QString::number(esito.nonTrovati) + u'.'));
    fine->addAction(QStringLiteral("OK"), 0);
    co_await fine->exec();
}
