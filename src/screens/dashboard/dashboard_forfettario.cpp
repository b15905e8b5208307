/*
 * Turns a tax profile and the revenue so far into the flat-rate page.
 * ForfettarioDashboard::imposta computes the estimate and hands it to the card slots, the
 * assistant, the hero and the tax fund card. The hero joins that estimate with the forms and
 * savings the fund card signals, and rebuilds whichever side changes, so the two can arrive in any
 * order. Its cards are borrowed from CarteDashboard, which must take them back before this page is
 * deleted, or they would be deleted with it.
 */
#include "screens/dashboard/dashboard_forfettario.h"

#include "core/euro_format.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/models/voce_cassa.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/assistente/assistente_entry_card.h"
#include "screens/dashboard/carte_dashboard.h"
#include "screens/dashboard/dashboard_ui.h"
#include "screens/dashboard/posto_carta.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenze/soglia_limite_card.h"
#include "screens/scadenzario/crediti_scaduti_card.h"
#include "services/scadenze/fondo_tasse_sync.h"
#include "services/profilo/rates_config.h"
#include "services/scadenze/salvadanaio_service.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_hero.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_sezione.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using DashboardUi::r2;
using DashboardUi::testo;

namespace {

// The lowest level leaves the switch and shares the final return with a value outside the enum.
// Without a default case the compiler can warn when a new level is not handled here.
QColor colorePillola(PillolaLimite::Livello l)
{
    switch (l) {
    case PillolaLimite::Livello::superato: return BvColors::red;
    case PillolaLimite::Livello::vicino: return BvColors::amber;
    case PillolaLimite::Livello::sottoControllo: break;
    }
    return BvColors::green;
}

BvIcon iconaPillola(PillolaLimite::Livello l)
{
    switch (l) {
    case PillolaLimite::Livello::superato: return BvIcon("error");
    case PillolaLimite::Livello::vicino: return BvIcon("warning");
    case PillolaLimite::Livello::sottoControllo: break;
    }
    return BvIcon("check_circle");
}

// The layout gives the rows to the section's body as their parent. Rows must not be null here:
// they are added without a check.
QWidget* sezione(const QString& titolo, const QList<QWidget*>& righe, QWidget* icona = nullptr)
{
    auto* corpo = new QWidget;
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    for (QWidget* r : righe)
        v->addWidget(r);
    return new BvSezione(titolo, icona, corpo);
}

} // namespace

HeroSalvadanaio::HeroSalvadanaio(FondoTasseCard* fondo, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("heroSalvadanaio"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // The hero does not ask the card for lists it has already signalled, so it must be constructed
    // before the first one goes out. The flag is kept apart from the list because an empty list is
    // a valid answer: a year without forms has still arrived.
    connect(fondo, &FondoTasseCard::f24Letti, this, [this](const QList<F24Pagamento>& l) {
        m_f24 = l;
        m_f24Arrivati = true;
        ricostruisci();
    });
    connect(fondo, &FondoTasseCard::versamentiLetti, this, [this](const QList<Versamento>& l) {
        m_versamenti = l;
        m_versamentiArrivati = true;
        ricostruisci();
    });
}

HeroSalvadanaio::~HeroSalvadanaio() = default;

void HeroSalvadanaio::imposta(double dovuto, QList<Scadenza> scadenze, double ricaviAttesiResidui, double quota,
                              bool completo)
{
    // Until this is set, lists that arrive early are stored and nothing is drawn; the rebuild
    // below then uses them.
    m_impostato = true;
    m_dovuto = dovuto;
    m_scadenze = std::move(scadenze);
    m_ricaviAttesi = ricaviAttesiResidui;
    m_quota = quota;
    m_completo = completo;
    ricostruisci();
}

void HeroSalvadanaio::setCompleto(bool completo)
{
    // An unchanged flag would rebuild the same figures and could publish them once more.
    if (completo == m_completo)
        return;
    m_completo = completo;
    ricostruisci();
}

void HeroSalvadanaio::ricostruisci()
{
    if (!m_impostato)
        return;
    const QDateTime ora = Platform::clock().now();
    // Lists that have not arrived are passed empty, so the hero can show an interim residue before
    // the savings and forms are known. The figures are kept in m_figure, which figure() exposes.
    m_figure = FigureHero::calcola(m_dovuto, m_scadenze, m_ricaviAttesi, m_versamenti, m_f24, ora);
    const FigureHero& h = m_figure;

    FondoTasse fondo;
    // With no uncovered deadline the date and title keep their defaults. The deadline carries a
    // day without a time, so the summary gets local midnight of that day.
    if (h.scoperte.prossima) {
        fondo.prossimaData = QDateTime(h.scoperte.prossima->data, QTime(0, 0));
        fondo.prossimoTitolo = h.scoperte.prossima->titolo;
    }
    fondo.accantonato = h.accantonato;
    fondo.dovuto = h.dovuto;
    fondo.prossimoImporto = h.scoperte.importo;
    fondo.residuo = h.residuo;
    fondo.ricaviAttesiResidui = h.ricaviAttesiResidui;
    fondo.sistemato = h.sistemato;
    // Only whole figures: a half-loaded page would publish a residue that the
    // next load contradicts, and each write reloads the lists that read the user's document.
    // The outcome never reaches the page; the sync throttles itself.
    if (m_completo && m_f24Arrivati && m_versamentiArrivati)
        FondoTasseSync::pubblica(fondo);

    // The same kicker: the figures change in place.
    if (m_hero && h.occhiello() == m_occhiello) {
        m_hero->setValue(euro(h.residuo));
        m_hero->setCaption(h.didascalia());
        m_hero->bar()->setValue(m_quota);
        return;
    }
    // The kicker is handed over at construction, so a different one takes a new BvHero, put where
    // the old one was. m_occhiello must be updated with it, since the test above compares against
    // it at the next rebuild.
    m_occhiello = h.occhiello();
    auto* nuovo = new BvHero(m_occhiello, euro(h.residuo), h.didascalia(), m_quota);
    nuovo->setObjectName(QStringLiteral("heroFondo"));
    if (m_hero) {
        m_layout->replaceWidget(m_hero, nuovo);
        delete m_hero;
    } else {
        m_layout->addWidget(nuovo);
    }
    // A child added to a parent already on screen is otherwise shown at a later turn of the event
    // loop, which would leave a gap where the old hero was. On a page not yet visible the child
    // appears together with it.
    if (isVisible())
        nuovo->show();
    m_hero = nuovo;
}

// The slots start empty and belong to this page for good; imposta puts new cards in them. The
// hero, the assistant and the fund card are kept as pointers because imposta updates them in place
// instead of making them again. Adding the borrowed cards to the columns moves them from the
// keeper to this page.
ForfettarioDashboard::ForfettarioDashboard(CarteDashboard& carte, int anno, QWidget* parent)
    : QWidget(parent), m_anno(anno)
{
    setObjectName(QStringLiteral("dashboardForfettario"));
    m_pillola = new PostoCarta(QStringLiteral("postoPillola"));
    m_hero = carte.hero();
    m_numeri = new PostoCarta;
    m_soglia = new PostoCarta;
    m_proiezione = new PostoCarta;
    m_comeCiArrivo = new PostoCarta;
    m_assistente = carte.assistente();
    m_fondo = carte.fondo();
    const QList<QWidget*> inAlto{carte.crediti(), carte.daCompletare(),
                                 DashboardUi::testata(carte.campanella(), QStringLiteral("Brivana")), m_pillola};
    const QList<QWidget*> principali{m_hero, m_numeri, m_soglia, m_proiezione, m_comeCiArrivo};
    const QList<QWidget*> laterali{m_assistente, m_fondo, carte.doveMettere(), carte.contiIncassi()};
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(DashboardUi::bvDashboardColonne(laterali, principali, inAlto));
}

// Rebuilds when the profile or the revenue differs from the last call. m_profilo starts empty and
// an empty optional equals no profile, so the first call goes through even with revenue 0, the
// initial value of m_ricavi.
void ForfettarioDashboard::imposta(const ProfiloFiscale& profilo, double ricavi, bool completo)
{
    // Only the hero cares that the figures became whole: it may publish them now.
    if (m_profilo == profilo && m_ricavi == ricavi) {
        m_hero->setCompleto(completo);
        return;
    }
    m_profilo = profilo;
    m_ricavi = ricavi;
    // One reading of the clock serves the calculation, the projection and the next deadline, so
    // they cannot fall on different days around midnight. The list of deadlines follows m_anno
    // instead, the year given at construction.
    const QDateTime ora = Platform::clock().now();
    const RatesConfig& rates = RatesService::instance().config();
    const ProfiloCalcolo calcolo = profilo.toCalcolo(ora.date());
    m_figure = FigureForfettario::calcola(calcolo, rates, ricavi, ora);
    const FigureForfettario& f = m_figure;
    const EsitoFiscale& e = f.esito;

    const std::optional<Scadenza> prossima = prossimaForfettario(e, profilo.cassa, rates, calcolo, ora.date());
    const QList<Scadenza> scadenze = ScadenzeBuilder::build(m_anno, calcolo, profilo.cassa, rates, e);
    // The same label for two places, told apart by the last argument: the first goes in the row of
    // "Come ci arrivo", the second in the fund card.
    const QString etichettaLunga = etichettaContributi(rates, profilo.cassa, profilo.cassaProfessionaleId, 24);
    const QString etichettaBreve = etichettaContributi(rates, profilo.cassa, profilo.cassaProfessionaleId, 20);

    auto* pillola = new StatusPill(f.pillola.testo, colorePillola(f.pillola.livello), iconaPillola(f.pillola.livello));
    pillola->setObjectName(QStringLiteral("pillolaLimite"));
    // The row's trailing stretch takes the spare width, so the pill stays at the left instead of
    // being widened.
    auto* rigaPillola = new QWidget;
    auto* hp = new QHBoxLayout(rigaPillola);
    hp->setContentsMargins(0, 0, 0, 0);
    hp->addWidget(pillola);
    hp->addStretch(1);
    m_pillola->metti(rigaPillola);

    // The hero gets the same list of deadlines as the fund card below, so both work from the same
    // dates and amounts.
    m_hero->imposta(e.totale, scadenze, f.ricaviAttesiResidui, f.quotaAccantonamento, completo);
    auto* numeri = new BvNumeri({
        {QStringLiteral("Incassato ") + QString::number(m_anno), euro(e.ricavi), std::nullopt},
        {QStringLiteral("Ti resta"), euro(e.netto), e.netto >= 0 ? BvColors::green : BvColors::red},
        {QStringLiteral("Accantoni"), f.accantoni(), std::nullopt},
    });
    numeri->setObjectName(QStringLiteral("numeriForfettario"));
    m_numeri->metti(numeri);
    m_soglia->metti(new SogliaLimiteCard(ricavi, f.limite));
    // Without revenue there is nothing to project: the pointer stays null and the slot is given no
    // card. With revenue the section has one row, or two when the projection passes the limit, and
    // in that case its icon turns red as well.
    QWidget* proiezione = nullptr;
    if (ricavi > 0) {
        QList<QWidget*> righe{testo(f.testoProiezione(), 14, 500)};
        if (f.oltreLimite) {
            auto* fascia = new BvFascia(BvIcon("warning"), f.testoOltreLimite(), BvColors::red);
            fascia->setObjectName(QStringLiteral("fasciaOltreLimite"));
            righe << fascia;
        }
        proiezione = sezione(QStringLiteral("Proiezione fine anno"), righe,
                             new BvIconView(BvIcon("trending_up"), 22, f.oltreLimite ? BvColors::red : BvColors::indigo));
        proiezione->setObjectName(QStringLiteral("sezioneProiezione"));
    }
    m_proiezione->metti(proiezione);
    // The rows follow the calculation from gross income to the total; the rule sets off the total,
    // the one row that passes true to r2.
    auto* linea = new BvLinea;
    m_comeCiArrivo->metti(sezione(QStringLiteral("Come ci arrivo"),
                                  {r2(QStringLiteral("Reddito imponibile lordo"), euro(e.redditoLordo)),
                                   r2(QStringLiteral("− ") + etichettaLunga, euro(e.inps)),
                                   r2(QStringLiteral("= Imponibile netto"), euro(e.imponibile)),
                                   r2(QStringLiteral("Imposta sostitutiva"), euro(e.imposta)), linea,
                                   r2(QStringLiteral("Totale da versare"), euro(e.totale), true)}));

    m_assistente->setContesto(f.contesto(calcolo));
    // The total is passed along with its two parts, tax and contributions, taken from the same
    // result as the rows above. The next deadline's fields keep their defaults when there is none.
    IngressiFondoTasse fondo;
    fondo.dovuto = e.totale;
    fondo.dovutoImposte = e.imposta;
    fondo.dovutoContributi = e.inps;
    fondo.etichettaQuotaContributi = etichettaBreve;
    if (prossima) {
        fondo.prossimaTitolo = prossima->titolo;
        fondo.prossimaData = prossima->data;
        fondo.prossimoImporto = prossima->importo;
    }
    fondo.scadenze = scadenze;
    m_fondo->imposta(fondo);
}
