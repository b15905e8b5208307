#include "screens/dashboard/dashboard_screen.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/dashboard/dashboard_impresa.h"
#include "screens/dashboard/forfettario_dashboard.h"
#include "services/bilancio/bilancio_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"

#include <QCoreApplication>
#include <QVBoxLayout>

DashboardBody::DashboardBody(QWidget* parent)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_custode(new QWidget(this)), m_carte(m_custode)
{
    setObjectName(QStringLiteral("dashboardBody"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_custode->hide();
}

DashboardBody::~DashboardBody() = default;

DashboardBody::Tipo DashboardBody::tipoDi(const std::optional<ProfiloFiscale>& profilo)
{
    if (!profilo)
        return Tipo::vuoto;
    switch (profilo->tipo) {
    case TipoSoggetto::societa:
        return Tipo::societa;
    case TipoSoggetto::ordinario:
        return Tipo::ordinario;
    case TipoSoggetto::forfettario:
        break;
    }
    return Tipo::forfettario;
}

void DashboardBody::prepara(const std::optional<ProfiloFiscale>& profilo, int anno)
{
    if (m_tipo == tipoDi(profilo))
        return;
    costruisci(profilo, DatiDashboard(), anno);
    m_preparataCon = profilo;
}

void DashboardBody::imposta(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno,
                            bool completo)
{
    // Made ahead for another profile than the one it now shows: made again from this one.
    if (m_preparataCon && m_preparataCon != profilo)
        m_tipo.reset();
    m_preparataCon.reset();
    const Tipo tipo = tipoDi(profilo);
    if (m_tipo != tipo)
        costruisci(profilo, dati, anno);
    else if (tipo == Tipo::societa)
        static_cast<SocietaDashboard*>(m_dashboard)->aggiorna(dati.ricavi, dati.costi, dati.fonte);
    else if (tipo == Tipo::ordinario)
        static_cast<OrdinarioDashboard*>(m_dashboard)->aggiorna(dati.ricavi, dati.costi, dati.fonte);
    if (tipo == Tipo::forfettario)
        static_cast<ForfettarioDashboard*>(m_dashboard)->imposta(*profilo, dati.ricaviForfettario, completo);
}

void DashboardBody::costruisci(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno)
{
    const Tipo tipo = tipoDi(profilo);
    const RatesConfig& rates = RatesService::instance().config();
    switch (tipo) {
    case Tipo::vuoto:
        sostituisci(
            [] {
                return new BvVuoto(BvIcon("spa"), QStringLiteral("Imposta il tuo profilo fiscale"),
                                   QStringLiteral("Dimmi la tua attività e la cassa previdenziale: da lì in poi, "
                                                  "a ogni incasso, saprai esattamente quanto mettere da parte."));
            },
            tipo);
        return;
    case Tipo::societa:
        sostituisci(
            [&] {
                return new SocietaDashboard(m_carte, profilo->ragioneSociale, profilo->formaSocietaria, rates,
                                            dati.ricavi, dati.costi, dati.fonte, this);
            },
            tipo);
        return;
    case Tipo::ordinario:
        sostituisci(
            [&] {
                return new OrdinarioDashboard(m_carte, profilo->toCalcolo(Platform::clock().now().date()), rates,
                                              dati.ricavi, dati.costi, dati.fonte, this);
            },
            tipo);
        return;
    case Tipo::forfettario:
        sostituisci([&] { return new ForfettarioDashboard(m_carte, anno, this); }, tipo);
        return;
    }
}

void DashboardBody::sostituisci(const std::function<QWidget*()>& crea, Tipo tipo)
{
    // The lent cards come back before the next dashboard is made, which borrows them.
    if (m_dashboard)
        m_carte.riprendi();
    QWidget* nuovo = crea();
    if (m_dashboard) {
        delete m_layout->replaceWidget(m_dashboard, nuovo);
        delete m_dashboard;
    } else {
        m_layout->addWidget(nuovo);
    }
    if (isVisible())
        nuovo->show();
    m_dashboard = nuovo;
    m_tipo = tipo;
}

DashboardScreen::DashboardScreen(QWidget* parent)
    : GlassBackground(nullptr, parent), m_sorgenti(QStringLiteral("dashboard"), [this] { ricostruisci(); })
{
    setObjectName(QStringLiteral("dashboardScreen"));
    m_anno = Platform::clock().now().date().year();
    // The page's own lists are asked for before the cards' (whose loads start
    // as they are made): the dashboard is then built while the cards' larger
    // answers are still on their way, not after them.
    // A list that fails counts as empty (a profile that fails, as missing); nothing here shows an error.
    SorgentiLive& s = m_sorgenti;
    s.segui(ProfiloService::instance().watch(), [this](const std::optional<std::optional<ProfiloFiscale>>& p) {
        m_profiloArrivato = true;
        m_profilo = p ? *p : std::nullopt;
        if (m_profilo && m_profilo->tipo == TipoSoggetto::forfettario)
            seguiIncassi();
    });
    s.segui(FattureService::instance().watchAnno(m_anno), [this](const std::optional<ElencoAnno<FatturaDoc>>& v) {
        m_registro = RegistroDashboard::di(v ? v->voci : QList<FatturaDoc>());
    });
    s.segui(BilancioService::instance().watchAll(),
            [this](const std::optional<QList<Bilancio>>& v) { m_bilanci = v.value_or(QList<Bilancio>()); });

    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    m_attesa = new BvSpinner;
    v->addWidget(m_attesa, 0, Qt::AlignCenter);
    m_body = new DashboardBody;
    m_body->hide();
    v->addWidget(m_body, 1);
    setChild(pagina);
}

DashboardScreen::~DashboardScreen() = default;

void DashboardScreen::seguiIncassi()
{
    if (m_incassiSeguiti)
        return;
    m_incassiSeguiti = true;
    m_sorgenti.segui(IncassiService::instance().watchAnno(m_anno), [this](const std::optional<ElencoAnno<Incasso>>& v) {
        m_incassi = IncassiForfettario::di(v ? v->voci : QList<Incasso>(), m_anno);
    });
}

void DashboardScreen::ricostruisci()
{
    // One build once the page's lists are all in (a failed one counts), not one per list as it comes:
    // the spinner stays until then. The regime's dashboard is made meanwhile, out of sight, while
    // the year is on its way: once it is in, only its figures are left to set.
    if (!m_profiloArrivato)
        return;
    if (!m_sorgenti.tutteArrivate()) {
        m_body->prepara(m_profilo, m_anno);
        return;
    }
    m_dati = DatiDashboard::daRiepiloghi(m_incassi, m_registro, m_bilanci, m_anno);
    ++m_ricostruzioni;
    m_completo = m_sorgenti.tutteArrivate();
    // The figures go in while the body is still out of sight, so it shows and is laid out
    // once, with them; and at the size the page gives it, not first at a stale one.
    m_body->imposta(m_profilo, m_dati, m_anno, m_completo);
    m_attesa->hide();
    if (m_body->isHidden())
        m_body->setGeometry(m_body->parentWidget()->contentsRect());
    m_body->show();
    // Laid out before its first paint: the figures' cards, and the scroll bar they may bring, would
    // otherwise reach their sizes one posted pass per level, after a paint of the page as it was.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
