#include "screens/scadenze/scadenza_tile.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "screens/scadenze/scadenze_ui.h"
#include "theme/bv_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using ScadenzeUi::testo;

ScadenzaTile::ScadenzaTile(const QuadroScadenze& q, qsizetype i, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scadenzaTile"));
    const Scadenza& s = q.scadenze[i];
    const std::optional<PeriodoIva>& p = q.periodi[i];
    m_stato = q.tile(i);
    m_coloreStato = ScadenzeUi::colore(m_stato.colore);
    m_bordo = m_stato.bordoVerde ? BvColors::green : BvColors::glassBorder();
    const bool iva = s.tipo == TipoScadenza::iva;

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(14);

    const QColor coloreData = iva ? BvColors::indigo : m_coloreStato;
    auto* data = new QWidget;
    data->setFixedWidth(52);
    auto* dv = new QVBoxLayout(data);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    auto* giorno = new BvLabel(QString::number(s.data.day()), {22, 900, coloreData});
    giorno->setAlignment(Qt::AlignHCenter);
    auto* mese = new BvLabel(ItalianFormat::nomeMeseBreve(s.data.month()).toUpper(), {11, 800, coloreData});
    mese->setAlignment(Qt::AlignHCenter);
    dv->addWidget(giorno);
    dv->addWidget(mese);
    h->addWidget(data, 0, Qt::AlignTop);

    auto* mezzo = new QVBoxLayout;
    mezzo->setSpacing(3);
    m_titolo = testo(s.titolo, 14.5, 700);
    m_titolo->setObjectName(QStringLiteral("titoloScadenza"));
    mezzo->addWidget(m_titolo);
    if (!p) {
        mezzo->addWidget(testo(s.importo ? euro2(*s.importo) + QStringLiteral(" · ") + s.sottotitolo : s.sottotitolo,
                               12.5, 400, BvColors::textDim()));
        const std::optional<QDate>& compensata = q.copertura.compensataIl.value(i);
        if (compensata)
            mezzo->addWidget(testo(QStringLiteral("Coperta dal credito del ") + ScadenzeUi::giornoMese(*compensata) +
                                       QStringLiteral(" · versamento in eccesso portato in compensazione"),
                                   12, 500, BvColors::green));
        if (s.quotaImposta.value_or(0) > 0 && s.quotaInps.value_or(0) > 0)
            mezzo->addWidget(testo(QStringLiteral("di cui imposta ") + euro2(*s.quotaImposta) +
                                       QStringLiteral(" · INPS ") + euro2(*s.quotaInps),
                                   12, 400, BvColors::textMut()));
    } else {
        const double daVersare = p->daVersare + p->interessi;
        if (p->acconto) {
            mezzo->addWidget(testo(QStringLiteral("Da versare ") + euro2(daVersare), 13, 800, BvColors::red));
            mezzo->addWidget(testo(s.sottotitolo, 12, 400, BvColors::textMut()));
        } else if (p->saldoAnnuale) {
            mezzo->addWidget(testo(QStringLiteral("Confluisce nel saldo IVA annuale"), 12.5, 500, BvColors::textDim()));
        } else if (m_stato.creditoIva) {
            mezzo->addWidget(
                testo(QStringLiteral("A credito ") + euro2(p->creditoResiduo) + QStringLiteral(" · niente da versare"),
                      12.5, 600, BvColors::green));
        } else {
            mezzo->addWidget(testo(QStringLiteral("Da versare ") + euro2(daVersare), 13, 800, BvColors::red));
        }
        QString linea = QStringLiteral("IVA vendite ") + euro2(p->ivaDebito) + QStringLiteral(" − acquisti ") +
                        euro2(p->ivaCredito);
        if (p->interessi > 0)
            linea += QStringLiteral(" + magg. 1% ") + euro2(p->interessi);
        mezzo->addWidget(testo(linea, 12, 400, BvColors::textMut()));
    }
    if (m_stato.pagata && s.importo && *s.importo > 0) {
        mezzo->addWidget(testo(QStringLiteral("Coperta dagli F24 importati"), 12, 600, BvColors::green));
    } else if (m_stato.pagata && m_stato.match) {
        mezzo->addWidget(
            testo(QStringLiteral("F24 importato il ") + ScadenzeUi::giornoMeseBreve(m_stato.match->data.date()), 12,
                  600, BvColors::green));
    } else if (m_stato.parziale) {
        mezzo->addWidget(testo(QStringLiteral("Pagato ") + euro2(m_stato.coperto) +
                                   QStringLiteral(" con F24 · residuo ") + euro2(m_stato.residuo),
                               12, 600, BvColors::indigo));
    }
    h->addLayout(mezzo, 1);

    m_destra = new BvLabel(m_stato.destra, {12.5, 800, m_stato.destraVerde ? BvColors::green : m_coloreStato});
    m_destra->setObjectName(QStringLiteral("statoScadenza"));
    h->addWidget(m_destra, 0, Qt::AlignTop | Qt::AlignRight);
}

QString ScadenzaTile::titolo() const
{
    return m_titolo->text();
}

QString ScadenzaTile::testoDestra() const
{
    return m_destra->text();
}

QColor ScadenzaTile::coloreDestra() const
{
    return m_destra->color();
}

void ScadenzaTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_bordo, m_stato.bordoVerde ? 1.5 : 1));
    p.setBrush(BvColors::glassFill());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16, 16);
}
