/*
 * Shows one document and runs what can be done with it: sending, PDF, signature, editing,
 * conversion and deletion. costruisci builds the whole page from documento() and the busy flags,
 * and a change of either goes through it instead of touching single widgets. The actions are
 * coroutines, so the screen may be closed while they wait: they hold a QPointer to it wherever
 * they use it afterwards, and errors are shown over the window the action started from. The record
 * read again, m_copia, takes precedence over m_dato, the map handed in by the owner.
 */
#include "screens/documenti/documento_dettaglio_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/fatture/editor_fattura.h"
#include "core/fatture/vista_documento.h"
#include "screens/documenti/blocco_firma.h"
#include "screens/documenti/dialogo_livello_firma.h"
#include "screens/fatture/dialogo_invia_cliente.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "services/anagrafica/clienti_service.h"
#include "services/documenti/documenti_service.h"
#include "services/documenti/firma_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "widgets/attesa_esito.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_pagina_lista.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_togli.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_card.h"
#include "widgets/schermo_pieno.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr qreal kLarghezza = 720;
const QString kPdfNonGenerato = QStringLiteral("PDF non generato: ");

// A label and its value on one line.
QWidget* riga(const QString& etichetta, const QString& valore, bool bold = false)
{
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 4, 0, 4);
    auto* e = new BvLabel(etichetta, {14, bold ? 700 : 500, bold ? BvColors::white : BvColors::textDim()});
    auto* v = new BvLabel(valore, {14, bold ? 800 : 500, BvColors::white});
    // The name is made from the label, so the value beside "Totale" can be found as
    // "valoreTotale".
    v->setObjectName(QStringLiteral("valore") + etichetta);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setElided(true);
    r->addWidget(e);
    r->addWidget(v, 1);
    return w;
}

// Shows `parole` + the error's own message over `dove` (the window the action started from).
void segnala(QWidget* dove, const QString& parole, std::exception_ptr e)
{
    // The window may have been closed during the wait; the message is then dropped.
    if (!dove)
        return;
    QString testo = QStringLiteral("errore sconosciuto");
    // Rethrowing is how the type behind an exception_ptr is recovered. BrivanaError is caught
    // first so that its own message is used, and a type that fits neither handler keeps the
    // default words.
    try {
        std::rethrow_exception(e);
    } catch (const BrivanaError& b) {
        testo = b.message();
    } catch (const std::exception& x) {
        testo = QString::fromUtf8(x.what());
    } catch (...) {}
    BvSnack::show(dove, parole + testo);
}

} // namespace

DocumentoDettaglioScreen::DocumentoDettaglioScreen(ValueMap documento, bool inPannello,
                                                   std::function<void()> onEliminato, QWidget* parent)
    : GlassBackground(nullptr, parent)
    , m_dato(std::move(documento))
    , m_inPannello(inPannello)
    , m_onEliminato(std::move(onEliminato))
{
    setObjectName(QStringLiteral("documentoDettaglioScreen"));
    // In the list's pane it paints no background of its own: left opaque, the areas its
    // children leave bare would keep whatever was drawn there before.
    setAttribute(Qt::WA_OpaquePaintEvent, !m_inPannello);
    costruisci();
}

DocumentoDettaglioScreen::~DocumentoDettaglioScreen() = default;

// The reference leads to a member that setDocumento and ricarica replace, so it must not be kept
// across either of them.
const ValueMap& DocumentoDettaglioScreen::documento() const
{
    return m_copia ? *m_copia : m_dato;
}

// The owner's map wins over an earlier reread: m_copia is dropped and the document no longer
// counts as gone. The busy flags are left alone, so an action still running keeps its mark on the
// rebuilt page.
void DocumentoDettaglioScreen::setDocumento(ValueMap documento)
{
    m_dato = std::move(documento);
    m_copia.reset();
    m_sparito = false;
    costruisci();
}

// Finds nothing in the closed Duo view, where azioni() is not called and the list stays empty. A
// rebuild makes new buttons, so the result should be fetched again afterwards.
QPushButton* DocumentoDettaglioScreen::pulsante(const QString& testo) const
{
    for (QPushButton* b : m_pulsanti)
        if (b && b->text() == testo)
            return b;
    return nullptr;
}

// Takes the bare name: "Modifica" finds the button called "azioneModifica", and null means the
// document does not offer it.
QWidget* DocumentoDettaglioScreen::azione(const QString& nome) const
{
    return m_barra ? m_barra->findChild<QWidget*>(QStringLiteral("azione") + nome) : nullptr;
}

// Builds the page from scratch: title bar, card, signature block, actions and note. The order
// matters for m_duo, which has to be settled before choosing between the buttons in the column and
// the rail.
void DocumentoDettaglioScreen::costruisci()
{
    const VistaDocumento v(documento());
    m_pulsanti.clear();
    auto* barra = new BvBarraTitolo(v.intestazione());
    barra->setObjectName(QStringLiteral("barraTitolo"));
    // In the pane the document is not a page of its own, so there is nothing to go back to.
    if (m_inPannello && barra->indietro())
        barra->indietro()->hide();
    if (v.mostraModifica(m_sparito)) {
        auto* b = new BvIconButton("edit", 20, BvColors::white, QStringLiteral("Modifica"), [this] { modifica(); });
        b->setObjectName(QStringLiteral("azioneModifica"));
        barra->addAzione(b);
    }
    if (v.mostraElimina()) {
        auto* b = new BvIconButton("delete_outline", 20, BvColors::white, QStringLiteral("Elimina"),
                                   [this] { elimina(); });
        b->setObjectName(QStringLiteral("azioneElimina"));
        barra->addAzione(b);
    }
    m_barra = barra;

    auto* colonna = new QWidget;
    auto* col = new QVBoxLayout(colonna);
    // In the list's pane the floating "Nuovo" stands over this pane's foot.
    col->setContentsMargins(0, 0, 0, m_inPannello ? BvPaginaLista::kSpazioNuovo : 24);
    col->setSpacing(14);
    col->addWidget(scheda());
    // The earlier block belongs to the page being replaced; the pointer must not keep naming it
    // when the new page has no block.
    m_firma = nullptr;
    if (v.mostraBloccoFirma(m_sparito)) {
        // The block cannot change once built, so the flags go in here: this is how its rings
        // appear and disappear. Without a recorded state StatoFirma::da gives none and the block
        // offers the first request.
        m_firma = new BloccoFirma(
            StatoFirma::da(documento()), v.faiFirmare(), m_inviando, m_controllando, [this] { chiediFirma(); },
            [this] { aggiornaStatoFirma(false); });
        col->addWidget(m_firma);
    }
    // Remembers which layout this page was built for; showEvent and resizeEvent compare it with
    // the current one to tell whether a rebuild is due.
    m_duo = isDuoClosedView(this);
    if (!m_duo)
        col->addWidget(azioni());
    auto* nota = new BvLabel(v.nota(), {12.5, 400, BvColors::textMut(), 1.45});
    nota->setObjectName(QStringLiteral("notaDocumento"));
    nota->setWordWrap(true);
    col->addWidget(nota);
    auto* scorre = new BvColonnaScorrevole(colonna, kLarghezza);
    scorre->setMargini(QMargins(20, 8, 20, 0));

    if (child())
        child()->hide();
    setChild(bvPaginaConBarra(barra, new SchermoPieno(scorre)));

    // The rail is placed apart from the page set as child, so it has to be taken away by hand,
    // even when the new layout needs none; otherwise rails would pile up at each rebuild.
    bvTogli(m_rail);
    if (m_duo) {
        // Without a payload there is nothing to send, print or convert: the entries stay in the
        // rail but get an empty action, just as azioni() disables its buttons.
        const bool attive = v.payload().has_value();
        const auto firma = StatoFirma::da(documento());
        QList<DuoRailAction> rail;
        rail.append(DuoRailAction{"mail", VistaDocumento::testoInvio(firma && firma->inAttesa()),
                                  attive ? BvAction([this] { invia(); }) : BvAction(), true, std::nullopt});
        rail.append(DuoRailAction{"picture_as_pdf", QStringLiteral("Scarica / condividi PDF"),
                                  attive ? BvAction([this] { scaricaPdf(); }) : BvAction(), false, std::nullopt});
        if (v.mostraTrasforma(m_sparito))
            rail.append(DuoRailAction{"receipt", QStringLiteral("Trasforma in fattura elettronica"),
                                      attive && !m_convertendo ? BvAction([this] { convertiInFattura(); }) : BvAction(),
                                      false, std::nullopt});
        m_rail = new DuoActionRail(rail);
        DuoRailFabLocation::place(this, m_rail);
        m_rail->show();
    }
    // Sent last, so whoever listens finds the new widgets already in place. It follows each
    // rebuild, including those that only show or clear a busy flag.
    Q_EMIT aggiornato();
}

QWidget* DocumentoDettaglioScreen::scheda() const
{
    const VistaDocumento v(documento());
    auto* dentro = new QWidget;
    auto* col = new QVBoxLayout(dentro);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto* testa = new QHBoxLayout;
    testa->setSpacing(10);
    auto* titolo = new BvLabel(v.intestazione(), {22, 800});
    titolo->setObjectName(QStringLiteral("titoloDocumento"));
    titolo->setElided(true);
    testa->addWidget(titolo, 1);
    if (v.convertito()) {
        auto* badge = new BvLabel(v.badgeConvertito(), {12, 700, BvColors::green});
        badge->setObjectName(QStringLiteral("badgeConvertito"));
        badge->setContentsMargins(10, 4, 10, 4);
        badge->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;")
                                 .arg(bvAlpha(BvColors::green, 0.14).name(QColor::HexArgb),
                                      bvAlpha(BvColors::green, 0.5).name(QColor::HexArgb)));
        testa->addWidget(badge, 0, Qt::AlignVCenter);
    }
    col->addLayout(testa);
    auto* data = new BvLabel(v.rigaData(), {13.5, 500, BvColors::textMut()});
    data->setObjectName(QStringLiteral("dataDocumento"));
    col->addWidget(data);
    col->addSpacing(10);
    auto* linea = new QFrame;
    linea->setFixedHeight(1);
    linea->setStyleSheet(QStringLiteral("background: %1;").arg(BvColors::glassBorder().name(QColor::HexArgb)));
    col->addWidget(linea);
    col->addSpacing(6);
    col->addWidget(riga(QStringLiteral("Cliente"), v.clienteNome()));
    col->addWidget(riga(QStringLiteral("Totale"), euro2(v.totale()), true));
    return new GlassCard(dentro, QMargins(20, 18, 20, 14));
}

// The same actions as the rail, as a column of buttons for the ordinary layout. They are disabled,
// not left out, when the document has no payload.
QWidget* DocumentoDettaglioScreen::azioni()
{
    const VistaDocumento v(documento());
    const bool attive = v.payload().has_value();
    const auto firma = StatoFirma::da(documento());
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(10);
    auto aggiungi = [&](QPushButton* b, const char* icona, const QColor& colore, auto azione) {
        b->setIcon(BvIcon(icona).toQIcon(20, colore));
        b->setIconSize(QSize(20, 20));
        b->setMinimumHeight(50);
        b->setEnabled(attive);
        connect(b, &QPushButton::clicked, this, azione);
        col->addWidget(b);
        m_pulsanti.append(b);
    };
    auto* invio = BvButtons::filled(VistaDocumento::testoInvio(firma && firma->inAttesa()));
    invio->setObjectName(QStringLiteral("inviaCliente"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // Task object. Nobody catches what it throws, so an action has to handle its own errors.
    aggiungi(invio, "mail", BvColors::white, [this] { invia(); });
    auto* pdf = BvButtons::outlined(QStringLiteral("Scarica / condividi PDF"));
    pdf->setObjectName(QStringLiteral("scaricaPdf"));
    aggiungi(pdf, "picture_as_pdf", BvColors::pink, [this] { scaricaPdf(); });
    if (v.mostraTrasforma(m_sparito)) {
        auto* trasforma = BvButtons::raised(QStringLiteral("Trasforma in fattura elettronica"));
        trasforma->setObjectName(QStringLiteral("trasforma"));
        aggiungi(trasforma, "receipt", BvColors::white, [this] { convertiInFattura(); });
        // One editor at a time for one document.
        trasforma->setEnabled(attive && !m_convertendo);
    }
    return w;
}

void DocumentoDettaglioScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    // While hidden, resizeEvent does not rebuild; a change of layout that happened in the meantime
    // is caught up here.
    if (isDuoClosedView(this) != m_duo)
        costruisci();
    if (!m_primaVolta)
        return;
    // Cleared before the check starts, so hiding and showing the screen again does not ask the
    // service a second time.
    m_primaVolta = false;
    // A signature made since the last visit shows without asking.
    const auto firma = StatoFirma::da(documento());
    // Only a signature still pending can have changed; the check is silent because the user did
    // not ask for it.
    if (firma && firma->inAttesa())
        aggiornaStatoFirma(true);
}

void DocumentoDettaglioScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    // Ordinary resizing is left to the layouts. Only passing into or out of the closed Duo view
    // rebuilds the page.
    if (isVisible() && isDuoClosedView(this) != m_duo)
        costruisci();
}

void DocumentoDettaglioScreen::paintEvent(QPaintEvent* event)
{
    // In the list's pane the list's background shows through: no seam between the two.
    if (!m_inPannello)
        GlassBackground::paintEvent(event);
}

// Like the two setters after it, shows its flag by rebuilding the page, so button pointers fetched
// before the call no longer name the buttons on screen.
void DocumentoDettaglioScreen::impostaInvio(bool attivo)
{
    m_inviando = attivo;
    costruisci();
}

void DocumentoDettaglioScreen::impostaControllo(bool attivo)
{
    m_controllando = attivo;
    costruisci();
}

void DocumentoDettaglioScreen::impostaConversione(bool attivo)
{
    m_convertendo = attivo;
    costruisci();
}

// Reads the record again by its id. When found it becomes m_copia; when missing, m_sparito is set
// and the last known data stays on screen with fewer actions offered. An error from the service
// passes through to the caller before anything is changed, so callers need their own try.
QCoro::Task<> DocumentoDettaglioScreen::ricarica()
{
    QPointer<DocumentoDettaglioScreen> self(this);
    const QString id = VistaDocumento(documento()).id();
    if (id.isEmpty())
        co_return;
    const std::optional<ValueMap> letto = co_await DocumentiService::instance().leggiDocumento(id);
    if (!self)
        co_return;
    if (letto)
        m_copia = *letto;
    else
        m_sparito = true;
    costruisci();
    // Tested once more because costruisci emits aggiornato, and a receiver could have deleted the
    // screen. The list uses riletto to refresh its own card.
    if (self && letto)
        Q_EMIT riletto(*letto);
}

QCoro::Task<> DocumentoDettaglioScreen::invia()
{
    const VistaDocumento v(documento());
    // The copy lives in the coroutine's frame, so it stays valid through the wait even if the
    // record is replaced meanwhile.
    const std::optional<ValueMap> payload = v.payload();
    if (!payload)
        co_return;
    const auto firma = StatoFirma::da(documento());
    // The signing link travels with the mail only while a signature is pending; with no request,
    // or one already closed, the mail goes without it.
    const QString link = firma && firma->inAttesa() ? firma->link() : QString();
    co_await inviaEmailCortesia(this, *payload, v.titoloPdf(), v.nonTrasmessa(), link, QString(), false);
}

QCoro::Task<> DocumentoDettaglioScreen::scaricaPdf()
{
    const VistaDocumento v(documento());
    const std::optional<ValueMap> payload = v.payload();
    if (!payload)
        co_return;
    // Taken before the wait: if this page is closed while the PDF is being made but its window
    // stays, an error can still be shown there. Nothing after the wait touches the page itself, so
    // no QPointer to it is needed.
    QPointer<QWidget> finestra(window());
    try {
        co_await FatturaPdfService::instance().generaEcondividi(*payload, v.titoloPdf(), v.nonTrasmessa(), QString(),
                                                                false);
    } catch (...) {
        qWarning().noquote() << "[documenti] PDF non generato:" << errorText(std::current_exception());
        segnala(finestra, kPdfNonGenerato, std::current_exception());
    }
}

// Rereads the document, opens the invoice editor on it, waits for the editor to close and rereads,
// so that the page shows whether the conversion took place. m_convertendo is raised for the whole
// of this time.
QCoro::Task<> DocumentoDettaglioScreen::convertiInFattura()
{
    if (m_convertendo || !VistaDocumento(documento()).payload())
        co_return;
    QPointer<DocumentoDettaglioScreen> self(this);
    QPointer<QWidget> finestra(window());
    // Raised before the first wait, so a second click during the reread stops at the test above.
    impostaConversione(true);
    try {
        // The map shown may be old: a document already converted (or gone) never opens a second editor.
        co_await ricarica();
        if (!self)
            co_return;
        const VistaDocumento v(documento());
        // The reread may reveal that the document was converted elsewhere or is gone. The flag is
        // lowered here because this return skips the end of the method.
        if (!v.mostraTrasforma(m_sparito)) {
            impostaConversione(false);
            co_return;
        }
        FatturaNuovaScreen* editor = FatturaNuovaScreen::apri(this, QStringLiteral("fattura"),
                                                              PrefillFattura::conversione(documento()));
        // The wait ends when the editor is destroyed, whichever way it was closed. The connection
        // hangs on qApp and not on this screen: were the screen deleted first, a connection tied
        // to it would vanish and the coroutine would never resume.
        AttesaEsito<bool> chiuso;
        connect(editor, &QObject::destroyed, qApp, [chiuso] { chiuso.consegna(true); });
        co_await chiuso;
        if (!self)
            co_return;
        co_await ricarica();
    } catch (...) {
        qWarning().noquote() << "[documenti] rilettura dopo la conversione non riuscita:"
                             << errorText(std::current_exception());
        segnala(finestra, kPdfNonGenerato, std::current_exception());
    }
    // Reached after success and after an error alike, so the button does not stay disabled.
    if (self)
        impostaConversione(false);
}

// Opens the editor on the same document, waits for it to close and reads the record again. Unlike
// the conversion it raises no busy flag and starts from the map on screen, without a reread
// beforehand.
QCoro::Task<> DocumentoDettaglioScreen::modifica()
{
    const VistaDocumento v(documento());
    if (!v.mostraModifica(m_sparito))
        co_return;
    QPointer<DocumentoDettaglioScreen> self(this);
    QPointer<QWidget> finestra(window());
    PrefillFattura prefill = PrefillFattura::modificaDocumento(documento());
    // Date and number are taken from the record itself, so the edited document starts from those
    // it already has.
    prefill.data = v.data();
    prefill.numero = v.numero();
    FatturaNuovaScreen* editor = FatturaNuovaScreen::apri(this, v.tipo(), prefill);
    AttesaEsito<bool> chiuso;
    connect(editor, &QObject::destroyed, qApp, [chiuso] { chiuso.consegna(true); });
    co_await chiuso;
    if (!self)
        co_return;
    try {
        co_await ricarica();
    } catch (...) {
        qWarning().noquote() << "[documenti] rilettura dopo la modifica non riuscita:"
                             << errorText(std::current_exception());
        segnala(finestra, kPdfNonGenerato, std::current_exception());
    }
}

// Asks for confirmation, deletes by id, then leaves the document. A record without an id cannot be
// named to the service, so nothing is asked.
QCoro::Task<> DocumentoDettaglioScreen::elimina()
{
    const VistaDocumento v(documento());
    const QString id = v.id();
    if (id.isEmpty())
        co_return;
    QPointer<DocumentoDettaglioScreen> self(this);
    QPointer<QWidget> finestra(window());
    const QString domanda = v.domandaElimina();
    const QString testo = QStringLiteral("Il documento sparisce dall'archivio e non si recupera. Il numero non viene "
                                         "riusato: il prossimo continuerà da dove eravamo.");
    const bool conferma = co_await BvDialog::confermaElimina(this, domanda, testo);
    // The screen can go while the question is open; nothing is deleted then, even if the answer
    // was yes.
    if (!conferma || !self)
        co_return;
    try {
        co_await DocumentiService::instance().eliminaDocumento(id);
    } catch (...) {
        qWarning().noquote() << "[documenti] eliminazione non riuscita:" << errorText(std::current_exception());
        segnala(finestra, QStringLiteral("Eliminazione non riuscita: "), std::current_exception());
        // After a failure the document still stands, so the page stays open and the owner is not
        // told.
        co_return;
    }
    if (!self)
        co_return;
    // In the pane the list decides what to show next; a page of its own pops itself. Either call
    // may destroy this screen, so nothing that uses it may follow.
    if (m_onEliminato)
        m_onEliminato();
    else
        BvNavigator::pop(this);
}

// Looks up the customer's contacts, asks for the signature level, sends the request and rereads
// the record. Each of these steps waits, so the screen and the flag are checked again before going
// on.
QCoro::Task<> DocumentoDettaglioScreen::chiediFirma()
{
    const VistaDocumento v(documento());
    const std::optional<ValueMap> payload = v.payload();
    if (!payload || m_inviando)
        co_return;
    QPointer<DocumentoDettaglioScreen> self(this);
    QPointer<QWidget> finestra(window());
    const ValueMap cessionario = payload->value(u"cessionario").toMap();
    // Gives the text of a plain value and nothing for null, a map or a list; a tax code stored as
    // a number is turned into text.
    auto testoOpz = [&cessionario](QStringView chiave) -> std::optional<QString> {
        const Value x = cessionario.value(chiave);
        if (x.isNull() || x.isMap() || x.isList())
            return std::nullopt;
        return x.textForm();
    };
    const std::optional<QString> piva = testoOpz(u"piva");
    const std::optional<QString> cf = testoOpz(u"codiceFiscale");
    std::optional<QString> email;
    std::optional<QString> cellulare;
    // One try for both lookups: if the e-mail is found and the phone lookup throws, the e-mail is
    // kept. If the first one throws, the phone is not looked up and both stay empty, which leads
    // to the message below.
    try {
        email = co_await ClientiService::instance().emailCliente(cf, piva);
        cellulare = co_await ClientiService::instance().telefonoCliente(cf, piva);
    } catch (...) {
        // A lookup that failed gives what it found so far.
        qWarning().noquote() << "[documenti] contatti del cliente non letti:" << errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // A contact made only of spaces counts as missing. One of the two is enough to go on.
    const bool senzaEmail = !email || email->trimmed().isEmpty();
    const bool senzaCell = !cellulare || cellulare->trimmed().isEmpty();
    if (senzaEmail && senzaCell) {
        BvSnack::show(this, QStringLiteral("Per far firmare serve l'email o il cellulare del cliente: mettili in "
                                           "anagrafica."));
        co_return;
    }
    const std::optional<LivelloFirma> livello = co_await chiediLivelloFirma(this);
    // m_inviando is tested a second time because another request may have started while the dialog
    // was open.
    if (!livello || !self || m_inviando)
        co_return;
    impostaInvio(true);
    try {
        co_await FirmaService::instance().chiediFirma(v.id(), v.titoloPdf(), *payload, *livello, v.clienteNome(), email,
                                                      cellulare);
        // The reread brings the newly recorded state into the block, so the confirmation appears
        // over a page that already shows it.
        if (self)
            co_await ricarica();
        if (self)
            BvSnack::show(this, QStringLiteral("Richiesta di firma inviata al cliente."));
    } catch (const FirmaException& e) {
        // A FirmaException carries a message fit for the user, so it is shown as it is, without a
        // prefix.
        if (finestra)
            BvSnack::show(finestra, e.message());
    } catch (...) {
        qWarning().noquote() << "[documenti] richiesta di firma non riuscita:" << errorText(std::current_exception());
        segnala(finestra, kPdfNonGenerato, std::current_exception());
    }
    if (self)
        impostaInvio(false);
}

// Asks the service whether the signature has moved on. With `zitto` the check leaves no trace
// unless something changed: no ring, no "not yet signed" and no error message. Without it the user
// pressed the button and gets an answer in each case.
QCoro::Task<> DocumentoDettaglioScreen::aggiornaStatoFirma(bool zitto)
{
    const QString id = VistaDocumento(documento()).id();
    // The flag holds back only a second check made by hand; a silent one neither looks at it nor
    // raises it.
    if (id.isEmpty() || (!zitto && m_controllando))
        co_return;
    QPointer<DocumentoDettaglioScreen> self(this);
    QPointer<QWidget> finestra(window());
    if (!zitto)
        impostaControllo(true);
    try {
        const bool cambiato = co_await FirmaService::instance().aggiornaStato(id);
        // A change needs no message, since the reread rebuilds the block with the new state and
        // tells the list through riletto.
        if (self && cambiato)
            co_await ricarica();
        else if (self && !zitto)
            BvSnack::show(this, QStringLiteral("Il cliente non ha ancora firmato."));
    } catch (const FirmaException& e) {
        if (!zitto && finestra)
            BvSnack::show(finestra, e.message());
    } catch (...) {
        qWarning().noquote() << "[documenti] controllo della firma non riuscito:"
                             << errorText(std::current_exception());
        if (!zitto)
            segnala(finestra, QStringLiteral("Controllo non riuscito: "), std::current_exception());
    }
    // Only a check made by hand raised the flag, so only that one lowers it; a silent check ending
    // here must not clear the ring of another still running.
    if (!zitto && self)
        impostaControllo(false);
}
