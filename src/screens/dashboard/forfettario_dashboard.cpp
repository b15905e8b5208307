/*
 * Lays out the flat-rate dashboard once, then fills it with figures worked out from a profile and
 * a revenue total. The constructor borrows cards from CarteDashboard and sets PostoCarta places
 * among them. `imposta` computes the figures, puts newly made widgets in those places and passes
 * numbers to the borrowed hero, assistant and fund cards. The amounts in the hero, the breakdown
 * and the fund card come from one EsitoFiscale, so they agree with each other.
 */
#include "screens/dashboard/forfettario_dashboard.h"

#include "core/euro_format.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/models/voce_cassa.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/assistente/assistente_entry_card.h"
#include "screens/dashboard/carte_dashboard.h"
#include "screens/dashboard/dashboard_ui.h"
#include "screens/dashboard/hero_salvadanaio.h"
#include "screens/dashboard/posto_carta.h"
#include "screens/dashboard/scadenze_da_completare_card.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenze/soglia_limite_card.h"
#include "screens/scadenzario/crediti_scaduti_card.h"
#include "services/profilo/rates_service.h"
#include "services/scadenze/salvadanaio_service.h"
#include "widgets/bv_cifra.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_sezione.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using DashboardUi::r2;
using DashboardUi::testo;

namespace {

// There is no default case, so a compiler that checks enum switches can point out a level added
// later. Until it gets its own case, such a level would come out green.
QColor colorePillola(PillolaLimite::Livello l)
{
    switch (l) {
    case PillolaLimite::Livello::superato:
        return BvColors::red;
    case PillolaLimite::Livello::vicino:
        return BvColors::amber;
    case PillolaLimite::Livello::sottoControllo:
        break;
    }
    return BvColors::green;
}

// Follows the same levels as `colorePillola`; a change to one needs the matching change in the
// other, or icon and colour would disagree.
BvIcon iconaPillola(PillolaLimite::Livello l)
{
    switch (l) {
    case PillolaLimite::Livello::superato:
        return BvIcon("error");
    case PillolaLimite::Livello::vicino:
        return BvIcon("warning");
    case PillolaLimite::Livello::sottoControllo:
        break;
    }
    return BvIcon("check_circle");
}

// Rows are added as they come, without the null check the page columns make, so callers pass real
// widgets. The icon may be left out.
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

// `carte` is used only during construction, but the hero, assistant and fund pointers taken from
// it are kept. DashboardBody calls `riprendi` on the lent cards before it deletes this widget, so
// they outlive it. The places hold the page order while their contents change.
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
    // The side cards are passed first below, while ColonneDashboard takes the main ones first.
    // Both lists have the same type, so a swap would compile and only show on screen.
    const QList<QWidget*> laterali{m_assistente, m_fondo, carte.doveMettere(), carte.contiIncassi()};
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(DashboardUi::bvDashboardColonne(laterali, principali, inAlto, this));
}

// `m_profilo` starts empty and equals no profile, so the first call builds the cards even with
// zero revenue. Later calls recompute only when profile or revenue differ, so the figures date
// from the last such change.
void ForfettarioDashboard::imposta(const ProfiloFiscale& profilo, double ricavi, bool completo)
{
    // Only the hero cares that the figures became whole: it may publish them now.
    if (m_profilo == profilo && m_ricavi == ricavi) {
        m_hero->setCompleto(completo);
        return;
    }
    m_profilo = profilo;
    m_ricavi = ricavi;
    // One reading of the clock serves every calculation below, so they cannot fall on different
    // days around midnight.
    const QDateTime ora = Platform::clock().now();
    const RatesConfig& rates = RatesService::instance().config();
    const ProfiloCalcolo calcolo = profilo.toCalcolo(ora.date());
    // `f` and `e` refer into `m_figure`, so it must not be assigned again while this method still
    // uses them.
    m_figure = FigureForfettario::calcola(calcolo, rates, ricavi, ora);
    const FigureForfettario& f = m_figure;
    const EsitoFiscale& e = f.esito;

    const std::optional<Scadenza> prossima = prossimaForfettario(e, profilo.cassa, rates, calcolo, ora.date());
    const QList<Scadenza> scadenze = ScadenzeBuilder::build(m_anno, calcolo, profilo.cassa, rates, e);
    // The long label goes in the breakdown row, the short one to the fund card.
    const QString etichettaLunga = etichettaContributi(rates, profilo.cassa, profilo.cassaProfessionaleId, 24);
    const QString etichettaBreve = etichettaContributi(rates, profilo.cassa, profilo.cassaProfessionaleId, 20);

    auto* pillola = new StatusPill(f.pillola.testo, colorePillola(f.pillola.livello), iconaPillola(f.pillola.livello));
    pillola->setObjectName(QStringLiteral("pillolaLimite"));
    // The stretch after the pill keeps it at its own width on the left instead of across the page.
    auto* rigaPillola = new QWidget;
    auto* hp = new QHBoxLayout(rigaPillola);
    hp->setContentsMargins(0, 0, 0, 0);
    hp->addWidget(pillola);
    hp->addStretch(1);
    m_pillola->metti(rigaPillola);

    // The hero gets the whole amount due; savings and paid forms reach it separately, through the
    // fund card's signals.
    m_hero->imposta(e.totale, scadenze, f.ricaviAttesiResidui, f.quotaAccantonamento, completo);
    // Only a negative net turns red: exactly zero is still green.
    auto* numeri = new BvNumeri({
        {QStringLiteral("Incassato ") + QString::number(m_anno), euro(e.ricavi), std::nullopt},
        {QStringLiteral("Ti resta"), euro(e.netto), e.netto >= 0 ? BvColors::green : BvColors::red},
        {QStringLiteral("Accantoni"), f.accantoni(), std::nullopt},
    });
    numeri->setObjectName(QStringLiteral("numeriForfettario"));
    m_numeri->metti(numeri);
    m_soglia->metti(new SogliaLimiteCard(ricavi, f.limite));
    QWidget* proiezione = nullptr;
    // With no revenue there is nothing to project, and `proiezione` stays null.
    if (ricavi > 0) {
        QList<QWidget*> righe{testo(f.testoProiezione(), 14, 500)};
        // The same flag adds the warning strip and turns the section's icon red, so the two appear
        // together.
        if (f.oltreLimite) {
            auto* fascia = new BvFascia(BvIcon("warning"), f.testoOltreLimite(), BvColors::red);
            fascia->setObjectName(QStringLiteral("fasciaOltreLimite"));
            righe << fascia;
        }
        proiezione = sezione(QStringLiteral("Proiezione fine anno"), righe,
                             new BvIconView(BvIcon("trending_up"), 22,
                                            f.oltreLimite ? BvColors::red : BvColors::indigo));
        proiezione->setObjectName(QStringLiteral("sezioneProiezione"));
    }
    // Called even with null, so that a section made for earlier revenue is not simply left in
    // place when the revenue goes back to zero.
    m_proiezione->metti(proiezione);
    auto* linea = new BvLinea;
    // The rows only print fields of `e`; the minus and equals signs are part of the labels and
    // nothing is computed here. A change to how EsitoFiscale is worked out must keep these labels
    // true.
    m_comeCiArrivo->metti(
        sezione(QStringLiteral("Come ci arrivo"), {r2(QStringLiteral("Reddito imponibile lordo"), euro(e.redditoLordo)),
                                                   r2(QStringLiteral("− ") + etichettaLunga, euro(e.inps)),
                                                   r2(QStringLiteral("= Imponibile netto"), euro(e.imponibile)),
                                                   r2(QStringLiteral("Imposta sostitutiva"), euro(e.imposta)), linea,
                                                   r2(QStringLiteral("Totale da versare"), euro(e.totale), true)}));

    m_assistente->setContesto(f.contesto(calcolo));
    IngressiFondoTasse fondo;
    fondo.dovuto = e.totale;
    fondo.dovutoImposte = e.imposta;
    fondo.dovutoContributi = e.inps;
    fondo.etichettaQuotaContributi = etichettaBreve;
    // With no next deadline the three fields keep the defaults of IngressiFondoTasse.
    if (prossima) {
        fondo.prossimaTitolo = prossima->titolo;
        fondo.prossimaData = prossima->data;
        fondo.prossimoImporto = prossima->importo;
    }
    // The same list the hero received, so both cards work from the same deadlines.
    fondo.scadenze = scadenze;
    m_fondo->imposta(fondo);
}
