#include "screens/scadenzario/scadenzario_fatture_screen.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/errors.h"
#include "core/euro_format.h"
#include "screens/incassi/solleciti.h"
#include "screens/scadenzario/stato_info.h"
#include "services/scadenzario_service.h"
#include "utils/foldable.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_segmenti.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_tappable.h"
#include "widgets/bv_vuoto.h"
#include "widgets/glass_card.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr qreal kDuePannelli = 840;

QString dataIt(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

QLabel* icona(const QString& nome, const QColor& colore, int size)
{
    auto* l = new QLabel;
    l->setPixmap(BvIcon(nome).pixmap(size, colore));
    return l;
}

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
    m_pannelli = new AdaptiveTwoPane(colonna(), nullptr, segnaposto, kDuePannelli);
    setChild(bvPaginaConBarra(barra, m_pannelli));
    ascolta();
}

QWidget* ScadenzarioFattureScreen::colonna()
{
    auto* w = new QWidget;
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

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_elenco = new QWidget;
    m_elenco->setObjectName(QStringLiteral("elencoScadenzario"));
    m_elenco->setAttribute(Qt::WA_TranslucentBackground);
    m_lista = new QVBoxLayout(m_elenco);
    m_lista->setContentsMargins(0, 0, 0, 20);
    m_lista->setSpacing(10);
    scroll->setWidget(m_elenco);
    col->addWidget(scroll, 1);
    ricostruisci();
    return w;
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
}

void ScadenzarioFattureScreen::ricostruisci()
{
    if (!m_lista)
        return;
    while (QLayoutItem* it = m_lista->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    if (!m_caricato) {
        m_lista->addWidget(new BvSpinner(36, 3.5, BvColors::pink), 0, Qt::AlignCenter);
        m_lista->addStretch(1);
        return;
    }
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    const QString q = m_query.toLower();
    QList<ScadenzaFattura> aperte, pagate;
    for (const ScadenzaFattura& s : m_voci) {
        if (!q.isEmpty() && !s.controparte.toLower().contains(q) && !s.numero.value_or(QString()).toLower().contains(q))
            continue;
        (s.saldata() ? pagate : aperte).append(s);
    }
    std::stable_sort(aperte.begin(), aperte.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.scadenza < b.scadenza; });
    std::stable_sort(pagate.begin(), pagate.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.scadenza > b.scadenza; });
    QPointer<ScadenzarioFattureScreen> self(this);
    const int conto = int(pagate.size());
    QTimer::singleShot(0, this, [self, conto] {
        if (self && self->m_contoPagate != conto) {
            self->m_contoPagate = conto;
            emit self->contoPagateCambiato(conto);
        }
    });

    if (aperte.isEmpty() && pagate.isEmpty()) {
        if (q.isEmpty()) {
            m_lista->addWidget(vuoto());
        } else {
            auto* nessuno = new BvLabel(QStringLiteral("Nessun risultato per \"") + m_query + QStringLiteral("\"."),
                                        {14, 500, BvColors::textMut()});
            nessuno->setObjectName(QStringLiteral("nessunRisultato"));
            nessuno->setAlignment(Qt::AlignCenter);
            m_lista->addWidget(nessuno);
        }
        m_lista->addStretch(1);
        return;
    }
    double somma = 0;
    int scadute = 0;
    for (const ScadenzaFattura& s : aperte) {
        somma += s.residuo();
        if (s.giorni(oggi) < 0)
            ++scadute;
    }
    m_lista->addWidget(riepilogo(somma, int(aperte.size()), scadute));
    for (const ScadenzaFattura& s : aperte)
        m_lista->addWidget(card(s));
    if (aperte.isEmpty()) {
        auto* tutto = new QWidget;
        tutto->setObjectName(QStringLiteral("tuttoSaldato"));
        auto* h = new QHBoxLayout(tutto);
        h->addWidget(icona(QStringLiteral("check_circle"), BvColors::green, 22));
        auto* t = new BvLabel(m_tab == 0 ? QStringLiteral("Tutto incassato: non c'è niente in sospeso.")
                                         : QStringLiteral("Tutto pagato: non c'è niente in sospeso."),
                              {14, 600});
        t->setObjectName(QStringLiteral("testoTuttoSaldato"));
        h->addWidget(t, 1);
        m_lista->addWidget(tutto);
    }
    if (!pagate.isEmpty() && !isDuoClosed(this)) {
        const QString etichetta = (m_tab == 0 ? QStringLiteral("Incassate") : QStringLiteral("Pagate")) +
                                  QStringLiteral(" (") + QString::number(pagate.size()) + u')';
        auto* b = new BvBottoneTenue(BvIcon(m_mostraPagate ? "expand_more" : "chevron_right"), etichetta,
                                     [this] { QTimer::singleShot(0, this, [this] { setMostraPagate(!m_mostraPagate); }); });
        b->setObjectName(QStringLiteral("mostraPagate"));
        m_lista->addWidget(b, 0, Qt::AlignLeft);
    }
    if (m_mostraPagate)
        for (const ScadenzaFattura& s : pagate)
            m_lista->addWidget(card(s));
    m_lista->addStretch(1);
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

QWidget* ScadenzarioFattureScreen::card(const ScadenzaFattura& s)
{
    const QDate oggi = Platform::clock().now().toLocalTime().date();
    const bool emessa = s.fonte == FonteScadenza::emessa;
    const StatoInfo info = StatoInfo::di(s, oggi);
    auto* tap = new BvTappable;
    tap->setObjectName(QStringLiteral("scadenza:") + s.id);
    auto* col = new QVBoxLayout(tap);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(8);

    auto* prima = new QHBoxLayout;
    auto* barra = new QWidget;
    barra->setFixedSize(4, 36);
    barra->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(info.colore.name(QColor::HexArgb)));
    prima->addWidget(barra);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(2);
    const QString nome = !s.controparte.trimmed().isEmpty() ? s.controparte
                         : emessa                           ? QStringLiteral("Cliente")
                                                            : QStringLiteral("Fornitore");
    auto* n = new BvLabel(nome, {15, 700});
    n->setElided(true);
    testi->addWidget(n);
    const QString numero = s.numero && !s.numero->isEmpty() ? *s.numero : QStringLiteral("—");
    testi->addWidget(new BvLabel(QStringLiteral("N. ") + numero + QStringLiteral(" · ") + dataIt(s.data),
                                 {12.5, 500, BvColors::textMut()}));
    prima->addLayout(testi, 1);
    auto* importi = new QVBoxLayout;
    auto* tot = new BvLabel(euro2(s.totale), {15, 800});
    tot->setAlignment(Qt::AlignRight);
    importi->addWidget(tot);
    if (s.parziale()) {
        auto* resta = new BvLabel(QStringLiteral("resta ") + euro2(s.residuo()), {12, 600, BvColors::amber});
        resta->setAlignment(Qt::AlignRight);
        importi->addWidget(resta);
    }
    prima->addLayout(importi);
    prima->addWidget(icona(QStringLiteral("chevron_right"), BvColors::textMut(), 18));
    col->addLayout(prima);

    auto* seconda = new QHBoxLayout;
    seconda->addWidget(icona(info.icona, info.colore, 16));
    auto* stato = new BvLabel(info.testo, {12.5, 600, info.colore});
    stato->setObjectName(QStringLiteral("statoScadenza"));
    stato->setWordWrap(true);
    seconda->addWidget(stato, 1);
    const bool saldata = s.saldata();
    if (emessa && !saldata) {
        auto* sollecita = new BvIconButton("notifications_active", 20, BvColors::pink,
                                           QStringLiteral("Sollecita il pagamento"),
                                           [this, s] { sollecitaPagamento(this, s); });
        sollecita->setObjectName(QStringLiteral("bottoneSollecita"));
        seconda->addWidget(sollecita);
    }
    const QString etichetta = saldata ? (emessa ? QStringLiteral("Incassata") : QStringLiteral("Pagata"))
                                      : (emessa ? QStringLiteral("Segna incassata") : QStringLiteral("Segna pagata"));
    auto* pagata = new BvBottoneTenue(BvIcon(saldata ? "check_circle" : "radio_button_unchecked"), etichetta,
                                      [this, s] { segnaPagata(s); }, saldata ? BvColors::green : BvColors::pink);
    pagata->setObjectName(QStringLiteral("bottonePagata"));
    seconda->addWidget(pagata);
    col->addLayout(seconda);

    tap->setOnTap([this, s] {
        if (m_pannelli->showsTwoPanes())
            QTimer::singleShot(0, this, [this, s] { seleziona(s); });
    });
    const bool scelta = m_selezionata && m_selezionata->id == s.id;
    auto* c = new GlassCard(tap, QMargins(0, 0, 0, 0), scelta ? bvAlpha(BvColors::pink, 0.20) : BvColors::glassFill());
    c->setProperty("selezionata", scelta);
    return c;
}

void ScadenzarioFattureScreen::seleziona(const ScadenzaFattura& s)
{
    m_selezionata = s;
    auto* pannello = new QWidget;
    pannello->setObjectName(QStringLiteral("dettaglioScadenza"));
    auto* col = new QVBoxLayout(pannello);
    col->setContentsMargins(8, 8, 20, 20);
    col->addWidget(dettaglio(s));
    col->addStretch(1);
    m_pannelli->setSecondary(pannello);
    ricostruisci();
}

QWidget* ScadenzarioFattureScreen::dettaglio(const ScadenzaFattura& s) const
{
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setSpacing(6);
    const bool emessa = s.fonte == FonteScadenza::emessa;
    v->addWidget(new BvOcchiello(emessa ? QStringLiteral("Fattura emessa") : QStringLiteral("Fattura ricevuta")));
    v->addWidget(new BvLabel(s.controparte.isEmpty() ? (emessa ? QStringLiteral("Cliente") : QStringLiteral("Fornitore"))
                                                     : s.controparte,
                             {20, 800}));
    auto riga = [v](const QString& a, const QString& b) {
        auto* h = new QHBoxLayout;
        h->addWidget(new BvLabel(a, {13.5, 500, BvColors::textMut()}), 1);
        h->addWidget(new BvLabel(b, {13.5, 700}));
        v->addLayout(h);
    };
    riga(QStringLiteral("Numero"), s.numero.value_or(QStringLiteral("—")));
    riga(QStringLiteral("Data"), dataIt(s.data));
    riga(QStringLiteral("Scadenza"), dataIt(s.scadenza));
    riga(QStringLiteral("Imponibile"), euro2(s.imponibile));
    riga(QStringLiteral("Imposta"), euro2(s.imposta));
    riga(QStringLiteral("Totale"), euro2(s.totale));
    riga(QStringLiteral("Da saldare"), euro2(s.residuo()));
    const StatoInfo info = StatoInfo::di(s, Platform::clock().now().toLocalTime().date());
    v->addWidget(new BvLabel(info.testo, {13, 600, info.colore}));
    return new GlassCard(w);
}

QCoro::Task<> ScadenzarioFattureScreen::segnaPagata(ScadenzaFattura s)
{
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
