#include "screens/scadenze/scadenze_screen.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/italian_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenze/f24_card.h"
#include "screens/scadenze/prospetto_anno_card.h"
#include "screens/scadenze/recap_scadenze_card.h"
#include "screens/scadenze/scadenza_tile.h"
#include "screens/scadenze/scadenze_ui.h"
#include "services/bilancio/bilancio_service.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "services/scadenze/f24_pdf_service.h"
#include "services/scadenze/f24_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_occhiello.h"
#include "widgets/bv_snack.h"

#include <QPointer>
#include <QVBoxLayout>

using ScadenzeUi::testo;

namespace {

constexpr qreal kLarghezzaScadenze = 900;

} // namespace

template <typename T> void ScadenzeScreen::prendi(T& campo, T nuovo)
{
    if (campo == nuovo)
        return;
    campo = std::move(nuovo);
    ++m_versione;
}

ScadenzeScreen::ScadenzeScreen(QWidget* parent)
    : GlassBackground(nullptr, parent), m_sorgenti(QStringLiteral("scadenze"), [this] {
        // Once per turn of the event loop, whichever lists came in it: the page shows at once
        // what there is, and a list that comes late (or fails) changes it when it comes.
        if (m_versione != m_versioneMostrata)
            ricostruisci();
    })
{
    setObjectName(QStringLiteral("scadenzeScreen"));
    m_colonna = new QWidget;
    m_layout = new QVBoxLayout(m_colonna);
    m_layout->setContentsMargins(20, 16, 20, 32);
    m_layout->setSpacing(0);
    m_scorrimento = new BvColonnaScorrevole(m_colonna, kLarghezzaScadenze);
    setChild(m_scorrimento);

    // A list that fails counts as its default from then on.
    const int y = Platform::clock().now().date().year();
    SorgentiLive& s = m_sorgenti;
    s.segui(ProfiloService::instance().watch(), [this](const std::optional<std::optional<ProfiloFiscale>>& v) {
        prendi(m_ingressi.profilo, v ? *v : std::nullopt);
    });
    s.segui(IncassiService::instance().watchAnno(y), [this](const std::optional<ElencoAnno<Incasso>>& v) {
        prendi(m_ingressi.incassi, v ? v->voci : QList<Incasso>());
    });
    s.segui(FattureService::instance().watchAnno(y), [this](const std::optional<ElencoAnno<FatturaDoc>>& v) {
        prendi(m_ingressi.fatture, v ? v->voci : QList<FatturaDoc>());
    });
    s.segui(FattureService::instance().watchAnno(y - 1), [this](const std::optional<ElencoAnno<FatturaDoc>>& v) {
        prendi(m_ingressi.fatturePrecedenti, v ? v->voci : QList<FatturaDoc>());
    });
    s.segui(BilancioService::instance().watchAll(), [this](const std::optional<QList<Bilancio>>& v) {
        prendi(m_ingressi.bilanci, v.value_or(QList<Bilancio>()));
    });
    s.segui(F24Service::instance().watchAnno(y), [this](const std::optional<QList<F24Pagamento>>& v) {
        prendi(m_f24Anno, v.value_or(QList<F24Pagamento>()));
    });
    s.segui(F24Service::instance().watchAnno(y + 1), [this](const std::optional<QList<F24Pagamento>>& v) {
        prendi(m_f24Prossimo, v.value_or(QList<F24Pagamento>()));
    });
    s.segui(F24Service::instance().watchDaPagare(), [this](const std::optional<QList<F24Pagamento>>& v) {
        prendi(m_ingressi.daPagare, v.value_or(QList<F24Pagamento>()));
    });
    costruisciCorpo();
    // The reads go out now: the lists the session holds answer at once and are in the first
    // page, the others change it as they come.
    s.avvia();
    ricostruisci();
}

ScadenzeScreen::~ScadenzeScreen() = default;

void ScadenzeScreen::ricostruisci()
{
    m_versioneMostrata = m_versione;
    m_ingressi.f24 = m_f24Anno + m_f24Prossimo;
    m_quadro = QuadroScadenze::calcola(m_ingressi, RatesService::instance().config(), Platform::clock().now());
    ++m_ricostruzioni;
    // Hidden while its parts change: each part shown in a page on screen would lay the whole
    // window out again at once; shown back once, it is laid out once.
    const bool visibile = m_corpo->isVisible();
    if (visibile)
        m_corpo->hide();
    m_anno->setText(QStringLiteral("Anno ") + QString::number(m_quadro.anno));
    sostituisci(m_sopra, costruisciSopra());
    const qsizetype n = m_quadro.scadenze.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i < m_tiles.size()) {
            m_tiles[i]->mostra(m_quadro, i);
            m_tiles[i]->show();
        } else {
            auto* t = new ScadenzaTile(m_quadro, i, m_corpo);
            m_tiles.append(t);
            m_lista->addWidget(t);
        }
    }
    for (qsizetype i = n; i < m_tiles.size(); ++i)
        m_tiles[i]->hide();
    m_tileMostrate = n;
    sostituisci(m_sotto, costruisciSotto());
    if (visibile)
        m_corpo->show();
}

void ScadenzeScreen::sostituisci(QWidget*& vecchio, QWidget* nuovo)
{
    if (!vecchio->findChild<QWidget*>()) {
        // The empty place of the first page: gone at once, or its deletion at the next turn
        // would lay the page out and paint it again.
        delete m_colCorpo->replaceWidget(vecchio, nuovo);
        delete vecchio;
        nuovo->show();
        vecchio = nuovo;
        return;
    }
    delete m_colCorpo->replaceWidget(vecchio, nuovo);
    vecchio->hide();
    // Gone at the next turn (a flow of its cards may still be on the stack). Meanwhile the new
    // part is first among the body's children, so that a search finds its cards before the
    // old ones; taking the old part out instead would restyle it whole.
    vecchio->deleteLater();
    nuovo->lower();
    nuovo->show();
    vecchio = nuovo;
}

QList<ScadenzaTile*> ScadenzeScreen::tiles() const
{
    return m_tiles.mid(0, m_tileMostrate);
}

void ScadenzeScreen::costruisciCorpo()
{
    // Made in its place, the cards put into it: a finished body moved in would be restyled whole.
    m_corpo = new QWidget(m_colonna);
    m_corpo->setObjectName(QStringLiteral("corpoScadenze"));
    m_colCorpo = new QVBoxLayout(m_corpo);
    m_colCorpo->setContentsMargins(0, 0, 0, 0);
    m_colCorpo->setSpacing(14);

    auto* testa = new QVBoxLayout;
    testa->setSpacing(4);
    m_anno = new BvOcchiello(QString());
    testa->addWidget(m_anno);
    testa->addWidget(testo(QStringLiteral("Scadenze F24"), 28, 800));
    testa->addWidget(
        testo(QStringLiteral("Stime calcolate sui tuoi incassi e sulle tue fatture."), 13.5, 400, BvColors::textDim()));
    m_colCorpo->addLayout(testa);
    // Placeholders until the first estimate puts its parts in their place.
    m_sopra = new QWidget(m_corpo);
    m_colCorpo->addWidget(m_sopra);
    m_lista = new QVBoxLayout;
    m_lista->setSpacing(10);
    m_colCorpo->addLayout(m_lista);
    m_sotto = new QWidget(m_corpo);
    m_colCorpo->addWidget(m_sotto);
    auto* fonti = new GlassCard(testo(QStringLiteral("Date e aliquote derivano da quanto pubblicano gli enti: "
                                                     "https://www.agenziaentrate.gov.it e https://www.inps.it. In caso "
                                                     "di differenza, fa fede la fonte ufficiale."),
                                      11.5, 400, BvColors::textMut()));
    m_colCorpo->addWidget(fonti);
    m_layout->addWidget(m_corpo);
}

QWidget* ScadenzeScreen::parte(QVBoxLayout*& col)
{
    auto* w = new QWidget(m_corpo);
    col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    return w;
}

QWidget* ScadenzeScreen::costruisciSopra()
{
    const QuadroScadenze& q = m_quadro;
    const int y = q.anno;
    QVBoxLayout* col = nullptr;
    QWidget* sopra = parte(col);
    sopra->setObjectName(QStringLiteral("sopraScadenze"));
    col->addWidget(new RecapScadenzeCard(q));
    for (const CoperturaScadenze::Eccedenza& e : q.copertura.eccedenze) {
        col->addWidget(
            new BvFascia(BvIcon("help"),
                         QStringLiteral("Hai versato ") + euro2(e.importo) +
                             QStringLiteral(" in più. Il pagamento del ") + ScadenzeUi::giornoMese(e.data) +
                             QStringLiteral(
                                 " supera quello che c'era da pagare, ma l'eccedenza non corrisponde a nessuna rata "
                                 "successiva: non l'ho spostata da sola. Chiedi al commercialista se va portata in "
                                 "compensazione e su quale scadenza."),
                         BvColors::amber));
    }
    col->addWidget(new ProspettoAnnoCard(q));

    if (q.regime != TipoSoggetto::forfettario) {
        QWidget* fascia = nullptr;
        if (q.datiMancanti) {
            const QString testoMancanti =
                q.regime == TipoSoggetto::societa
                    ? QStringLiteral("Per stimare IRES e IRAP mi servono ricavi e costi: carica il bilancio ") +
                          QString::number(y) +
                          QStringLiteral(
                              " o importa le fatture dell'anno. Le date del calendario sono già quelle giuste.")
                    : QStringLiteral(
                          "Per stimare IRPEF, addizionali e contributi mi servono compensi e costi: carica il "
                          "bilancio ") +
                          QString::number(y) +
                          QStringLiteral(
                              " o importa le fatture dell'anno. Le date del calendario sono già quelle giuste.");
            fascia = new BvFascia(BvIcon("info"), testoMancanti, BvColors::amber);
        } else {
            fascia = new BvFascia(BvIcon("cloud_done"),
                                  QStringLiteral("Stime calcolate su ") + q.fonte + QStringLiteral(": ") +
                                      euro2(q.ricavi) + QStringLiteral(" di ricavi e ") + euro2(q.costi) +
                                      QStringLiteral(" di costi."),
                                  BvColors::indigo);
        }
        fascia->setObjectName(QStringLiteral("fasciaRicavi"));
        col->addWidget(fascia);
    }

    if (!q.daPagare.isEmpty())
        col->addWidget(new F24DaPagareCard(this, q.daPagare, q.oggi.date()));

    if (q.haImporti()) {
        auto* pdf = new BvBottoneTenue(BvIcon("picture_as_pdf"), QStringLiteral("Scarica prospetto F24 (PDF)"),
                                       [this] { scaricaProspetto(); });
        pdf->setObjectName(QStringLiteral("scaricaProspetto"));
        col->addWidget(pdf, 0, Qt::AlignLeft);
    }

    return sopra;
}

QWidget* ScadenzeScreen::costruisciSotto()
{
    const QuadroScadenze& q = m_quadro;
    const RatesConfig& rates = RatesService::instance().config();
    QVBoxLayout* col = nullptr;
    QWidget* sotto = parte(col);
    sotto->setObjectName(QStringLiteral("sottoScadenze"));
    col->addWidget(new F24PagatiCard(this, q.pagati));

    if (q.regime != TipoSoggetto::forfettario && q.periodicita) {
        // Through arg(): g++ 12 sees a false overflow in this builder chain around a conditional.
        const QString periodo = *q.periodicita == PeriodicitaIva::mensile ? QStringLiteral("mensile")
                                                                          : QStringLiteral("trimestrale");
        auto* iva = new BvFascia(BvIcon("calculate"),
                                 QStringLiteral("IVA %1: IVA a debito (fatture emesse) meno IVA a credito (ricevute), "
                                                "col riporto del credito. Importa le fatture per tenerla aggiornata.")
                                     .arg(periodo),
                                 BvColors::indigo);
        iva->setObjectName(QStringLiteral("fasciaIva"));
        col->addWidget(iva);
    }
    if (q.regime == TipoSoggetto::forfettario) {
        // The shares as the rates configure them, written "50%" like the rest of the line.
        const auto quota = [](double q) { return ItalianFormat::percentuale(q * 100).remove(QChar(0x00A0)); };
        auto* acconti = new BvFascia(
            BvIcon("edit_calendar"),
            QStringLiteral("Acconti col metodo storico (100% dell'imposta): 1ª rata ") +
                quota(rates.quotaPrimoAcconto) + QStringLiteral(" entro il ") + QString::number(rates.saldoGiorno) +
                u'/' + QString::number(rates.saldoMese) + QStringLiteral(", 2ª rata ") +
                quota(1 - rates.quotaPrimoAcconto) + QStringLiteral(" entro il ") +
                QString::number(rates.acconto2Giorno) + u'/' + QString::number(rates.acconto2Mese) +
                QStringLiteral(
                    ". I forfettari non versano IVA. Le date INPS fisse valgono per artigiani e commercianti."),
            BvColors::amber);
        acconti->setObjectName(QStringLiteral("fasciaForfettario"));
        col->addWidget(acconti);
    }
    return sotto;
}

void ScadenzeScreen::scaricaProspetto()
{
    const QList<F24Riga> righe = m_quadro.righePdf();
    const std::optional<ProfiloFiscale>& p = m_ingressi.profilo;
    const QString contribuente = p && p->ragioneSociale && !p->ragioneSociale->isEmpty()
                                     ? *p->ragioneSociale
                                     : QStringLiteral("Contribuente Brivana");
    const std::optional<QString> piva = p ? p->pIva : std::nullopt;
    [](QPointer<ScadenzeScreen> schermo, int anno, QString contribuente, std::optional<QString> piva,
       QList<F24Riga> righe) -> QCoro::Task<> {
        try {
            co_await F24PdfService::instance().condividi(anno, contribuente, piva, righe);
        } catch (...) {
            if (schermo && schermo->isVisible())
                BvSnack::show(schermo,
                              QStringLiteral("Generazione PDF non riuscita: ") + errorText(std::current_exception()));
        }
    }(this, m_quadro.anno, contribuente, piva, righe);
}
