#include "screens/dashboard/dashboard_screen.h"

#include "core/errors.h"
#include "core/live_stream.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/dashboard/dashboard_forfettario.h"
#include "screens/dashboard/dashboard_impresa.h"
#include "services/bilancio_service.h"
#include "services/fatture_service.h"
#include "services/incassi_service.h"
#include "services/profilo_service.h"
#include "services/rates_config.h"
#include "widgets/bv_spinner.h"
#include "widgets/bv_vuoto.h"

#include <QDebug>
#include <QVBoxLayout>

DashboardBody::DashboardBody(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardBody"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void DashboardBody::imposta(const std::optional<ProfiloFiscale>& profilo, const DatiDashboard& dati, int anno)
{
    if (!profilo) {
        if (m_tipo != Tipo::vuoto)
            sostituisci(new BvVuoto(BvIcon("spa"), QStringLiteral("Imposta il tuo profilo fiscale"),
                                    QStringLiteral("Dimmi la tua attività e la cassa previdenziale: da lì in poi, a "
                                                   "ogni incasso, saprai esattamente quanto mettere da parte.")),
                        Tipo::vuoto);
        return;
    }
    const RatesConfig& rates = RatesService::instance().config();
    switch (profilo->tipo) {
    case TipoSoggetto::societa:
        if (m_tipo == Tipo::societa)
            static_cast<SocietaDashboard*>(m_dashboard)->aggiorna(dati.ricavi, dati.costi, dati.fonte);
        else
            sostituisci(new SocietaDashboard(profilo->ragioneSociale, profilo->formaSocietaria, rates, dati.ricavi,
                                             dati.costi, dati.fonte),
                        Tipo::societa);
        return;
    case TipoSoggetto::ordinario:
        if (m_tipo == Tipo::ordinario)
            static_cast<OrdinarioDashboard*>(m_dashboard)->aggiorna(dati.ricavi, dati.costi, dati.fonte);
        else
            sostituisci(new OrdinarioDashboard(profilo->toCalcolo(Platform::clock().now().date()), rates, dati.ricavi,
                                               dati.costi, dati.fonte),
                        Tipo::ordinario);
        return;
    case TipoSoggetto::forfettario:
        break;
    }
    if (m_tipo == Tipo::forfettario && m_profiloForfettario == profilo && m_ricaviForfettario == dati.ricaviForfettario)
        return;
    m_profiloForfettario = profilo;
    m_ricaviForfettario = dati.ricaviForfettario;
    sostituisci(new ForfettarioDashboard(*profilo, dati.ricaviForfettario, anno), Tipo::forfettario);
}

void DashboardBody::sostituisci(QWidget* nuovo, Tipo tipo)
{
    if (m_dashboard) {
        m_layout->replaceWidget(m_dashboard, nuovo);
        delete m_dashboard;
    } else {
        m_layout->addWidget(nuovo);
    }
    if (isVisible())
        nuovo->show();
    m_dashboard = nuovo;
    m_tipo = tipo;
}

DashboardScreen::DashboardScreen(QWidget* parent) : GlassBackground(nullptr, parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    m_anno = Platform::clock().now().date().year();
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(0, 0, 0, 0);
    m_attesa = new BvSpinner;
    v->addWidget(m_attesa, 0, Qt::AlignCenter);
    m_body = new DashboardBody;
    m_body->hide();
    v->addWidget(m_body, 1);
    setChild(pagina);

    segui(ProfiloService::instance().watch(), [this](const std::optional<std::optional<ProfiloFiscale>>& p) {
        m_profiloArrivato = true;
        m_profilo = p ? *p : std::nullopt;
    });
    segui(IncassiService::instance().watchAnno(m_anno),
          [this](const std::optional<ElencoAnno<Incasso>>& v) { m_incassi = v ? v->voci : QList<Incasso>(); });
    segui(FattureService::instance().watchAnno(m_anno),
          [this](const std::optional<ElencoAnno<FatturaDoc>>& v) { m_fatture = v ? v->voci : QList<FatturaDoc>(); });
    segui(BilancioService::instance().watchAll(),
          [this](const std::optional<QList<Bilancio>>& v) { m_bilanci = v.value_or(QList<Bilancio>()); });
}

DashboardScreen::~DashboardScreen() = default;

// A list that fails counts as empty (a profile that fails, as missing); nothing here shows an error.
template <typename T, typename F>
void DashboardScreen::segui(std::unique_ptr<T> stream, F applica)
{
    T* s = stream.get();
    s->onError(this, [this, applica](std::exception_ptr e) {
        qWarning().noquote() << "[dashboard] lista non letta:" << errorText(e);
        applica(std::nullopt);
        richiediRicostruzione();
    });
    s->onValue(this, [this, applica](const auto& v) {
        applica(std::optional<std::decay_t<decltype(v)>>(v));
        richiediRicostruzione();
    });
    m_streams.push_back(std::move(stream));
}

void DashboardScreen::richiediRicostruzione()
{
    // Lists that arrive in one turn of the event loop make one rebuild.
    if (m_ricostruzioneChiesta)
        return;
    m_ricostruzioneChiesta = true;
    QMetaObject::invokeMethod(this, [this] {
        m_ricostruzioneChiesta = false;
        ricostruisci();
    }, Qt::QueuedConnection);
}

void DashboardScreen::ricostruisci()
{
    if (!m_profiloArrivato)
        return;
    m_dati = DatiDashboard::calcola(m_incassi, m_fatture, m_bilanci, m_anno);
    ++m_ricostruzioni;
    m_attesa->hide();
    m_body->show();
    m_body->imposta(m_profilo, m_dati, m_anno);
}
