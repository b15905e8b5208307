#include "screens/fatture/ricevute_section.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/fatture/codice_sdi_card.h"
#include "services/comuni/messaggio_errore.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fatture_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_label.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_sezione.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace {
enum Pagina { kCodiceSdi, kElenco, kErrore };
} // namespace

RicevuteSection::RicevuteSection(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ricevuteSection"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto* testa = new QHBoxLayout;
    testa->setContentsMargins(4, 0, 0, 0);
    testa->addWidget(new BvOcchiello(QStringLiteral("Fatture ricevute")), 1, Qt::AlignVCenter);
    m_sincronizza = new BvBottoneTenue("sync", QStringLiteral("Sincronizza"), [this] { avviaSincronizzazione(); });
    m_sincronizza->setObjectName(QStringLiteral("sincronizzaRicevute"));
    testa->addWidget(m_sincronizza);
    m_attesa = new BvSpinner(22, 2.5, BvColors::pink);
    m_attesa->hide();
    testa->addWidget(m_attesa);
    col->addLayout(testa);

    m_corpo = new QStackedWidget;
    m_corpo->addWidget(new CodiceSdiCard);
    m_elenco = new QWidget;
    m_righeLayout = new QVBoxLayout(m_elenco);
    m_righeLayout->setContentsMargins(0, 0, 0, 0);
    m_righeLayout->setSpacing(0);
    m_corpo->addWidget(new GlassCard(m_elenco, QMargins(16, 4, 16, 4)));
    auto* errore = new QWidget;
    auto* e = new QHBoxLayout(errore);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(12);
    m_errore = new BvLabel(QString(), {13, 500, BvColors::textDim(), 1.35});
    m_errore->setObjectName(QStringLiteral("erroreRicevute"));
    m_errore->setWordWrap(true);
    e->addWidget(m_errore, 1);
    m_riprova = new BvBottoneTenue("refresh", QStringLiteral("Riprova"), [this] { ascolta(); });
    e->addWidget(m_riprova, 0, Qt::AlignVCenter);
    m_corpo->addWidget(new GlassCard(errore));
    col->addWidget(m_corpo);
    // The stack takes the height of the page it shows, not of its tallest one.
    connect(m_corpo, &QStackedWidget::currentChanged, this, [this](int i) {
        for (int k = 0; k < m_corpo->count(); ++k)
            m_corpo->widget(k)->setSizePolicy(QSizePolicy::Preferred,
                                              k == i ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        m_corpo->adjustSize();
    });
    m_corpo->setCurrentIndex(kElenco);
    m_corpo->setCurrentIndex(kCodiceSdi);
    ascolta();
}

void RicevuteSection::ascolta()
{
    m_caricata = false;
    mostra({});
    const int anno = Platform::clock().now().toLocalTime().date().year();
    m_stream = FattureService::instance().watchAnno(anno);
    m_stream->onValue(this, [this](const ElencoAnno<FatturaDoc>& e) {
        m_caricata = true;
        mostra(e.voci);
    });
    m_stream->onError(this, [this](std::exception_ptr e) {
        QString testo;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            testo = MessaggioErrore::perUtente(ex, QStringLiteral("Fatture ricevute non caricate"), "fatture");
        }
        m_caricata = true;
        m_righe.clear();
        m_errore->setText(testo);
        m_corpo->setCurrentIndex(kErrore);
    });
}

void RicevuteSection::mostra(const QList<FatturaDoc>& voci)
{
    // Only the newest few are shown: a year's received invoices are ranked by their instants,
    // taken once, and only those few copied. Equal dates keep the register's order.
    std::vector<std::pair<qint64, qsizetype>> ordine;
    ordine.reserve(size_t(voci.size()));
    for (qsizetype i = 0; i < voci.size(); ++i) {
        const FatturaDoc& f = voci.at(i);
        if (!f.emessa)
            ordine.emplace_back(f.data.isValid() ? f.data.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), i);
    }
    const auto primi = ordine.begin() + std::min<qsizetype>(qsizetype(ordine.size()), kMassimo);
    std::partial_sort(ordine.begin(), primi, ordine.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    m_righe.clear();
    m_righe.reserve(primi - ordine.begin());
    for (auto it = ordine.begin(); it != primi; ++it)
        m_righe.append(voci.at(it->second));
    while (QLayoutItem* it = m_righeLayout->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    for (int i = 0; i < m_righe.size(); ++i) {
        if (i > 0)
            m_righeLayout->addWidget(new BvLinea);
        m_righeLayout->addWidget(riga(m_righe[i]));
    }
    m_corpo->setCurrentIndex(m_righe.isEmpty() ? kCodiceSdi : kElenco);
}

QWidget* RicevuteSection::riga(const FatturaDoc& f) const
{
    auto* w = new QWidget;
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 11, 0, 11);
    r->setSpacing(12);
    auto* col = new QVBoxLayout;
    col->setSpacing(2);
    const QString nome = f.controparteNome.value_or(QString()).trimmed();
    auto* fornitore = new BvLabel(nome.isEmpty() ? QStringLiteral("Fornitore") : nome, {14, 700});
    fornitore->setElided(true);
    col->addWidget(fornitore);
    QString sotto = QLocale(QLocale::Italian).toString(f.data.date(), QStringLiteral("dd/MM/yyyy"));
    const QString numero = f.numero.value_or(QString()).trimmed();
    if (!numero.isEmpty())
        sotto += QStringLiteral(" · n. ") + numero;
    col->addWidget(new BvLabel(sotto, {12, 400, BvColors::textMut()}));
    r->addLayout(col, 1);
    r->addWidget(new BvLabel(euro2(f.importo), {14, 700}), 0, Qt::AlignVCenter);
    return w;
}

bool RicevuteSection::mostraCodiceSdi() const
{
    return m_corpo->currentIndex() == kCodiceSdi;
}

bool RicevuteSection::inErrore() const
{
    return m_corpo->currentIndex() == kErrore;
}

QString RicevuteSection::testoErrore() const
{
    return inErrore() ? m_errore->text() : QString();
}

void RicevuteSection::imposta(bool sincronizzando)
{
    m_sincronizzando = sincronizzando;
    m_sincronizza->setVisible(!sincronizzando);
    m_attesa->setVisible(sincronizzando);
}

QCoro::Task<> RicevuteSection::avviaSincronizzazione()
{
    if (m_sincronizzando)
        co_return;
    QPointer<RicevuteSection> self(this);
    imposta(true);
    std::optional<EsitoPassive> esito;
    QString errore;
    try {
        esito = co_await EmissioneService::instance().sincronizzaPassive();
    } catch (const std::exception& e) {
        errore = errorText(e);
    }
    if (!self)
        co_return;
    if (esito)
        BvSnack::show(this, esito->messaggio(), esito->tuttoScartato() ? 8s : 3s);
    else
        BvSnack::show(this, QStringLiteral("Sincronizzazione non riuscita: ") + errore);
    imposta(false);
}
