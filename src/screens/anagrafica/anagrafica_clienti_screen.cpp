/*
 * Shows the client registry in a page with two uses, told apart by `scegli`: browsing it, with
 * editing, deletion, invoices and a detail pane, or picking one client for a caller that waits on
 * m_esito. The list comes from the live stream opened by ascolta(). Each value refills m_modello,
 * then finds the client in m_selezionato again by id, so the detail follows the stored data.
 * Dialogs, imports and registry lookups are coroutines: the page may close while they wait, so
 * they hold a QPointer to it and test it before using the page again.
 */
#include "screens/anagrafica/anagrafica_clienti_screen.h"

#include "core/errors.h"
#include "screens/anagrafica/cerca_impresa_screen.h"
#include "screens/anagrafica/cliente_delegate.h"
#include "screens/anagrafica/clienti_model.h"
#include "screens/anagrafica/form_cliente.h"
#include "screens/comuni/azioni_elenco.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "services/anagrafica/clienti_service.h"
#include "services/comuni/messaggio_errore.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QAction>
#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// The base class needs the model and the delegate before this class's members exist. They are
// created here and passed to the private constructor, which hands them to the base and keeps the
// same pointers.
AnagraficaClientiScreen::AnagraficaClientiScreen(bool scegli, QWidget* parent)
    : AnagraficaClientiScreen(new ClientiModel, new ClienteDelegate(scegli), scegli, parent)
{}

AnagraficaClientiScreen::AnagraficaClientiScreen(ClientiModel* modello, ClienteDelegate* delegate, bool scegli,
                                                 QWidget* parent)
    : BvPaginaScelta(modello, delegate, scegli,
                     {QStringLiteral("Anagrafica clienti"), QStringLiteral("Scegli cliente"),
                      QStringLiteral("Scegli un cliente per vedere qui il suo estratto conto."),
                      QStringLiteral("Cerca per nome, P.IVA o comune")},
                     parent)
    , m_modello(modello)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("anagraficaClientiScreen"));
    // Completing missing data belongs to browsing only. completaMancanti() uses m_completa, which
    // exists only in this case, and is reached through this action.
    if (!scegli) {
        m_completa = new BvAzioneAttesa("auto_fix_high", QStringLiteral("Completa PEC e dati mancanti dai registri"),
                                        [this] { completaMancanti(); });
        barra()->addAzione(m_completa);
    }
    m_importa = new BvAzioneAttesa("cloud_download", QStringLiteral("Importa da Fatture in Cloud"),
                                   [this] { importaDaFic(); });
    barra()->addAzione(m_importa);
    componiElenco();
    monta();

    QPushButton* nuovo = pagina()->aggiungiNuovo(
        "person_add", QStringLiteral("Nuovo cliente"), [this] { modifica(std::nullopt); }, 132);
    nuovo->setObjectName(QStringLiteral("nuovoCliente"));

    // Comes last, so that the first list finds the page and its widgets already built.
    ascolta();
}

AnagraficaClientiScreen::~AnagraficaClientiScreen()
{
    // Leaving the page without a choice must still answer scegliCliente(), whose caller would
    // otherwise be left waiting; an empty result means nothing was chosen.
    m_esito.consegna(std::nullopt);
}

QCoro::Task<std::optional<ClienteAnagrafica>> AnagraficaClientiScreen::scegliCliente(QWidget* context)
{
    auto* screen = new AnagraficaClientiScreen(true);
    // The coroutine awaits its own copy of the result, not the screen's member: the screen may be
    // destroyed before the await resumes, and its destructor is itself one of the places that
    // deliver the result.
    const AttesaEsito<ClienteAnagrafica> esito = screen->m_esito;
    BvNavigator::push(context, screen);
    co_return co_await esito;
}

void AnagraficaClientiScreen::componiElenco()
{
    campoRicerca()->setObjectName(QStringLiteral("ricercaClienti"));
    connect(campoRicerca(), &QLineEdit::textChanged, this, [this] {
        // Before the first list has arrived there is nothing to select, and a search without
        // matches leaves the detail alone.
        if (caricato() && m_modello->rowCount() > 0)
            selezionaPrimoSeServe();
    });
    if (!scegli()) {
        m_registro = BvButtons::outlined(QStringLiteral("Aggiungi da P.IVA o nome"));
        m_registro->setObjectName(QStringLiteral("aggiungiDaRegistro"));
        m_registro->setIcon(BvIcon("travel_explore").toQIcon(18, BvColors::pink));
        m_registro->setIconSize(QSize(18, 18));
        connect(m_registro, &QPushButton::clicked, this, [this] { daRegistro(); });
        pagina()->aggiungi(m_registro, 10);
    }
    lista()->setObjectName(QStringLiteral("listaClienti"));
    setVuoto([this](bool cerca) { return creaVuoto(cerca); });
    connect(pagina(), &BvPaginaLista::azione, this, &AnagraficaClientiScreen::azione);
    // The page's signals carry the client's id, not its row, so each handler looks the row up when
    // it runs. In picking mode this delivery is what resumes scegliCliente().
    connect(this, &BvPaginaScelta::scelto, this,
            [this](const QString& id) { m_esito.consegna(m_modello->cliente(m_modello->rigaDi(id))); });
    connect(this, &BvPaginaScelta::aperto, this,
            [this](const QString& id) { modifica(m_modello->cliente(m_modello->rigaDi(id))); });
    connect(pagina(), &BvPaginaLista::selezionato, this,
            [this](const QString& id) { seleziona(m_modello->cliente(m_modello->rigaDi(id))); });
    // Wide again: the first client shows in the detail if none was chosen.
    connect(pagina(), &BvPaginaLista::pannelliCambiati, this, [this](bool due) {
        if (due && caricato())
            selezionaPrimoSeServe();
    });
}

void AnagraficaClientiScreen::ascolta()
{
    // Assigning replaces the previous stream, so a second call, as after an import, starts a fresh
    // load instead of adding a second listener.
    m_stream = ClientiService::instance().watchClienti();
    m_stream->onValue(this, [this](const QList<ClienteAnagrafica>& clienti) {
        m_modello->setClienti(clienti);
        if (m_selezionato) {
            // The detail follows the stored version of the selected client, and goes with it.
            const ClienteAnagrafica prima = *m_selezionato;
            // Emptied before the search, so it stays empty if the id is no longer in the list.
            m_selezionato.reset();
            for (const ClienteAnagrafica& c : clienti)
                if (c.id == prima.id)
                    m_selezionato = c;
            // Three outcomes: a client that is gone closes the detail, a changed one rebuilds it,
            // and an identical one leaves it alone, so that changes to other clients don't reset
            // what the user is looking at.
            if (!m_selezionato)
                pagina()->chiudiDettaglio();
            else if (!(*m_selezionato == prima))
                mostraDettaglio();
            // The model was just refilled, so it is told again which client is selected; an empty
            // id clears the mark.
            m_modello->setSelezionato(m_selezionato ? prima.id : QString());
        }
        mostraStato();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // An unreadable registry shows as an empty one: the page has no error state of its own.
        qWarning().noquote() << "[anagrafica] elenco clienti non caricato:" << errorText(e);
        m_modello->setClienti({});
        mostraStato();
    });
}

void AnagraficaClientiScreen::mostraStato()
{
    mostraCaricato();
    if (m_modello->rowCount() > 0)
        selezionaPrimoSeServe();
}

QWidget* AnagraficaClientiScreen::creaVuoto(bool cerca)
{
    // setImportando() uses this pointer to reach the button of the empty view. It is cleared first
    // because not every view built below has that button, and the old one must not be kept.
    m_importaVuoto = nullptr;
    QWidget* azioni = nullptr;
    // What the view offers depends on both flags. Browsing an empty registry gives the lookup and
    // the import, and browsing without a match gives the lookup only. Picking from an empty
    // registry gives the import only, and picking without a match gives nothing, so `azioni` stays
    // null.
    if (!scegli() || !cerca) {
        azioni = new QWidget;
        auto* col = new QVBoxLayout(azioni);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        if (!scegli()) {
            auto* registro = BvButtons::filled(QStringLiteral("Cerca nel registro imprese"));
            registro->setObjectName(QStringLiteral("vuotoRegistro"));
            connect(registro, &QPushButton::clicked, this, [this] { daRegistro(); });
            col->addWidget(registro, 0, Qt::AlignHCenter);
        }
        if (!cerca) {
            m_importaVuoto = new BvBottoneTenue("download", QStringLiteral("Importa da Fatture in Cloud"),
                                                [this] { importaDaFic(); });
            m_importaVuoto->setObjectName(QStringLiteral("vuotoImporta"));
            // The view may be built while an import is running, after setImportando(true) has
            // already passed, so the button takes its state from the flag.
            m_importaVuoto->setEnabled(!m_importando);
            col->addWidget(m_importaVuoto, 0, Qt::AlignHCenter);
        }
    }
    QWidget* vuoto = cerca ? new BvVuoto("search_off", QStringLiteral("Nessun cliente trovato"),
                                         QStringLiteral("Prova con una parte del nome, con la P.IVA o col comune."),
                                         azioni)
                           : new BvVuoto("people", QStringLiteral("Nessun cliente in anagrafica"),
                                         QStringLiteral("Cercali per P.IVA nel registro imprese — nome, indirizzo e "
                                                        "codice SDI si compilano da soli — oppure importali da "
                                                        "Fatture in Cloud."),
                                         azioni);
    vuoto->setObjectName(QStringLiteral("vuotoClienti"));
    return vuoto;
}

void AnagraficaClientiScreen::azione(const QString& id, int zona)
{
    const ClienteAnagrafica c = m_modello->cliente(m_modello->rigaDi(id));
    // Only these two zones act here; other values are ignored. Opening a client for editing
    // arrives through the `aperto` signal instead.
    if (ClienteDelegate::Zona(zona) == ClienteDelegate::Zona::CreaFattura)
        creaFattura(c);
    else if (ClienteDelegate::Zona(zona) == ClienteDelegate::Zona::Elimina)
        elimina(c);
}

void AnagraficaClientiScreen::seleziona(const ClienteAnagrafica& c)
{
    // Compares the whole record, not just the id: choosing the same client again keeps the detail,
    // while the same client with changed data rebuilds it.
    const bool stesso = m_selezionato && *m_selezionato == c;
    m_selezionato = c;
    m_modello->setSelezionato(c.id);
    if (!stesso)
        mostraDettaglio();
}

void AnagraficaClientiScreen::mostraDettaglio()
{
    // m_selezionato must be set by the caller. The edit action reads it when it is pressed, not
    // when the detail is built, and does nothing if the selection has been cleared in between.
    auto* estratto = new EstrattoClienteScreen(*m_selezionato, true, [this] {
        if (m_selezionato)
            modifica(*m_selezionato);
    });
    pagina()->mostraDettaglio(m_selezionato->id, estratto);
}

void AnagraficaClientiScreen::selezionaPrimoSeServe()
{
    // There is no detail to fill while picking a client, and an existing selection is never
    // replaced by the first row.
    if (scegli() || m_selezionato)
        return;
    // Right after the list is drawn, and only if nothing was chosen meanwhile.
    QTimer::singleShot(0, this, [this] {
        // Everything is tested when the timer fires, because the selection, the window width and
        // the list may all have changed since the call. The row count also protects the access to
        // row 0. In a narrow window nothing is selected, and the pannelliCambiati handler tries
        // again when the second pane appears.
        if (!m_selezionato && pagina()->duePannelli() && !vuoto() && m_modello->rowCount() > 0)
            seleziona(m_modello->cliente(0));
    });
}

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
    // The form doesn't close anything itself: its two signals become the sheet's results, 1 for
    // saved and 0 for given up, which the await below receives.
    connect(form, &FormCliente::salvato, sheet, [sheet] { sheet->done(1); });
    connect(form, &FormCliente::annullato, sheet, [sheet] { sheet->done(0); });
    sheet->setDefaultButton(form->bottoneSalva());
    // Opened ahead of exec(), so that the focus goes to a form already on screen; exec() then
    // waits for the result.
    sheet->open();
    form->setFocus();
    const int esito = co_await sheet->exec();
    if (!self)
        co_return;
    // Only the message is given here: the saved client reaches the list and the detail through the
    // stream that ascolta() watches.
    if (esito == 1)
        BvSnack::show(this, QStringLiteral("Cliente salvato ✓"));
}

// The client is taken by value because the coroutine still needs it after the await, when the
// caller's object may be gone.
QCoro::Task<> AnagraficaClientiScreen::elimina(ClienteAnagrafica cliente)
{
    QPointer<AnagraficaClientiScreen> self(this);
    const QString id = cliente.id;
    const QString domanda = QStringLiteral("Eliminare il cliente?");
    // The captures of a coroutine lambda live in the lambda object, not in the coroutine it
    // starts. Keeping it in a named variable of this coroutine keeps `id` alive until the deletion
    // has finished.
    const std::function<QCoro::Task<>()> cancella = [id]() -> QCoro::Task<> {
        co_await ClientiService::instance().eliminaCliente(id);
    };
    const bool eliminato = co_await AzioniElenco::elimina(this, domanda, cliente.denominazione, cancella, "anagrafica");
    if (!eliminato || !self)
        co_return;
    // The detail goes at once, before the list reloads.
    if (m_selezionato && m_selezionato->id == cliente.id) {
        // Cleared before the stream brings the shorter list, which then finds no selection and can
        // choose the first remaining client in a wide window.
        m_selezionato.reset();
        pagina()->chiudiDettaglio();
    }
    BvSnack::show(self, QStringLiteral("Cliente eliminato."));
}

void AnagraficaClientiScreen::creaFattura(const ClienteAnagrafica& cliente)
{
    FatturaNuovaScreen::apri(this, QStringLiteral("fattura"), PrefillFattura::perCliente(cliente));
}

QCoro::Task<> AnagraficaClientiScreen::daRegistro()
{
    QPointer<AnagraficaClientiScreen> self(this);
    const std::optional<CompanyResult> impresa = co_await CercaImpresaScreen::apri(this);
    if (!self || !impresa)
        co_return;
    // The company found is not written from here: it fills the edit form, where the user can
    // correct it and save or give up.
    co_await modifica(impresa->toClienteAnagrafica());
}

// Keeps the flag and both import controls in step. The second control exists only while the page
// shows the empty view that contains it.
void AnagraficaClientiScreen::setImportando(bool on)
{
    m_importando = on;
    m_importa->setOccupato(on);
    if (m_importaVuoto)
        m_importaVuoto->setEnabled(!on);
}

QCoro::Task<> AnagraficaClientiScreen::importaDaFic()
{
    // The bar action and the button of the empty view both lead here, so the flag stops a second
    // import whichever was pressed.
    if (m_importando)
        co_return;
    QPointer<AnagraficaClientiScreen> self(this);
    setImportando(true);
    const QString nessuno = QStringLiteral("Nessun cliente da importare.");
    const QString plurale = QStringLiteral("clienti");
    const QString messaggio = co_await AzioniElenco::importaDaFic(ClientiService::instance().importaDaFic(), nessuno,
                                                                  plurale, "anagrafica");
    if (!self)
        co_return;
    BvSnack::show(this, messaggio);
    setImportando(false);
    // The import wrote on the backend without a local change: load again.
    ascolta();
}

QCoro::Task<> AnagraficaClientiScreen::completaMancanti()
{
    if (m_completando)
        co_return;
    QPointer<AnagraficaClientiScreen> self(this);
    // Turns a live stream into a single answer: the first value or error is delivered to `primo`
    // and resumes the await. The handlers capture it by copy and have no context object, so they
    // don't depend on the page being alive.
    AttesaEsito<QList<ClienteAnagrafica>> primo;
    std::unique_ptr<LiveStream<QList<ClienteAnagrafica>>> stream = ClientiService::instance().watchClienti();
    stream->onValue(nullptr, [primo](const QList<ClienteAnagrafica>& l) { primo.consegna(l); });
    stream->onError(nullptr, [primo](std::exception_ptr) { primo.consegna(std::nullopt); });
    const std::optional<QList<ClienteAnagrafica>> registro = co_await primo;
    // Only the first list is needed. The stream is closed before the page is tested, so it ends on
    // both paths, and changes made while the dialogs are open don't alter the candidates.
    stream.reset();
    if (!self)
        co_return;
    const QList<ClienteAnagrafica> candidati = ClientiService::daCompletare(
        registro.value_or(QList<ClienteAnagrafica>()));
    if (candidati.isEmpty()) {
        BvSnack::show(this, QStringLiteral("Tutti i clienti con P.IVA hanno già la PEC."));
        co_return;
    }
    const qsizetype n = candidati.size();
    auto* chiedi = new BvDialog(this, QStringLiteral("Completare i dati mancanti?"),
                                QStringLiteral("Cerco PEC, indirizzo e codice SDI di ") + QString::number(n) + u' ' +
                                    (n == 1 ? QStringLiteral("cliente") : QStringLiteral("clienti")) +
                                    QStringLiteral(" nei registri pubblici, partendo dalla loro P.IVA, e riempio "
                                                   "solo i campi vuoti.\n\nOgni ricerca ha un piccolo costo e "
                                                   "l'operazione può richiedere qualche minuto."));
    chiedi->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* completa = chiedi->addAction(QStringLiteral("Completa"), 1);
    // Setting an invalid QVariant removes the dynamic property. A style sheet doesn't re-evaluate
    // property selectors by itself, so the button has to be unpolished and polished for the change
    // to show.
    completa->setProperty("bvStile", QVariant());
    completa->style()->unpolish(completa);
    completa->style()->polish(completa);
    const int scelta = co_await chiedi->exec();
    // Nothing has been looked up in the public registers so far: the searches, which have a cost,
    // start only after an explicit "Completa".
    if (scelta != 1 || !self)
        co_return;

    m_completando = true;
    m_completa->setOccupato(true);
    auto* progresso = new BvDialog(this, QString(),
                                   QStringLiteral("Completo ") + QString::number(n) +
                                       QStringLiteral(
                                           " clienti dai registri pubblici…\nPuò richiedere qualche minuto."));
    progresso->setObjectName(QStringLiteral("progressoCompleta"));
    // This dialog has no buttons and ignores Escape and clicks beside it, so it stays up until the
    // work below ends it with done(0).
    progresso->setBarrierDismissible(false);
    progresso->setEscapeCloses(false);
    auto* giro = new QWidget;
    auto* g = new QHBoxLayout(giro);
    g->addWidget(new BvSpinner(32, 3, BvColors::pink), 0, Qt::AlignCenter);
    progresso->setContent(giro);
    // The dialog could be destroyed during the long await, so it is reached through a guarded
    // pointer afterwards.
    QPointer<BvDialog> progressoVivo(progresso);
    // Opened without awaiting it, so that the coroutine goes on to the lookup while the dialog is
    // showing.
    progresso->open();

    const EsitoCompletamento esito = co_await ClientiService::instance().completaDaRegistro(candidati);
    if (!self)
        co_return;
    if (progressoVivo)
        progressoVivo->done(0);
    // After the test on the page, since the flag and the action both belong to it and must be
    // released before the summary, which waits for the user.
    m_completando = false;
    m_completa->setOccupato(false);
    // With 5 updated, 3 PEC addresses and 1 client not found, the text reads "Aggiornati 5
    // clienti.", "PEC trovate: 3." and "Non trovati nei registri: 1." on three lines. When none is
    // missing, the last one says that all were found.
    auto* fine = new BvDialog(this, QStringLiteral("Completamento finito"),
                              QStringLiteral("Aggiornati ") + QString::number(esito.aggiornati) +
                                  QStringLiteral(" clienti.\nPEC trovate: ") + QString::number(esito.pecTrovate) +
                                  QStringLiteral(".\n") +
                                  (esito.nonTrovati == 0 ? QStringLiteral("Tutti trovati nei registri.")
                                                         : QStringLiteral("Non trovati nei registri: ") +
                                                               QString::number(esito.nonTrovati) + u'.'));
    fine->addAction(QStringLiteral("OK"), 0);
    co_await fine->exec();
}
