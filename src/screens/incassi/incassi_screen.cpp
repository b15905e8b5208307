/*
 * Shows the year's collections and invoices as a menu of categories and the content of the one
 * chosen. Streams fill m_incassi, m_fatture and, for one type of taxpayer, m_emesseForfettario;
 * each delivery calls ricostruisci, which throws the widgets away and builds them anew from these
 * lists and m_filtro. Taps change the filter through setFiltro or open a sheet or dialog. Writes
 * go to the services and leave the lists alone, so the page changes when a stream delivers again.
 * On a wide window menu and content stand side by side, otherwise they take turns.
 */
#include "screens/incassi/incassi_screen.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/errors.h"
#include "core/euro_format.h"
#include "core/riepilogo_incassi.h"
#include "config/impostazioni_integrazioni.h"
#include "screens/incassi/fattura_registro_delegate.h"
#include "screens/incassi/fic_sync_bar.h"
#include "screens/incassi/fonte_fatture_sheet.h"
#include "screens/incassi/spesa_sheet.h"
#include "screens/incassi/incassi_model.h"
#include "screens/incassi/incasso_delegate.h"
#include "screens/incassi/incasso_sheet.h"
#include "screens/incassi/ondara_sync_card.h"
#include "screens/incassi/registro_fatture_model.h"
#include "services/accesso/auth_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/scadenzario/scadenzario_service.h"
#include "utils/foldable.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_label.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_shadow.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"
#include "widgets/bv_voce.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Ties a filter to the source of its collections and to the texts, colour and icon of its card and
// its empty view.
struct Categoria
{
    IncassiScreen::Filtro filtro;
    FonteIncasso fonte;
    QString titolo;
    QColor colore;
    QString vuoto;
    const char* icona;
};

// The order here is the order of the cards in the menu. A new payment source needs an entry here
// to get a card and a filtered view.
const QList<Categoria>& categorie()
{
    static const QList<Categoria> c = {
        {IncassiScreen::Filtro::corrispettivi, FonteIncasso::corrispettivoVending,
         QStringLiteral("Corrispettivi Vending"), BvColors::pink,
         QStringLiteral("Nessun corrispettivo importato.\nArrivano in automatico dai distributori, se hai attivato "
                        "la sincronizzazione."),
         "local_drink"},
        {IncassiScreen::Filtro::contanti, FonteIncasso::contanti, QStringLiteral("Contanti"), BvColors::green,
         QStringLiteral("Nessun incasso in contanti."), "payments"},
        {IncassiScreen::Filtro::pos, FonteIncasso::pos, QStringLiteral("POS"), BvColors::green,
         QStringLiteral("Nessun incasso da POS."), "credit_card"},
        {IncassiScreen::Filtro::bonifico, FonteIncasso::bonifico, QStringLiteral("Bonifico"), BvColors::indigo,
         QStringLiteral("Nessun incasso da bonifico."), "account_balance"},
        {IncassiScreen::Filtro::online, FonteIncasso::online, QStringLiteral("Pagamenti online"), BvColors::indigo,
         QStringLiteral("Nessun incasso da pagamenti online."), "shopping_cart"},
    };
    return c;
}

// The pointer leads into the static list and stays valid. Filters that are not a payment source,
// such as tutti, elenco or fatture, give null.
const Categoria* categoria(IncassiScreen::Filtro f)
{
    for (const Categoria& c : categorie())
        if (c.filtro == f)
            return &c;
    return nullptr;
}

QWidget* etichettaIcona(const char* icona, const QColor& colore, int size = 18)
{
    auto* l = new QLabel;
    l->setPixmap(BvIcon(icona).pixmap(size, colore));
    return l;
}

QWidget* rigaRiepilogo(const QString& etichetta, double valore, const QColor& colore = BvColors::white)
{
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 8, 0, 8);
    r->addWidget(new BvLabel(etichetta, {14, 500, BvColors::textDim()}), 1);
    auto* v = new BvLabel(euro2(valore), {14.5, 700, colore});
    v->setObjectName(QStringLiteral("valore"));
    r->addWidget(v);
    w->setObjectName(QStringLiteral("riga:") + etichetta);
    return w;
}

} // namespace

IncassiScreen::IncassiScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("incassiScreen"));
    auto* corpo = new QWidget;
    m_corpo = new QVBoxLayout(corpo);
    m_corpo->setContentsMargins(0, 0, 0, 0);
    setChild(corpo);

    // The button is a child of the screen and not part of m_corpo, so a rebuild does not delete
    // it. posizionaNuovo places it by hand.
    m_nuovo = BvButtons::filled(QStringLiteral("Incasso"), this);
    m_nuovo->setObjectName(QStringLiteral("nuovoIncasso"));
    m_nuovo->setIcon(BvIcon("add").toQIcon(20, BvColors::white));
    m_nuovo->setIconSize(QSize(20, 20));
    m_nuovo->setMinimumHeight(52);
    BvShadow::cast(m_nuovo, 22, {{bvAlpha(BvColors::pink, 0.45), {0, 8}, 20, -2}});
    connect(m_nuovo, &QPushButton::clicked, this, [this] { apriFoglio(std::nullopt); });

    // The first build runs on empty lists, so the page has content before the first stream
    // answers.
    ricostruisci();
    ascolta();
}

// Runs at the start and after every change of filter; assigning a new stream to a member lets go
// of the former one. The lists are not cleared, so the page keeps its entries until new values
// arrive.
void IncassiScreen::ascolta()
{
    const int anno = Platform::clock().now().toLocalTime().date().year();
    m_streamIncassi = IncassiService::instance().watchAnno(anno);
    m_streamIncassi->onValue(this, [this](const ElencoAnno<Incasso>& e) {
        m_incassiCaricati = true;
        m_incassi = e.voci;
        ricostruisci();
    });
    m_streamIncassi->onError(this, [this](std::exception_ptr e) {
        // An unreadable list counts as empty: this page shows no error.
        qWarning().noquote() << "[incassi] elenco incassi non caricato:" << errorText(e);
        m_incassiCaricati = true;
        m_incassi.clear();
        ricostruisci();
    });
    m_streamFatture = FattureService::instance().watchAnno(anno);
    m_streamFatture->onValue(this, [this](const ElencoAnno<FatturaDoc>& e) {
        m_fattureCaricate = true;
        m_fatture = e.voci;
        ricostruisci();
    });
    m_streamFatture->onError(this, [this](std::exception_ptr e) {
        qWarning().noquote() << "[incassi] registro fatture non caricato:" << errorText(e);
        // A failure counts as loaded too, with no invoices, so that nothing waits for a list that
        // will not come.
        m_fattureCaricate = true;
        m_fatture.clear();
        ricostruisci();
    });
    m_streamProfilo = ProfiloService::instance().watch();
    m_streamProfilo->onValue(this, [this, anno](const std::optional<ProfiloFiscale>& p) {
        // Only a forfettario profile needs the separate list of issued invoices. For another or a
        // missing profile the stream and its list are dropped, with a rebuild only if there was a
        // list on show.
        if (!p || p->tipo != TipoSoggetto::forfettario) {
            m_streamEmesse.reset();
            if (m_emesseForfettario) {
                m_emesseForfettario.reset();
                ricostruisci();
            }
            return;
        }
        // The profile can deliver many times; a stream already open is kept.
        if (m_streamEmesse)
            return;
        m_streamEmesse = ScadenzarioService::instance().watchEmesseAnno(anno);
        m_streamEmesse->onValue(this, [this](const ElencoAnno<ScadenzaFattura>& e) {
            m_emesseForfettario = e.voci;
            ricostruisci();
        });
        m_streamEmesse->onError(this, [this](std::exception_ptr e) {
            qWarning().noquote() << "[incassi] fatture emesse non caricate:" << errorText(e);
            // An empty list and no list differ: with the empty one riepilogoTesta still computes
            // the sent invoices from it, while without one it keeps the figure from the register.
            m_emesseForfettario = QList<ScadenzaFattura>();
            ricostruisci();
        });
    });
}

// Rebuilds at once from the lists in memory, so the tap shows its effect without waiting for the
// streams. It deletes the widgets on show, so a tap handler of one of them must defer the call.
void IncassiScreen::setFiltro(Filtro f)
{
    m_filtro = f;
    // Choosing a card reads the lists again.
    ricostruisci();
    ascolta();
}

// With one pane the content is in the left column, the only one there is.
QWidget* IncassiScreen::contenuto() const
{
    return m_due ? m_destra.data() : m_sinistra.data();
}

QListView* IncassiScreen::listaIncassi() const
{
    return m_lista.data();
}

QListView* IncassiScreen::listaFatture() const
{
    return m_listaFatture.data();
}

QWidget* IncassiScreen::menu() const
{
    return m_sinistra.data();
}

void IncassiScreen::ricostruisci()
{
    // Set before anything is built, because cardCategoria reads m_due to choose its look.
    m_due = isTwoPane(this);
    // takeAt hands over the layout item but not its widget, so the two are freed apart. The widget
    // is hidden at once, since deleteLater acts only when control is back in the event loop and
    // the old page would show along with the new one.
    while (QLayoutItem* it = m_corpo->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    auto colonna = [](QWidget* a, QWidget* b) {
        auto* c = new QWidget;
        auto* v = new QVBoxLayout(c);
        // The 96 px at the bottom let the last row scroll clear of the floating button, which
        // takes 52 px plus a 24 px margin: 96 - 76 leaves 20 px, before any window inset.
        v->setContentsMargins(0, 0, 0, 96);
        v->setSpacing(14);
        if (a)
            v->addWidget(a);
        if (b)
            v->addWidget(b);
        v->addStretch(1);
        return c;
    };
    auto* riga = new QWidget;
    auto* h = new QHBoxLayout(riga);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (m_due) {
        m_sinistra = new BvColonnaScorrevole(colonna(intestazione(), menuCategorie()), 560);
        m_sinistra->setObjectName(QStringLiteral("pannelloMenu"));
        QWidget* destra = nullptr;
        // With two panes the menu is already on the left, so the right side shows a hint until a
        // category is chosen.
        if (m_filtro == Filtro::tutti) {
            auto* hint = new BvLabel(QStringLiteral("Scegli una categoria a sinistra per vedere qui i suoi incassi."),
                                     {14, 500, BvColors::textMut(), 1.4});
            hint->setObjectName(QStringLiteral("suggerimentoCategoria"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setWordWrap(true);
            auto* c = new QWidget;
            auto* v = new QVBoxLayout(c);
            v->addStretch(1);
            v->addWidget(hint);
            v->addStretch(1);
            m_destra = new BvColonnaScorrevole(c, 640);
            m_destra->setCentrataInAltezza(true);
        } else {
            // No back row: the menu beside it does that job.
            destra = vistaCategoria(false);
            m_destra = new BvColonnaScorrevole(colonna(destra, nullptr), 640);
        }
        m_destra->setObjectName(QStringLiteral("pannelloContenuto"));
        // Stretch 4 to 6: of 1000 px to share, about 400 go to the menu and 600 to the content, if
        // the widgets' size limits allow it.
        h->addWidget(m_sinistra, 4);
        h->addWidget(m_destra, 6);
    } else {
        QWidget* corpo = m_filtro == Filtro::tutti ? menuCategorie() : vistaCategoria(true);
        m_sinistra = new BvColonnaScorrevole(colonna(intestazione(), corpo), 640);
        m_sinistra->setObjectName(QStringLiteral("pannelloMenu"));
        // Cleared so that the loop below does not touch the right pane of an earlier two-pane
        // layout, which is only waiting for deletion.
        m_destra = nullptr;
        h->addWidget(m_sinistra, 1);
    }
    for (BvColonnaScorrevole* s : {m_sinistra.data(), m_destra.data()})
        if (s)
            s->setMargini(QMargins(20, 16, 20, 0));
    m_corpo->addWidget(riga);
    if (m_nuovo)
        m_nuovo->raise();
}

QWidget* IncassiScreen::intestazione() const
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(new BvOcchiello(QStringLiteral("Anno ") +
                                 QString::number(Platform::clock().now().toLocalTime().date().year())));
    auto* t = new BvLabel(QStringLiteral("Incassi"), {28, 800});
    t->setObjectName(QStringLiteral("titoloIncassi"));
    v->addWidget(t);
    return w;
}

// Builds the summary and the cards. Categories without entries get no card, and neither does the
// full list when it is empty; the invoice card is always there, because it also leads to the
// import.
QWidget* IncassiScreen::menuCategorie()
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("menuCategorie"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    const std::optional<QString> uid = AuthService::instance().uid();
    // The card needs a signed-in user and the integration turned on for that same user.
    if (uid && ImpostazioniIntegrazioni::current().ondaraAbilitato(*uid))
        v->addWidget(new OndaraSyncCard);
    v->addWidget(riepilogoTesta());
    v->addSpacing(6);
    v->addWidget(new BvOcchiello(QStringLiteral("Categorie")));
    if (!m_incassi.isEmpty())
        v->addWidget(cardCategoria("receipt_long", QStringLiteral("Tutti gli incassi"),
                                   QString::number(m_incassi.size()) + QStringLiteral(" voci · ") +
                                       euro2(IncassiService::totale(m_incassi)),
                                   BvColors::pink, Filtro::elenco, true));
    for (const Categoria& c : categorie()) {
        const QList<Incasso> voci = RiepilogoIncassi::diFonte(m_incassi, c.fonte);
        if (voci.isEmpty())
            continue;
        v->addWidget(cardCategoria(c.icona, c.titolo,
                                   QString::number(voci.size()) + QStringLiteral(" voci · ") +
                                       euro2(IncassiService::totale(voci)),
                                   c.colore, c.filtro, true));
    }
    // Without invoices the subtitle invites to import them instead of showing a count and total of
    // zero.
    const QString sottotitolo = m_fatture.isEmpty()
                                    ? QStringLiteral("Importa o sincronizza le fatture")
                                    : QString::number(m_fatture.size()) + QStringLiteral(" fatture · ") +
                                          euro2(RiepilogoIncassi::totale(m_fatture));
    v->addWidget(
        cardCategoria("description", QStringLiteral("Fatture"), sottotitolo, BvColors::indigo, Filtro::fatture, true));
    return w;
}

// Adds up the lists in memory at each rebuild; nothing is stored between calls.
QWidget* IncassiScreen::riepilogoTesta() const
{
    RiepilogoIncassi r = RiepilogoIncassi::calcola(m_incassi, m_fatture);
    // When the separate list is present, the sent figure is replaced by the one inviateNette
    // derives from that list and the register. The other figures stay as calcola gave them.
    if (m_emesseForfettario)
        r.fattureInviate = RiepilogoIncassi::inviateNette(*m_emesseForfettario, m_fatture);
    auto* c = new QWidget;
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(rigaRiepilogo(QStringLiteral("Corrispettivi"), r.corrispettivi));
    v->addWidget(new BvLinea);
    v->addWidget(rigaRiepilogo(QStringLiteral("Fatture inviate"), r.fattureInviate));
    v->addWidget(new BvLinea);
    v->addWidget(rigaRiepilogo(QStringLiteral("Fatture ricevute"), r.fattureRicevute));
    v->addWidget(new BvLinea);
    // Label, amount and colour all come from the same result, so they agree on the side the
    // balance is on: indigo for a credit, pink otherwise.
    v->addWidget(rigaRiepilogo(r.etichettaIva(), r.valoreIva(), r.ivaACredito() ? BvColors::indigo : BvColors::pink));
    auto* s = new BvSezione(QStringLiteral("Il tuo ") +
                                QString::number(Platform::clock().now().toLocalTime().date().year()),
                            nullptr, c);
    s->setObjectName(QStringLiteral("riepilogoTesta"));
    return s;
}

// `scelta` is the filter a tap selects; without one the card gets an empty action. `evidenzia`
// allows the mark, and is false for the invoice cards that lie in the content itself.
QWidget* IncassiScreen::cardCategoria(const QString& icona, const QString& titolo, const QString& sottotitolo,
                                      const QColor& colore, std::optional<Filtro> scelta, bool evidenzia)
{
    // Two panes: no chevron, and the card of the category shown is marked.
    QWidget* trailing = m_due ? new QWidget : nullptr;
    BvAction tap;
    // The tap comes from inside this card, and setFiltro discards it. The zero timer lets the
    // handler return first, and with the screen as its context it does not fire once the screen is
    // destroyed.
    if (scelta)
        tap = [this, f = *scelta] { QTimer::singleShot(0, this, [this, f] { setFiltro(f); }); };
    auto* voce = new BvVoce(BvIcon(icona), titolo, sottotitolo, tap, trailing);
    // With two panes and m_filtro at pos, the POS card gets the pink background at 0.18, while the
    // others keep their own colour at 0.10.
    const bool attiva = m_due && evidenzia && scelta && *scelta == m_filtro;
    auto* card = new GlassCard(voce, QMargins(6, 4, 6, 4),
                               attiva ? bvAlpha(BvColors::pink, 0.18) : bvAlpha(colore, 0.10));
    card->setObjectName(QStringLiteral("card:") + titolo);
    card->setProperty("evidenziata", attiva);
    if (attiva)
        card->setStyleSheet(
            QStringLiteral("#%1 { border: 1px solid %2; }").arg(card->objectName(), BvColors::pink.name()));
    return card;
}

// `testo` names the place to go back to and `verso` is its filter. The change is deferred for the
// same reason as in cardCategoria, as this row too is discarded by it.
QWidget* IncassiScreen::rigaIndietro(const QString& testo, Filtro verso)
{
    auto* r = new BvTappable;
    r->setObjectName(QStringLiteral("indietro:") + testo);
    auto* h = new QHBoxLayout(r);
    h->setContentsMargins(4, 6, 4, 6);
    h->addWidget(etichettaIcona("chevron_left", BvColors::pink, 20));
    h->addWidget(new BvLabel(testo, {14, 600, BvColors::pink}));
    h->addStretch(1);
    r->setOnTap([this, verso] { QTimer::singleShot(0, this, [this, verso] { setFiltro(verso); }); });
    return r;
}

// Picks the content for m_filtro. The invoice filters have views of their own; what falls through
// the switch is the full list or a single payment source. `conIndietro` does not reach
// listaFattureTipo, which always adds its own back row.
QWidget* IncassiScreen::vistaCategoria(bool conIndietro)
{
    switch (m_filtro) {
    case Filtro::tutti:
        return menuCategorie();
    case Filtro::fatture:
        return menuFatture(conIndietro);
    case Filtro::fattureInviate:
        return listaFattureTipo(true);
    case Filtro::fattureRicevute:
        return listaFattureTipo(false);
    default:
        break;
    }
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (conIndietro)
        v->addWidget(rigaIndietro(QStringLiteral("Tutte le categorie"), Filtro::tutti));
    // listaFiltrata gets only what is left here, and that must have an entry in categorie().
    v->addWidget(m_filtro == Filtro::elenco ? elencoCompleto() : listaFiltrata(m_filtro));
    return w;
}

// `f` must be a payment source: the entry found is used without a check for null.
QWidget* IncassiScreen::listaFiltrata(Filtro f)
{
    const Categoria* c = categoria(f);
    const QList<Incasso> voci = RiepilogoIncassi::diFonte(m_incassi, c->fonte);
    // The menu offers no card for an empty category, but this view can still empty out while open,
    // for instance when its last entry is deleted, since the filter stays.
    if (voci.isEmpty()) {
        auto* vuoto = new BvVuoto(BvIcon(c->icona), c->titolo, c->vuoto);
        vuoto->setObjectName(QStringLiteral("vuotoIncassi"));
        return vuoto;
    }
    return gruppoIncassi(c->icona, c->titolo, c->colore, voci);
}

QWidget* IncassiScreen::elencoCompleto()
{
    if (m_incassi.isEmpty()) {
        auto* vuoto = new BvVuoto("receipt_long", QStringLiteral("Tutti gli incassi"),
                                  QStringLiteral("Non hai ancora registrato nessun incasso quest'anno."));
        vuoto->setObjectName(QStringLiteral("vuotoIncassi"));
        return vuoto;
    }
    // The sort works on a copy and leaves m_incassi in the order of the stream. Newest comes
    // first, and entries with the same date and time keep their relative order.
    QList<Incasso> voci = m_incassi;
    std::stable_sort(voci.begin(), voci.end(), [](const Incasso& a, const Incasso& b) { return a.data > b.data; });
    return gruppoIncassi("receipt_long", QStringLiteral("Tutti gli incassi"), BvColors::pink, voci);
}

// A heading with count and total above the painted list. Both are computed from `voci`, so they
// match the rows below and not the whole year.
QWidget* IncassiScreen::gruppoIncassi(const QString& icona, const QString& titolo, const QColor& colore,
                                      const QList<Incasso>& voci)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("gruppoIncassi"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto* testa = new QHBoxLayout;
    // The temporary byte array lives until the call returns, which is enough because the pixmap is
    // made inside it.
    testa->addWidget(etichettaIcona(icona.toLatin1().constData(), colore));
    testa->addWidget(new BvOcchiello(titolo + QStringLiteral(" (") + QString::number(voci.size()) + u')', colore), 1);
    auto* tot = new BvLabel(euro2(IncassiService::totale(voci)), {15, 800, colore});
    tot->setObjectName(QStringLiteral("totaleGruppo"));
    testa->addWidget(tot);
    v->addLayout(testa);
    v->addWidget(creaListaIncassi(voci));
    return w;
}

QListView* IncassiScreen::creaListaIncassi(const QList<Incasso>& voci)
{
    auto* modello = new IncassiModel;
    modello->imposta(voci);
    auto* delegate = new IncassoDelegate;
    // Painted rows: a year of thousands of entries makes no widget per row.
    auto* lista = bvListaDipinta(modello, delegate, QStringLiteral("listaIncassi"),
                                 IncassoDelegate::kAltezza + BvCardDelegate::kGap);
    connect(delegate, &BvCardLista::toccato, this, [this, modello](const QModelIndex& index, int zona) {
        // The collection is copied out now: by the time the timer fires, a stream may have rebuilt
        // the page and discarded this model.
        const Incasso i = modello->incasso(index.row());
        // Deferred so that the list has finished handling the tap before a dialog or sheet opens.
        // Zones other than Elimina and Card do nothing.
        QTimer::singleShot(0, this, [this, i, z = IncassoDelegate::Zona(zona)] {
            if (z == IncassoDelegate::Zona::Elimina)
                rimuovi(i);
            else if (z == IncassoDelegate::Zona::Card)
                apriFoglio(i);
        });
    });
    m_lista = lista;
    return lista;
}

// Puts the ways to import above the figures, so they are at hand also while the register is empty.
// The sync bar keeps itself hidden until it learns of a link.
QWidget* IncassiScreen::menuFatture(bool conIndietro)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("menuFatture"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (conIndietro)
        v->addWidget(rigaIndietro(QStringLiteral("Tutte le categorie"), Filtro::tutti));
    v->addWidget(ImportIncassi::sezione(this, [this] { FonteFattureSheet::apri(this); }));
    v->addWidget(new FicSyncBar(this));
    // Null when there are no invoices, and then the section is left out.
    if (QWidget* iva = riepilogoIva())
        v->addWidget(iva);
    // One register holds both sides; they are split here for the two cards and again in
    // listaFattureTipo for the rows.
    const QList<FatturaDoc> inviate = RiepilogoIncassi::diLato(m_fatture, true);
    const QList<FatturaDoc> ricevute = RiepilogoIncassi::diLato(m_fatture, false);
    auto sotto = [](const QList<FatturaDoc>& l) {
        return l.isEmpty()
                   ? QStringLiteral("Nessuna")
                   : QString::number(l.size()) + QStringLiteral(" fatture · ") + euro2(RiepilogoIncassi::totale(l));
    };
    v->addWidget(cardCategoria("north_east", QStringLiteral("Inviate"), sotto(inviate), BvColors::green,
                               Filtro::fattureInviate, false));
    v->addWidget(cardCategoria("south_west", QStringLiteral("Ricevute"), sotto(ricevute), BvColors::indigo,
                               Filtro::fattureRicevute, false));
    return w;
}

QWidget* IncassiScreen::riepilogoIva() const
{
    if (m_fatture.isEmpty())
        return nullptr;
    // Passes no collections, so the VAT figures here rest on the invoices alone, while
    // riepilogoTesta passes both lists.
    const RiepilogoIncassi r = RiepilogoIncassi::calcola({}, m_fatture);
    auto* numeri = new BvNumeri(
        {{QStringLiteral("IVA a debito"), euro2(r.ivaDebito), std::nullopt},
         {QStringLiteral("IVA a credito"), euro2(r.ivaCredito), std::nullopt},
         {r.etichettaIva(), euro2(r.valoreIva()), r.ivaACredito() ? BvColors::indigo : BvColors::pink}});
    auto* s = new BvSezione(QStringLiteral("Fatture e IVA"), nullptr, numeri);
    s->setObjectName(QStringLiteral("riepilogoIva"));
    return s;
}

// Lists one side of the register, issued for true and received for false; title, colour, icon and
// rows all follow from `emesse`.
QWidget* IncassiScreen::listaFattureTipo(bool emesse)
{
    const QString titolo = emesse ? QStringLiteral("Inviate") : QStringLiteral("Ricevute");
    const QColor colore = emesse ? BvColors::green : BvColors::indigo;
    const char* icona = emesse ? "north_east" : "south_west";
    const QList<FatturaDoc> voci = RiepilogoIncassi::diLato(m_fatture, emesse);
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("listaFatture"));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    // Added with one pane and with two, and before the check for an empty list, so there is always
    // a way back. It leads one step up, to the invoice menu, and not to the categories.
    v->addWidget(rigaIndietro(QStringLiteral("Fatture"), Filtro::fatture));
    if (voci.isEmpty()) {
        const QString testo = (QStringLiteral("Nessuna fattura ") + titolo + QStringLiteral(" nel ") +
                               QString::number(Platform::clock().now().toLocalTime().date().year()) + u'.')
                                  .toLower();
        auto* vuoto = new BvVuoto(BvIcon(icona), titolo, testo);
        vuoto->setObjectName(QStringLiteral("vuotoFatture"));
        v->addWidget(vuoto);
        return w;
    }
    auto* testa = new QHBoxLayout;
    testa->addWidget(etichettaIcona(icona, colore));
    testa->addWidget(new BvOcchiello(titolo + QStringLiteral(" (") + QString::number(voci.size()) + u')', colore), 1);
    v->addLayout(testa);
    auto* modello = new RegistroFattureModel;
    modello->imposta(voci);
    auto* delegate = new FatturaRegistroDelegate;
    auto* lista = bvListaDipinta(modello, delegate, QStringLiteral("registroFatture"),
                                 FatturaRegistroDelegate::kAltezza + BvCardDelegate::kGap);
    connect(delegate, &BvCardLista::toccato, this, [this, modello](const QModelIndex& index, int zona) {
        // Here only the close button acts; a tap elsewhere on the card opens nothing.
        if (FatturaRegistroDelegate::Zona(zona) != FatturaRegistroDelegate::Zona::Elimina)
            return;
        // A copy, because the model may be gone when the deferred call runs.
        const FatturaDoc f = modello->fattura(index.row());
        QTimer::singleShot(0, this, [this, f] { rimuoviFattura(f); });
    });
    m_listaFatture = lista;
    v->addWidget(lista);
    return w;
}

// Opens the sheet for a new collection, or for an existing one when given. A new one starts on the
// day remembered from the last new entry, or today if none is remembered.
IncassoSheet* IncassiScreen::apriFoglio(std::optional<Incasso> esistente)
{
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    // Read before the move, while `esistente` is still intact.
    const bool nuovo = !esistente;
    auto* form = new IncassoSheet(std::move(esistente), m_ricordata.value_or(oggi));
    auto* sheet = new BvSheet(this, form);
    sheet->setMaxHeightFraction(0.92);
    QPointer<IncassiScreen> self(this);
    connect(form, &IncassoSheet::salvato, sheet, [self, sheet, nuovo](const Incasso& i) {
        // Editing an old entry does not change the remembered day.
        if (self && nuovo) {
            const QDate d = i.data.date();
            // Helps when entering several past collections in a row. If today is 10 March and a
            // new entry is saved for 3 March, the next sheet starts on 3 March. Saving one for
            // today clears the memory, so later sheets follow the calendar instead of sticking to
            // 10 March.
            self->m_ricordata = d == Platform::clock().now().toLocalTime().date() ? std::nullopt
                                                                                  : std::optional<QDate>(d);
        }
        sheet->done(1);
    });
    // Saving closes the sheet with 1 and deleting with 2, so the two results can be told apart.
    connect(form, &IncassoSheet::eliminato, sheet, [sheet] { sheet->done(2); });
    sheet->open();
    return form;
}

// The collection is taken by value: the coroutine keeps its own copy across the waits, where a
// reference to the caller's object could dangle.
QCoro::Task<> IncassiScreen::rimuovi(Incasso incasso)
{
    QPointer<IncassiScreen> self(this);
    const bool conferma = co_await chiediEliminaIncasso(this, incasso.importo);
    // The screen may be destroyed while the question is open, and then nothing is deleted, even
    // after a yes.
    if (!conferma || !self)
        co_return;
    try {
        // On success nothing is removed here; the row goes when the stream delivers a list without
        // it.
        co_await IncassiService::instance().remove(incasso.id);
    } catch (const std::exception& e) {
        // The row stays: it is still stored.
        qWarning().noquote() << "[incassi] eliminazione non riuscita:" << errorText(e);
        if (self)
            BvSnack::show(self, QStringLiteral("Errore: ") + errorText(e));
    }
}

QCoro::Task<> IncassiScreen::rimuoviFattura(FatturaDoc fattura)
{
    QPointer<IncassiScreen> self(this);
    // A missing name and an empty one are treated alike, and the question then speaks of "la
    // fattura".
    const QString nome = fattura.controparteNome && !fattura.controparteNome->isEmpty() ? *fattura.controparteNome
                                                                                        : QStringLiteral("la fattura");
    const std::optional<bool> si = co_await BvDialog::conferma(this, QStringLiteral("Eliminare la fattura?"),
                                                               QStringLiteral("Vuoi togliere dal registro ") + nome +
                                                                   QStringLiteral(" da ") + euro2(fattura.importo) +
                                                                   QStringLiteral("? L'operazione non è reversibile."),
                                                               QStringLiteral("Annulla"), QStringLiteral("Elimina"));
    // A dialog closed without an answer gives no value, which counts as a no.
    if (!self || !si.value_or(false))
        co_return;
    try {
        co_await FattureService::instance().remove(fattura.id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[incassi] eliminazione fattura non riuscita:" << errorText(e);
        if (self)
            BvSnack::show(self, QStringLiteral("Errore: ") + errorText(e));
    }
}

void IncassiScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    // Rebuilds only when the width crosses between one pane and two, not at every step of a
    // resize. The rebuild waits until the resize event has been handled, as it replaces the
    // widgets being laid out.
    if (isTwoPane(this) != m_due)
        QTimer::singleShot(0, this, [this] { ricostruisci(); });
    posizionaNuovo();
}

void IncassiScreen::showEvent(QShowEvent* event)
{
    GlassBackground::showEvent(event);
    // The constructor chose the layout before the screen was shown, so the choice is checked again
    // here.
    if (isTwoPane(this) != m_due)
        ricostruisci();
    posizionaNuovo();
}

// No layout manages the button, so it must be placed again whenever the screen is shown or
// resized.
void IncassiScreen::posizionaNuovo()
{
    // A size hint of 140 px gives a width of 156; a hint below 114 is brought up to 130.
    const QSize s(std::max(130, m_nuovo->sizeHint().width() + 16), 52);
    const QMarginsF insets = windowInsets(this);
    // Sits 24 px from the right edge and 24 px above the bottom inset. On a 400 by 800 screen with
    // an inset of 20 and a 156 px button, x is 400 - 156 - 24 = 220 and y is 800 - 52 - 24 - 20 =
    // 704.
    m_nuovo->setGeometry(width() - s.width() - 24, height() - s.height() - 24 - int(insets.bottom()), s.width(),
                         s.height());
    m_nuovo->raise();
}
