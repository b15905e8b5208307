#include "screens/profilo/profilo_fatturazione_screen.h"

#include "core/errors.h"
#include "core/rules/iban_check.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/profilo/dialogo_conto.h"
#include "screens/profilo/logo_aziendale_card.h"
#include "screens/profilo/profilo_ui.h"
#include "services/profilo/dati_pagamento_service.h"
#include "services/profilo/profilo_service.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_stato_pagina.h"
#include "services/comuni/messaggio_errore.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_tappable.h"
#include "widgets/glass_card.h"
#include "widgets/schermo_pieno.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

const QList<BvSceltaVoce>& metodi()
{
    static const QList<BvSceltaVoce> v = {{QStringLiteral("MP05"), QStringLiteral("Bonifico")},
                                          {QStringLiteral("MP01"), QStringLiteral("Contanti")},
                                          {QStringLiteral("MP08"), QStringLiteral("Carta")}};
    return v;
}

const QList<BvSceltaVoce>& termini()
{
    static const QList<BvSceltaVoce> v = {{QStringLiteral("immediata"), QStringLiteral("Immediata")},
                                          {QStringLiteral("30fm"), QStringLiteral("30 gg fine mese")},
                                          {QStringLiteral("45"), QStringLiteral("45 gg")},
                                          {QStringLiteral("60fm"), QStringLiteral("60 gg fine mese")},
                                          {QStringLiteral("90fm"), QStringLiteral("90 gg fine mese")},
                                          {QStringLiteral("rate"), QStringLiteral("Rate")}};
    return v;
}

bool inLista(const QList<BvSceltaVoce>& voci, const QString& valore)
{
    for (const BvSceltaVoce& v : voci) {
        if (v.value.toString() == valore)
            return true;
    }
    return false;
}

// One account of the list: icon, name with the default badge, description, chevron.
class RigaConto : public BvTappable
{
public:
    RigaConto(const ContoPagamento& c, BvAction onTap) : m_predefinito(c.predefinito)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(new BvIconView(TipoContoX::isCarta(c.tipo) ? "credit_card" : "account_balance", 22,
                                      BvColors::pink),
                       0, Qt::AlignVCenter);
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* nome = new BvLabel(c.etichetta.isEmpty() ? TipoContoX::label(c.tipo) : c.etichetta, {14.5, 700});
        nome->setElided(true);
        top->addWidget(nome, 0);
        if (c.predefinito)
            top->addWidget(new BvPillola(QStringLiteral("predefinito"), BvColors::pink), 0, Qt::AlignVCenter);
        top->addStretch(1);
        col->addLayout(top);
        auto* desc = new BvLabel(c.descrizione(), {12.5, 400, BvColors::textMut()});
        desc->setElided(true);
        col->addWidget(desc);
        row->addLayout(col, 1);
        row->addWidget(new BvIconView("chevron_right", 20, BvColors::textMut()), 0, Qt::AlignVCenter);
        setOnTap(std::move(onTap));
        setAccessibleName(nome->text());
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_predefinito ? bvAlpha(BvColors::pink, 0.7) : BvColors::glassBorder(), 1));
        p.setBrush(bvAlpha(BvColors::white, m_predefinito ? 0.07 : 0.04));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        paintInk(p);
    }

private:
    bool m_predefinito;
};

} // namespace

ProfiloFatturazioneScreen::ProfiloFatturazioneScreen(std::function<void()> alTermine, QWidget* parent)
    : GlassBackground(nullptr, parent), m_alTermine(std::move(alTermine))
{
    setObjectName(QStringLiteral("profiloFatturazione"));
    // The frame first, in its place, then the fields into it: under the style sheet a finished
    // subtree moved into its parent is restyled whole at each level it climbs.
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    setChild(new SchermoPieno(page));
    auto* bar = new BvBarraTitolo(QStringLiteral("Profilo fatturazione"));
    m_indietro = bar->indietro();
    col->addWidget(bar);

    auto* column = new QWidget;
    m_pagina = new BvStatoPagina(new BvColonnaScorrevole(column, 720));
    m_pagina->setTitoloErrore(QStringLiteral("Non riesco a leggere i dati di fatturazione"));
    connect(m_pagina, &BvStatoPagina::riprovaPremuto, this, [this] { carica(); });
    m_saltaErrore = BvButtons::text(QStringLiteral("Salta per ora"));
    m_saltaErrore->setObjectName(QStringLiteral("saltaErrore"));
    connect(m_saltaErrore, &QPushButton::clicked, this, [this] {
        if (m_alTermine)
            m_alTermine();
    });
    m_saltaErrore->setVisible(bool(m_alTermine));
    m_pagina->setExtraErrore(m_saltaErrore);
    col->addWidget(m_pagina, 1);
    contenuto(column);
    mostraStato();
    carica();
}

bool ProfiloFatturazioneScreen::sopraUnaPagina() const
{
    return bvSuPaginaSpinta(this);
}

void ProfiloFatturazioneScreen::contenuto(QWidget* column)
{
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(20, 8, 20, 24);
    col->setSpacing(14);
    auto* intro = new BvLabel(QStringLiteral(
                                  "Questi dati vengono precompilati in automatico su ogni documento (fatture, "
                                  "note di credito, proforma, preventivi). Puoi modificarli quando vuoi."),
                              {14, 400, BvColors::textDim(), 1.4});
    intro->setWordWrap(true);
    col->addWidget(intro);

    auto* dati = new QWidget;
    auto* dcol = new QVBoxLayout(dati);
    dcol->setContentsMargins(0, 0, 0, 0);
    dcol->setSpacing(10);
    auto* ben = new BvCampo(QStringLiteral("Beneficiario (chi riceve il pagamento)"));
    m_beneficiario = ben->edit();
    dcol->addWidget(ben);
    dcol->addWidget(ProfiloUi::didascalia(QStringLiteral("Metodo di pagamento predefinito")));
    m_sceltaMetodo = new BvScelta(m_metodo, metodi(), [this](const QVariant& v) {
        m_metodo = v.toString();
        m_sceltaMetodo->setValue(m_metodo);
    });
    dcol->addWidget(m_sceltaMetodo);
    dcol->addWidget(ProfiloUi::didascalia(QStringLiteral("Termini di pagamento predefiniti")));
    m_sceltaTermine = new BvScelta(m_termine, termini(), [this](const QVariant& v) {
        m_termine = v.toString();
        m_sceltaTermine->setValue(m_termine);
    });
    dcol->addWidget(m_sceltaTermine);
    col->addWidget(new GlassCard(dati));

    m_logo = new LogoAziendaleCard(false);
    col->addWidget(m_logo);
    col->addWidget(_sezioneConti());

    m_salvaBtn = BvButtons::raised(QStringLiteral("Salva profilo fatturazione"));
    m_salvaBtn->setMinimumHeight(50);
    connect(m_salvaBtn, &QPushButton::clicked, this, [this] { salva(); });
    col->addWidget(m_salvaBtn);
    m_salta = BvButtons::text(QStringLiteral("Salta per ora"));
    connect(m_salta, &QPushButton::clicked, this, [this] {
        if (m_alTermine)
            m_alTermine();
    });
    m_salta->setVisible(bool(m_alTermine));
    col->addWidget(m_salta, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

QWidget* ProfiloFatturazioneScreen::_sezioneConti()
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new BvIconView("account_balance", 22, BvColors::pink));
    head->addWidget(new BvLabel(QStringLiteral("Dove ti pagano"), {16, 800}), 1);
    m_aggiungi = BvButtons::text(QStringLiteral("Aggiungi"));
    m_aggiungi->setIcon(BvIcon("add").toQIcon(18, BvColors::pink));
    connect(m_aggiungi, &QPushButton::clicked, this, [this] { modificaConto(std::nullopt); });
    head->addWidget(m_aggiungi);
    col->addLayout(head);
    col->addWidget(ProfiloUi::nota(
        QStringLiteral("Puoi inserirne più di uno e scegliere quale usare su ogni fattura. Non è obbligatorio.")));
    m_listaConti = new QVBoxLayout;
    m_listaConti->setSpacing(8);
    col->addLayout(m_listaConti);
    return new GlassCard(w);
}

QWidget* ProfiloFatturazioneScreen::rigaConto(int indice) const
{
    return m_righe.value(indice);
}

void ProfiloFatturazioneScreen::mostraConti()
{
    while (QLayoutItem* item = m_listaConti->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_righe.clear();
    if (m_conti.isEmpty()) {
        m_listaConti->addWidget(
            new BvLabel(QStringLiteral("Nessun conto inserito."), {13.5, 500, BvColors::textMut()}));
        return;
    }
    for (const ContoPagamento& c : std::as_const(m_conti)) {
        auto* r = new RigaConto(c, [this, c] { modificaConto(c); });
        m_righe << r;
        m_listaConti->addWidget(r);
    }
}

void ProfiloFatturazioneScreen::mostraStato()
{
    if (m_caricato)
        m_pagina->mostraContenuto();
    else if (m_erroreLettura)
        m_pagina->mostraErrore(*m_erroreLettura);
    else
        m_pagina->mostraAttesa();
    ProfiloUi::attesa(m_salvaBtn, m_salvando);
    m_salta->setEnabled(!m_salvando);
}

QCoro::Task<> ProfiloFatturazioneScreen::carica()
{
    QPointer<ProfiloFatturazioneScreen> self(this);
    m_erroreLettura.reset();
    mostraStato();
    try {
        const std::optional<ValueMap> d = co_await DatiPagamentoService::instance().datiPagamento();
        if (!self)
            co_return;
        QString metodo = m_metodo;
        QString termine = m_termine;
        QString beneficiario;
        if (d) {
            const Value m = d->value(u"metodo");
            if (!m.isNull() && inLista(metodi(), m.textForm()))
                metodo = m.textForm();
            const Value t = d->value(u"termine");
            if (!t.isNull() && inLista(termini(), t.textForm()))
                termine = t.textForm();
            const Value b = d->value(u"beneficiario");
            beneficiario = b.isNull() ? QString() : b.textForm();
        }
        // The accounts are in the same document: not read a second time.
        QList<ContoPagamento> conti = DatiPagamentoService::contiDa(d.value_or(ValueMap()));
        if (beneficiario.trimmed().isEmpty()) {
            const std::optional<ProfiloFiscale> p = co_await ProfiloService::instance().load();
            if (!self)
                co_return;
            beneficiario = p && p->ragioneSociale ? p->ragioneSociale->trimmed() : QString();
        }
        m_metodo = metodo;
        m_termine = termine;
        m_sceltaMetodo->setValue(m_metodo);
        m_sceltaTermine->setValue(m_termine);
        m_beneficiario->setText(beneficiario);
        m_conti = std::move(conti);
        mostraConti();
        m_caricato = true;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        // A failed read shows itself with a retry instead of a spinner that never ends.
        m_erroreLettura = MessaggioErrore::perUtente(e, QStringLiteral("Non ho potuto leggere i dati di fatturazione"),
                                                     "fatturazione");
    }
    mostraStato();
}

QCoro::Task<> ProfiloFatturazioneScreen::modificaConto(std::optional<ContoPagamento> conto)
{
    QPointer<ProfiloFatturazioneScreen> self(this);
    auto* dialogo = new DialogoConto(this, conto, m_beneficiario->text());
    QPointer<DialogoConto> d(dialogo);
    dialogo->open();
    // Read the fields before the dialog goes away.
    ContoPagamento nuovo;
    int esito = BvOverlay::kDismissed;
    QObject::connect(dialogo, &BvOverlay::finished, dialogo, [&nuovo, &esito, d](int r) {
        esito = r;
        if (!d)
            return;
        nuovo.etichetta = d->nome().trimmed();
        nuovo.tipo = d->tipo();
        nuovo.intestatario = d->intestatario().trimmed();
        nuovo.iban = IbanCheck::normalizza(d->iban());
        nuovo.ultime4 = TipoContoX::isCarta(d->tipo()) ? d->ultime4().trimmed() : QString();
    });
    co_await dialogo->exec();
    if (!self)
        co_return;
    if (esito == DialogoConto::kElimina && conto) {
        m_conti.removeIf([&](const ContoPagamento& c) { return c.id == conto->id; });
        if (!m_conti.isEmpty()) {
            const bool haPredefinito = std::any_of(m_conti.cbegin(), m_conti.cend(),
                                                   [](const ContoPagamento& c) { return c.predefinito; });
            if (!haPredefinito)
                m_conti[0] = m_conti[0].copyWith(true);
        }
    } else if (esito == DialogoConto::kSalva) {
        nuovo.id = conto ? conto->id : QString::number(Platform::clock().now().toMSecsSinceEpoch());
        nuovo.predefinito = conto ? conto->predefinito : m_conti.isEmpty();
        bool sostituito = false;
        for (ContoPagamento& c : m_conti) {
            if (c.id == nuovo.id) {
                c = nuovo;
                sostituito = true;
                break;
            }
        }
        if (!sostituito)
            m_conti << nuovo;
    } else {
        co_return;
    }
    mostraConti();
}

QCoro::Task<> ProfiloFatturazioneScreen::salva()
{
    if (m_salvando)
        co_return;
    QPointer<ProfiloFatturazioneScreen> self(this);
    m_salvando = true;
    mostraStato();
    try {
        co_await DatiPagamentoService::instance().salvaConti(m_conti);
        if (!self)
            co_return;
        ContoPagamento predefinito;
        if (!m_conti.isEmpty()) {
            predefinito = m_conti.first();
            for (const ContoPagamento& c : std::as_const(m_conti)) {
                if (c.predefinito) {
                    predefinito = c;
                    break;
                }
            }
        }
        co_await DatiPagamentoService::instance().salvaDatiPagamento(m_beneficiario->text(), predefinito.iban, m_metodo,
                                                                     m_termine);
        if (!self)
            co_return;
        BvSnack::show(this, QStringLiteral("Profilo fatturazione salvato ✓"), 4s);
        m_salvando = false;
        mostraStato();
        if (m_alTermine)
            m_alTermine();
        else if (sopraUnaPagina())
            BvNavigator::pop(this);
        co_return;
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        BvSnack::show(this,
                      MessaggioErrore::perUtente(e, QStringLiteral("Non ho potuto salvare il profilo fatturazione"),
                                                 "fatturazione"));
    }
    m_salvando = false;
    mostraStato();
}
