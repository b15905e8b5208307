#include "screens/fatture/acconti_card.h"

#include "core/errors.h"
#include "core/euro_format.h"
#include "core/money.h"
#include "screens/fatture/dialogo_acconto.h"
#include "services/scadenzario/scadenzario_service.h"
#include "theme/bv_colors.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_buttons.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_snack.h"
#include "widgets/bv_spinner.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString giornoAcconto(const QDateTime& data)
{
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

// "Eliminare l'acconto?" with "Annulla" and "Elimina" in the error colour; true only for "Elimina".
QCoro::Task<bool> confermaEliminaAcconto(QWidget* context, const Acconto& a)
{
    auto* d = new BvDialog(context, QStringLiteral("Eliminare l'acconto?"),
                           euro2(a.importo) + QStringLiteral(" del ") + giornoAcconto(a.data));
    d->setObjectName(QStringLiteral("confermaEliminaAcconto"));
    d->addAction(QStringLiteral("Annulla"), 0);
    QPushButton* elimina = d->addAction(QStringLiteral("Elimina"), 1);
    elimina->setStyleSheet(QStringLiteral("color: %1;").arg(BvColors::red.name()));
    co_return co_await d->exec() == 1;
}

} // namespace

AccontiCard::AccontiCard(QString idFattura, bool inArchivio, double totale, QList<Acconto> acconti, bool emessa,
                         bool pagata, AlCambio alCambio, QWidget* parent)
    : GlassCard(nullptr, QMargins(16, 16, 16, 16), BvColors::glassFill(), parent)
    , m_id(std::move(idFattura))
    , m_inArchivio(inArchivio)
    , m_totale(totale)
    , m_acconti(std::move(acconti))
    , m_emessa(emessa)
    , m_pagata(pagata)
    , m_alCambio(std::move(alCambio))
{
    setObjectName(QStringLiteral("accontiCard"));
    QVBoxLayout* col = contentLayout();
    col->setSpacing(10);

    auto* testata = new QHBoxLayout;
    testata->setSpacing(8);
    testata->addWidget(new BvIconView("savings", 20, BvColors::pink));
    testata->addWidget(new BvLabel(QStringLiteral("Acconti"), {15, 700}));
    testata->addStretch(1);
    m_anello = new BvSpinner(18, 2.5);
    testata->addWidget(m_anello);
    m_aggiungi = BvButtons::text(QStringLiteral("Aggiungi"));
    m_aggiungi->setObjectName(QStringLiteral("aggiungiAcconto"));
    m_aggiungi->setIcon(BvIcon("add").toQIcon(18, BvColors::pink));
    connect(m_aggiungi, &QPushButton::clicked, this, [this] { nuovoAcconto(); });
    testata->addWidget(m_aggiungi);
    col->addLayout(testata);

    m_barraAperta = new BvBarraProgresso(6, 3, bvAlpha(BvColors::white, 0.12), BvColors::pink);
    m_barraSaldata = new BvBarraProgresso(6, 3, bvAlpha(BvColors::white, 0.12), BvColors::green);
    col->addWidget(m_barraAperta);
    col->addWidget(m_barraSaldata);

    auto* riepilogo = new QHBoxLayout;
    riepilogo->setSpacing(8);
    m_versato = new BvLabel(QString(), {13, 600, BvColors::textDim()});
    m_versato->setElided(true);
    m_stato = new BvLabel(QString(), {13, 700});
    m_stato->setElided(true);
    riepilogo->addWidget(m_versato, 1);
    riepilogo->addWidget(m_stato, 0, Qt::AlignRight);
    col->addLayout(riepilogo);

    m_divisore = new QWidget;
    m_divisore->setFixedHeight(1);
    m_divisore->setStyleSheet(QStringLiteral("background: %1;").arg(BvColors::glassBorder().name(QColor::HexArgb)));
    col->addWidget(m_divisore);
    m_righe = new QWidget;
    m_righeLayout = new QVBoxLayout(m_righe);
    m_righeLayout->setContentsMargins(0, 0, 0, 0);
    m_righeLayout->setSpacing(6);
    col->addWidget(m_righe);

    ricostruisciRighe();
    aggiorna();
}

void AccontiCard::setParametri(double totale, bool emessa, bool pagata)
{
    m_totale = totale;
    m_emessa = emessa;
    m_pagata = pagata;
    aggiorna();
}

QString AccontiCard::verbo() const
{
    return m_emessa ? QStringLiteral("incassato") : QStringLiteral("pagato");
}

double AccontiCard::versato() const
{
    const double somma = Acconto::somma(m_acconti);
    return m_pagata && somma < m_totale ? m_totale : somma;
}

double AccontiCard::residuo() const
{
    const double r = m_totale - versato();
    return r < Money::kZeroTolerance ? 0.0 : r;
}

bool AccontiCard::saldata() const
{
    return residuo() == 0 && m_totale > 0;
}

BvBarraProgresso* AccontiCard::barra() const
{
    return saldata() ? m_barraSaldata : m_barraAperta;
}

QString AccontiCard::notaMostrata(int posizione) const
{
    if (posizione < 0 || posizione >= m_note.size() || !m_note.at(posizione))
        return {};
    return m_note.at(posizione)->text();
}

void AccontiCard::aggiorna()
{
    const bool chiusa = saldata();
    m_anello->setVisible(m_occupato);
    m_aggiungi->setVisible(!m_occupato);
    m_aggiungi->setEnabled(!chiusa);
    const qreal quota = m_totale > 0 ? std::clamp(versato() / m_totale, 0.0, 1.0) : 0.0;
    m_barraAperta->setValue(quota);
    m_barraSaldata->setValue(quota);
    m_barraAperta->setVisible(!chiusa);
    m_barraSaldata->setVisible(chiusa);
    QString verbo = this->verbo();
    verbo[0] = verbo[0].toUpper();
    m_versato->setText(verbo + QStringLiteral(": ") + euro2(versato()));
    if (chiusa) {
        m_stato->setText(QStringLiteral("Saldata"));
        m_stato->setColor(BvColors::green);
    } else {
        m_stato->setText(QStringLiteral("Residuo ") + euro2(residuo()));
        m_stato->setColor(BvColors::amber);
    }
    for (BvIconButton* b : std::as_const(m_elimina))
        b->setEnabled(!m_occupato);
}

void AccontiCard::ricostruisciRighe()
{
    while (QLayoutItem* item = m_righeLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_elimina.clear();
    m_note.clear();
    m_divisore->setVisible(!m_acconti.isEmpty());
    m_righe->setVisible(!m_acconti.isEmpty());
    for (int i = 0; i < m_acconti.size(); ++i) {
        const Acconto& a = m_acconti.at(i);
        auto* riga = new QWidget;
        riga->setObjectName(QStringLiteral("rigaAcconto"));
        auto* r = new QHBoxLayout(riga);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(10);
        r->addWidget(new BvIconView("check_circle", 18, BvColors::green), 0, Qt::AlignTop);
        auto* testi = new QVBoxLayout;
        testi->setSpacing(2);
        testi->addWidget(new BvLabel(giornoAcconto(a.data), {13, 600}));
        const QString nota = a.nota.value_or(QString()).trimmed();
        BvLabel* notaLabel = nullptr;
        if (!nota.isEmpty()) {
            notaLabel = new BvLabel(nota, {11.5, 500, BvColors::textMut()});
            notaLabel->setElided(true);
            testi->addWidget(notaLabel);
        }
        m_note << notaLabel;
        r->addLayout(testi, 1);
        r->addWidget(new BvLabel(euro2(a.importo), {13, 700}));
        auto* elimina = new BvIconButton("close", 16, BvColors::textMut(), QStringLiteral("Elimina acconto"),
                                         [this, i] { this->elimina(i); });
        m_elimina << elimina;
        r->addWidget(elimina);
        m_righeLayout->addWidget(riga);
    }
}

QCoro::Task<> AccontiCard::nuovoAcconto()
{
    if (m_occupato)
        co_return;
    QPointer<AccontiCard> self(this);
    const std::optional<Acconto> nuovo = co_await DialogoAcconto::chiedi(this, residuo(), m_emessa);
    if (!self || !nuovo)
        co_return;
    QList<Acconto> lista = m_acconti;
    lista.append(*nuovo);
    co_await salva(lista);
}

QCoro::Task<> AccontiCard::elimina(int posizione)
{
    if (m_occupato || posizione < 0 || posizione >= m_acconti.size())
        co_return;
    QPointer<AccontiCard> self(this);
    const Acconto a = m_acconti.at(posizione);
    const bool si = co_await confermaEliminaAcconto(this, a);
    if (!self || !si || posizione >= m_acconti.size())
        co_return;
    QList<Acconto> lista = m_acconti;
    lista.removeAt(posizione);
    co_await salva(lista);
}

QCoro::Task<> AccontiCard::salva(QList<Acconto> nuovi)
{
    if (m_occupato)
        co_return;
    QPointer<AccontiCard> self(this);
    m_occupato = true;
    aggiorna();
    try {
        co_await ScadenzarioService::instance().salvaAccontiById(nuovi, m_id, m_inArchivio, m_totale);
        if (!self)
            co_return;
        Acconto::ordina(nuovi);
        m_acconti = nuovi;
        m_occupato = false;
        ricostruisciRighe();
        aggiorna();
        if (m_alCambio)
            m_alCambio(m_acconti);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        m_occupato = false;
        aggiorna();
        BvSnack::show(this, QStringLiteral("Non salvato: ") + errorText(e));
    }
}
