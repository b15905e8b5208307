#include "screens/scadenzario/scadenzario_fatture_screen.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/errors.h"
#include "core/euro_format.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/incassi/solleciti.h"
#include "screens/scadenzario/scadenza_delegate.h"
#include "screens/scadenzario/scadenze_model.h"
#include "services/scadenzario/scadenzario_service.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_lista_dipinta.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_segmenti.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_togli.h"
#include "widgets/bv_vuoto.h"
#include "widgets/duo_action_rail.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

constexpr qreal kDuePannelli = 840;
// The list spans its pane: the scroller only centres what is narrower.
constexpr qreal kLarghezzaPiena = 100000;

} // namespace

ScadenzarioFattureScreen::ScadenzarioFattureScreen(int tab, QWidget* parent)
    : GlassBackground(nullptr, parent), m_tab(tab == 1 ? 1 : 0)
{
    setObjectName(QStringLiteral("scadenzarioScreen"));
    auto* barra = new BvBarraTitolo(QStringLiteral("Scadenzario"));
    auto* segnaposto = new BvLabel(QStringLiteral("Scegli una fattura dall'elenco per vederla qui."),
                                   {13.5, 500, BvColors::textMut(), 1.4});
    segnaposto->setObjectName(QStringLiteral("segnapostoScadenzario"));
    segnaposto->setAlignment(Qt::AlignCenter);
    segnaposto->setWordWrap(true);
    // The page's frame first, then the column's parts into it: under the style sheet a finished
    // subtree moved into its parent is restyled whole at every level it climbs.
    auto* colonna = new QWidget;
    m_pannelli = new AdaptiveTwoPane(colonna, nullptr, segnaposto, kDuePannelli);
    setChild(bvPaginaConBarra(barra, m_pannelli));
    riempiColonna(colonna);
    ascolta();
}

void ScadenzarioFattureScreen::riempiColonna(QWidget* w)
{
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(12);
    m_segmenti = new BvSegmenti({QStringLiteral("Da incassare"), QStringLiteral("Da pagare")},
                                {BvIcon("south_west"), BvIcon("north_east")}, m_tab,
                                [this](int i) { QTimer::singleShot(0, this, [this, i] { setTab(i); }); });
    col->addWidget(m_segmenti);
    m_ricerca = new QLineEdit;
    m_ricerca->setObjectName(QStringLiteral("ricercaScadenzario"));
    m_ricerca->setPlaceholderText(QStringLiteral("Cerca per cliente o numero…"));
    m_ricerca->addAction(BvIcon("search").toQIcon(20, BvColors::textMut()), QLineEdit::LeadingPosition);
    m_ricerca->setClearButtonEnabled(true);
    m_ricerca->setMaximumWidth(460);
    connect(m_ricerca, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_query = t.trimmed();
        ricostruisci();
    });
    col->addWidget(m_ricerca);

    // The summary above the invoices, and one painted row per invoice in a view
    // as tall as its rows: both scroll together, and a year of thousands makes
    // no widget per row.
    m_elenco = new QWidget;
    m_elenco->setObjectName(QStringLiteral("elencoScadenzario"));
    m_elenco->setAttribute(Qt::WA_TranslucentBackground);
    auto* elenco = new QVBoxLayout(m_elenco);
    elenco->setContentsMargins(0, 0, 0, 0);
    elenco->setSpacing(10);
    auto* testa = new QWidget;
    m_testa = new QVBoxLayout(testa);
    m_testa->setContentsMargins(0, 0, 0, 0);
    m_testa->setSpacing(10);
    elenco->addWidget(testa);
    m_modello = new ScadenzeModel(this);
    m_delegate = new ScadenzaDelegate(this);
    m_vista = new QListView;
    m_vista->setObjectName(QStringLiteral("listaScadenzario"));
    m_vista->setModel(m_modello);
    m_vista->setItemDelegate(m_delegate);
    bvListaCard(m_vista);
    m_vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_delegate, &ScadenzaDelegate::toccato, this, [this](const QModelIndex& index, int z) {
        const QPersistentModelIndex i(index);
        QTimer::singleShot(0, this, [this, i, z] {
            if (i.isValid())
                tocca(i, z);
        });
    });
    elenco->addWidget(m_vista);
    elenco->addStretch(1);
    m_scorrimento = new BvColonnaScorrevole(m_elenco, kLarghezzaPiena);
    m_scorrimento->setObjectName(QStringLiteral("scorrimentoScadenzario"));
    m_scorrimento->setMargini(QMargins());
    col->addWidget(m_scorrimento, 1);
    ricostruisci();
}

QScrollArea* ScadenzarioFattureScreen::scorrimento() const
{
    return m_scorrimento;
}

void ScadenzarioFattureScreen::adattaVista()
{
    int altezza = 0;
    const QStyleOptionViewItem opzioni;
    for (int r = 0; r < m_modello->rowCount(); ++r)
        altezza += m_delegate->sizeHint(opzioni, m_modello->index(r)).height();
    m_vista->setFixedHeight(altezza);
}

void ScadenzarioFattureScreen::ascolta()
{
    m_caricato = false;
    m_stream = m_tab == 0 ? ScadenzarioService::instance().watchEmesse()
                          : ScadenzarioService::instance().watchPassive();
    m_stream->onValue(this, [this](const ElencoAnno<ScadenzaFattura>& e) {
        m_caricato = true;
        m_voci = e.voci;
        ricostruisci();
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        // An unreadable list shows as an empty one.
        qWarning().noquote() << "[scadenzario] elenco non caricato:" << errorText(e);
        m_caricato = true;
        m_voci.clear();
        ricostruisci();
    });
}

void ScadenzarioFattureScreen::setTab(int tab)
{
    m_tab = tab == 1 ? 1 : 0;
    m_segmenti->setSelected(m_tab);
    m_selezionata.reset();
    m_pannelli->setSecondary(nullptr);
    m_voci.clear();
    ascolta();
    ricostruisci();
}

void ScadenzarioFattureScreen::setMostraPagate(bool mostra)
{
    m_mostraPagate = mostra;
    ricostruisci();
    aggiornaRail();
}

void ScadenzarioFattureScreen::ricostruisci()
{
    if (!m_testa)
        return;
    while (QLayoutItem* it = m_testa->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    const bool emesse = m_tab == 0;
    if (!m_caricato) {
        m_modello->imposta({}, emesse, oggi);
        m_vista->hide();
        m_testa->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);
        m_testa->addStretch(1);
        return;
    }
    const QString q = m_query.toLower();
    // Positions into m_voci with their due instants, taken once: comparing local
    // date-times converts both at every step of a sort.
    std::vector<std::pair<qint64, qsizetype>> aperte, pagate;
    for (qsizetype i = 0; i < m_voci.size(); ++i) {
        const ScadenzaFattura& s = m_voci.at(i);
        if (!q.isEmpty() && !s.controparte().toLower().contains(q) &&
            !s.numero().value_or(QString()).toLower().contains(q))
            continue;
        (s.saldata() ? pagate : aperte).emplace_back(s.scadenza.toMSecsSinceEpoch(), i);
    }
    std::stable_sort(aperte.begin(), aperte.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(pagate.begin(), pagate.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QPointer<ScadenzarioFattureScreen> self(this);
    const int conto = int(pagate.size());
    QTimer::singleShot(0, this, [self, conto] {
        if (self && self->m_contoPagate != conto) {
            self->m_contoPagate = conto;
            Q_EMIT self->contoPagateCambiato(conto);
            self->aggiornaRail();
        }
    });

    if (aperte.empty() && pagate.empty()) {
        m_modello->imposta({}, emesse, oggi);
        m_vista->hide();
        if (q.isEmpty()) {
            m_testa->addWidget(vuoto());
        } else {
            auto* nessuno = new BvLabel(QStringLiteral("Nessun risultato per \"") + m_query + QStringLiteral("\"."),
                                        {14, 500, BvColors::textMut()});
            nessuno->setObjectName(QStringLiteral("nessunRisultato"));
            nessuno->setAlignment(Qt::AlignCenter);
            m_testa->addWidget(nessuno);
        }
        m_testa->addStretch(1);
        return;
    }
    double somma = 0;
    int scadute = 0;
    for (const auto& a : aperte) {
        const ScadenzaFattura& s = m_voci.at(a.second);
        somma += s.residuo();
        if (s.giorni(oggi) < 0)
            ++scadute;
    }
    m_testa->addWidget(riepilogo(somma, int(aperte.size()), scadute));

    using Riga = ScadenzeModel::Riga;
    using Tipo = ScadenzeModel::Tipo;
    QList<Riga> righe;
    righe.reserve(qsizetype(aperte.size() + pagate.size()) + 2);
    for (const auto& a : aperte)
        righe.append(Riga{Tipo::Scadenza, m_voci.at(a.second), {}});
    if (aperte.empty())
        righe.append(Riga{Tipo::TuttoSaldato,
                          {},
                          emesse ? QStringLiteral("Tutto incassato: non c'è niente in sospeso.")
                                 : QStringLiteral("Tutto pagato: non c'è niente in sospeso.")});
    const bool duo = isDuoClosedView(this);
    if (!pagate.empty() && !duo)
        righe.append(Riga{Tipo::MostraPagate,
                          {},
                          (emesse ? QStringLiteral("Incassate") : QStringLiteral("Pagate")) + QStringLiteral(" (") +
                              QString::number(pagate.size()) + u')'});
    if (m_mostraPagate)
        for (const auto& p : pagate)
            righe.append(Riga{Tipo::Scadenza, m_voci.at(p.second), {}});
    m_modello->setMostraPagate(m_mostraPagate);
    m_modello->setSoloIcone(duo);
    m_modello->imposta(std::move(righe), emesse, oggi);
    m_modello->setSelezionata(m_selezionata ? m_selezionata->id() : QString());
    adattaVista();
    m_vista->show();
}

QWidget* ScadenzarioFattureScreen::vuoto() const
{
    auto* v = m_tab == 0
                  ? new BvVuoto("event_available", QStringLiteral("Nessuna fattura da incassare"),
                                QStringLiteral("Le fatture che emetti compaiono qui con la loro scadenza, e restano in "
                                               "elenco finché non le segni incassate."))
                  : new BvVuoto("event_available", QStringLiteral("Nessuna fattura da pagare"),
                                QStringLiteral("Le fatture dei fornitori compaiono qui dopo la sincronizzazione del "
                                               "ciclo passivo, con la data entro cui vanno pagate."));
    v->setObjectName(QStringLiteral("vuotoScadenzario"));
    return v;
}

QWidget* ScadenzarioFattureScreen::riepilogo(double somma, int aperte, int scadute) const
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new BvOcchiello(m_tab == 0 ? QStringLiteral("Da incassare") : QStringLiteral("Da pagare")));
    auto* s = new BvLabel(euro2(somma), {30, 800, m_tab == 0 ? BvColors::green : BvColors::amber});
    s->setObjectName(QStringLiteral("sommaAperte"));
    v->addWidget(s);
    auto* riga = new QHBoxLayout;
    auto* n = new BvLabel(QString::number(aperte) +
                              (aperte == 1 ? QStringLiteral(" fattura aperta") : QStringLiteral(" fatture aperte")),
                          {13.5, 500, BvColors::textDim()});
    n->setObjectName(QStringLiteral("contoAperte"));
    riga->addWidget(n);
    if (scadute > 0) {
        auto* p = new StatusPill(QString::number(scadute) +
                                     (scadute == 1 ? QStringLiteral(" scaduta") : QStringLiteral(" scadute")),
                                 BvColors::red, BvIcon("warning"));
        p->setObjectName(QStringLiteral("pillolaScadute"));
        riga->addWidget(p);
    }
    riga->addStretch(1);
    v->addLayout(riga);
    auto* card = new GlassCard(w);
    card->setObjectName(QStringLiteral("riepilogoScadenzario"));
    return card;
}

void ScadenzarioFattureScreen::tocca(const QModelIndex& index, int zona)
{
    const ScadenzeModel::Riga riga = m_modello->riga(index.row());
    switch (ScadenzaDelegate::Zona(zona)) {
    case ScadenzaDelegate::Zona::MostraPagate:
        setMostraPagate(!m_mostraPagate);
        break;
    case ScadenzaDelegate::Zona::Pagata:
        segnaPagata(riga.s);
        break;
    case ScadenzaDelegate::Zona::Sollecita:
        sollecitaPagamento(this, riga.s);
        break;
    case ScadenzaDelegate::Zona::Card:
        if (riga.tipo == ScadenzeModel::Tipo::Scadenza)
            apri(riga.s);
        break;
    case ScadenzaDelegate::Zona::Nessuna:
        break;
    }
}

void ScadenzarioFattureScreen::apri(const ScadenzaFattura& s)
{
    if (!m_pannelli->showsTwoPanes()) {
        BvNavigator::push(this, new FatturaDettaglioScreen(s.toDettaglioMap(), false));
        return;
    }
    // A new detail for every pick: it is keyed by the invoice as it was picked.
    m_selezionata = s;
    m_modello->setSelezionata(s.id());
    m_pannelli->setSecondary(new FatturaDettaglioScreen(s.toDettaglioMap(), true));
}

void ScadenzarioFattureScreen::aggiornaRail()
{
    const bool duo = isDuoClosedView(this);
    const bool serve = duo && m_contoPagate > 0;
    if (m_rail && (!serve || m_railConto != m_contoPagate || m_railPagateVisibili != m_mostraPagate))
        bvTogli(m_rail);
    if (!serve || m_rail)
        return;
    const QString quali = m_tab == 0 ? QStringLiteral("Incassate") : QStringLiteral("Pagate");
    DuoRailAction azione;
    azione.onTap = [this] { QTimer::singleShot(0, this, [this] { setMostraPagate(!m_mostraPagate); }); };
    if (m_mostraPagate) {
        azione.icon = BvIcon("unfold_less");
        azione.label = QStringLiteral("Nascondi le ") + quali;
    } else {
        azione.icon = BvIcon("inventory_2");
        azione.label = quali + QStringLiteral(" (") + QString::number(m_contoPagate) + u')';
        azione.badge = m_contoPagate;
    }
    m_rail = new DuoActionRail({azione}, this);
    m_railConto = m_contoPagate;
    m_railPagateVisibili = m_mostraPagate;
    DuoRailFabLocation::place(this, m_rail);
    m_rail->show();
}

void ScadenzarioFattureScreen::resizeEvent(QResizeEvent* event)
{
    GlassBackground::resizeEvent(event);
    const bool duo = isDuoClosedView(this);
    if (m_modello && duo != m_modello->soloIcone())
        QTimer::singleShot(0, this, [this] {
            ricostruisci();
            aggiornaRail();
        });
}

QCoro::Task<> ScadenzarioFattureScreen::segnaPagata(ScadenzaFattura s)
{
    // A reversed invoice has no paid mark to move.
    if (s.stornata())
        co_return;
    QPointer<ScadenzarioFattureScreen> self(this);
    try {
        co_await ScadenzarioService::instance().segnaPagata(s, !s.saldata());
    } catch (const std::exception& e) {
        // The list keeps the stored state; the user is told why nothing changed.
        qWarning().noquote() << "[scadenzario] stato di pagamento non salvato:" << errorText(e);
        if (self)
            BvSnack::show(self, QStringLiteral("Errore: ") + errorText(e));
    }
}
