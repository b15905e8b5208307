#include "screens/scadenze/fondo_tasse_card.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/live_stream.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "screens/scadenze/scadenze_ui.h"
#include "screens/scadenze/versamento_sheet.h"
#include "services/scadenze/f24_service.h"
#include "services/scadenze/salvadanaio_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sezione.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using ScadenzeUi::testo;

namespace {

QWidget* fondoQuota(const QString& etichetta, double dovuto, const std::optional<double>& coperti, const QColor& colore)
{
    auto* box = new GlassCard(nullptr, QMargins(12, 10, 12, 10), bvAlpha(colore, 0.12));
    box->setObjectName(QStringLiteral("quotaFondo"));
    QVBoxLayout* v = box->contentLayout();
    v->setSpacing(2);
    v->addWidget(testo(etichetta, 12, 600, BvColors::textDim()));
    v->addWidget(new BvLabel(euro(dovuto), {18, 800}));
    if (coperti)
        v->addWidget(testo(QStringLiteral("coperti ") + euro(*coperti), 12, 600,
                           *coperti >= dovuto - 0.005 ? BvColors::green : BvColors::amber));
    return box;
}

} // namespace

FondoTasseCard::FondoTasseCard(IngressiFondoTasse ingressi, QWidget* parent)
    : GlassCard(nullptr, {18, 16, 18, 16}, BvColors::glassFill(), parent), m_ingressi(std::move(ingressi))
{
    setObjectName(QStringLiteral("fondoTasseCard"));
    const int y = Platform::clock().now().date().year();
    m_streamF24 = F24Service::instance().watchAnno(y);
    m_streamF24->onError(this, [this](std::exception_ptr) {
        m_f24.clear();
        Q_EMIT f24Letti(m_f24);
        ricostruisci();
    });
    m_streamF24->onValue(this, [this](const QList<F24Pagamento>& l) {
        m_f24 = l;
        Q_EMIT f24Letti(m_f24);
        ricostruisci();
    });
    m_streamVersamenti = SalvadanaioService::instance().watchAnno(y);
    m_streamVersamenti->onError(this, [this](std::exception_ptr) {
        m_versamenti.clear();
        Q_EMIT versamentiLetti(m_versamenti);
        ricostruisci();
    });
    m_streamVersamenti->onValue(this, [this](const QList<Versamento>& l) {
        m_versamenti = l;
        Q_EMIT versamentiLetti(m_versamenti);
        ricostruisci();
    });
    ricostruisci();
}

FondoTasseCard::~FondoTasseCard() = default;

void FondoTasseCard::imposta(IngressiFondoTasse ingressi)
{
    m_ingressi = std::move(ingressi);
    ricostruisci();
}

QStringList FondoTasseCard::testi() const
{
    QStringList out;
    if (m_corpo) {
        for (BvLabel* l : m_corpo->findChildren<BvLabel*>())
            out << l->text();
    }
    return out;
}

void FondoTasseCard::ricostruisci()
{
    const QDateTime adesso = Platform::clock().now();
    m_figure = FondoTasseFigure::calcola(m_ingressi, m_f24, m_versamenti, adesso.date());
    const FondoTasseFigure& f = m_figure;
    const double dovuto = m_ingressi.dovuto;

    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvIconView(BvIcon("savings"), 22, BvColors::pink));
    testa->addWidget(testo(QStringLiteral("Il tuo fondo tasse"), 16, 800), 1);
    testa->addWidget(new BvLabel(QString::number(adesso.date().year()), {13, 600, BvColors::textMut()}));
    col->addLayout(testa);
    auto* cifra = new QHBoxLayout;
    auto* sistemato = new BvLabel(euro(f.sistemato), {30, 900});
    sistemato->setObjectName(QStringLiteral("sistemato"));
    cifra->addWidget(sistemato);
    cifra->addWidget(testo(QStringLiteral("/ ") + euro(dovuto) + QStringLiteral(" da mettere"), 13.5, 500,
                           BvColors::textMut()),
                     1, Qt::AlignBottom);
    col->addLayout(cifra);

    if (f.mostraQuote) {
        auto* quote = new QHBoxLayout;
        quote->setSpacing(10);
        const std::optional<double> imp = f.mostraCoperti ? std::optional<double>(f.perImposte) : std::nullopt;
        const std::optional<double> con = f.mostraCoperti ? std::optional<double>(f.perContributi) : std::nullopt;
        quote->addWidget(fondoQuota(QStringLiteral("Imposte"), f.dovutoImposte, imp, BvColors::indigo), 1);
        quote->addWidget(fondoQuota(m_ingressi.etichettaQuotaContributi.value_or(QStringLiteral("Contributi")),
                                    f.dovutoContributi, con, BvColors::pink),
                         1);
        col->addLayout(quote);
        if (f.mostraCoperti) {
            if (f.senzaDestinazione > 0.005)
                col->addWidget(testo(euro(f.senzaDestinazione) +
                                         QStringLiteral(" senza destinazione riconosciuta: contano nel totale ma non "
                                                        "nelle due voci."),
                                     12, 400, BvColors::textMut()));
            if (f.perContributi < f.dovutoContributi - 0.005)
                col->addWidget(testo(QStringLiteral("Ai contributi mancano ") +
                                         euro(f.dovutoContributi - f.perContributi) +
                                         QStringLiteral(": sono le rate fisse, arrivano anche a incassi zero."),
                                     12, 500, BvColors::amber));
        }
    }
    m_barra = new BvBarraProgresso(8, 4, BvPalette::neutro(), f.coperto ? BvColors::green : BvColors::pink);
    m_barra->setValue(f.progresso);
    col->addWidget(m_barra);
    if (!(dovuto > 0)) {
        m_stato = testo(QStringLiteral("Aggiungi un incasso per stimare quanto accantonare."), 13, 500,
                        BvColors::textDim());
        col->addWidget(m_stato);
    } else if (f.coperto) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(new BvIconView(BvIcon("check_circle"), 18, BvColors::green));
        m_stato = testo(QStringLiteral("Sei coperto: hai messo da parte tutto il dovuto."), 13, 600, BvColors::green);
        riga->addWidget(m_stato, 1);
        col->addLayout(riga);
    } else {
        m_stato = testo(QStringLiteral("Coperto il ") + QString::number(std::lround(f.progresso * 100)) +
                            QStringLiteral("% · ti mancano ") + euro(f.mancante) + u'.',
                        13, 500, BvColors::textDim());
        col->addWidget(m_stato);
    }
    m_stato->setObjectName(QStringLiteral("statoFondo"));
    if (f.pagatoF24 > 0.01)
        col->addWidget(testo(QStringLiteral("Messi da parte ") + euro(f.accantonato) +
                                 QStringLiteral(" · già versati o compensati con F24 ") + euro(f.pagatoF24),
                             12, 400, BvColors::textMut()));
    if (f.prossima) {
        auto* box = new GlassCard(nullptr, QMargins(12, 10, 12, 10), bvAlpha(BvColors::indigo, 0.14));
        auto* h = new QHBoxLayout;
        h->addWidget(new BvIconView(BvIcon("event"), 18, BvColors::white));
        h->addWidget(testo(QStringLiteral("Prossima: ") + f.prossima->titolo + QStringLiteral(" · ") +
                               ScadenzeUi::giornoMese(f.prossima->data),
                           13, 600),
                     1);
        if (f.prossima->importo > 0)
            h->addWidget(new BvLabel(euro(f.prossima->importo), {13.5, 800}));
        box->contentLayout()->addLayout(h);
        col->addWidget(box);
    }
    if (!m_versamenti.isEmpty()) {
        col->addWidget(new BvLinea);
        for (qsizetype i = 0; i < m_versamenti.size() && i < 3; ++i) {
            const Versamento& v = m_versamenti[i];
            auto* riga = new QWidget;
            riga->setObjectName(QStringLiteral("rigaVersamento"));
            auto* h = new QHBoxLayout(riga);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(
                new BvLabel(v.data.date().toString(QStringLiteral("dd/MM")), {12.5, 600, BvColors::textMut()}));
            QString nota = v.nota && !v.nota->isEmpty() ? *v.nota : QStringLiteral("Versamento");
            if (v.destinazioneEffettiva() != DestinazioneVersamento::generico)
                nota += QStringLiteral(" · ") + DestinazioneVersamentoX::etichetta(v.destinazioneEffettiva());
            auto* n = new BvLabel(nota, {13, 500});
            n->setElided(true);
            h->addWidget(n, 1);
            h->addWidget(new BvLabel(euro(v.importo), {13, 700}));
            if (v.id) {
                auto* x = new BvIconButton(BvIcon("close"), 16, BvColors::textMut(), QStringLiteral("Elimina"),
                                           [this, v] { confermaElimina(v); });
                x->setObjectName(QStringLiteral("eliminaVersamento"));
                h->addWidget(x);
            }
            col->addWidget(riga);
        }
    }
    m_registra = BvButtons::filled(QStringLiteral("Registra versamento"));
    m_registra->setObjectName(QStringLiteral("registraVersamento"));
    m_registra->setIcon(BvIcon("add").toQIcon(18, BvColors::white));
    connect(m_registra, &QPushButton::clicked, this, [this] { VersamentoSheet::apri(this); });
    col->addWidget(m_registra);

    if (m_corpo) {
        delete contentLayout()->replaceWidget(m_corpo, corpo);
        m_corpo->hide();
        m_corpo->deleteLater();
    } else {
        contentLayout()->addWidget(corpo);
    }
    if (isVisible())
        corpo->show();
    m_corpo = corpo;
}

void FondoTasseCard::confermaElimina(const Versamento& v)
{
    [](QPointer<FondoTasseCard> card, Versamento v) -> QCoro::Task<> {
        const bool si = co_await F24Dialoghi::confermaElimina(
            card, QStringLiteral("Eliminare il versamento?"),
            QStringLiteral("Togli ") + euro(v.importo) +
                QStringLiteral(" dal fondo tasse. Serve a correggere un importo sbagliato: non sposta soldi veri, e "
                               "non si può annullare."));
        if (!si || !card || !v.id)
            co_return;
        try {
            co_await SalvadanaioService::instance().remove(*v.id);
        } catch (...) {
            qWarning().noquote() << "[fondo tasse] eliminazione non riuscita:" << errorText(std::current_exception());
        }
    }(this, v);
}
