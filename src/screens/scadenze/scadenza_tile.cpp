#include "screens/scadenze/scadenza_tile.h"

#include "core/euro_format.h"
#include "core/italian_format.h"
#include "screens/scadenze/scadenze_ui.h"
#include "theme/bv_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using ScadenzeUi::testo;

namespace {

struct Riga
{
    QString testo;
    qreal corpo;
    int peso;
    QColor colore;
};

} // namespace

ScadenzaTile::ScadenzaTile(const QuadroScadenze& q, qsizetype i, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("scadenzaTile"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(14);

    auto* data = new QWidget;
    data->setFixedWidth(52);
    auto* dv = new QVBoxLayout(data);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->setSpacing(0);
    m_giorno = new BvLabel(QString(), {22, 900});
    m_giorno->setAlignment(Qt::AlignHCenter);
    m_mese = new BvLabel(QString(), {11, 800});
    m_mese->setAlignment(Qt::AlignHCenter);
    dv->addWidget(m_giorno);
    dv->addWidget(m_mese);
    h->addWidget(data, 0, Qt::AlignTop);

    auto* mezzo = new QVBoxLayout;
    mezzo->setSpacing(3);
    m_titolo = testo(QString(), 14.5, 700);
    m_titolo->setObjectName(QStringLiteral("titoloScadenza"));
    mezzo->addWidget(m_titolo);
    for (BvLabel*& r : m_righe) {
        r = testo(QString(), 12.5);
        mezzo->addWidget(r);
    }
    h->addLayout(mezzo, 1);

    m_destra = new BvLabel(QString(), {12.5, 800});
    m_destra->setObjectName(QStringLiteral("statoScadenza"));
    h->addWidget(m_destra, 0, Qt::AlignTop | Qt::AlignRight);
    mostra(q, i);
}

void ScadenzaTile::mostra(const QuadroScadenze& q, qsizetype i)
{
    const Scadenza& s = q.scadenze[i];
    const std::optional<PeriodoIva>& p = q.periodi[i];
    m_stato = q.tile(i);
    m_coloreStato = ScadenzeUi::colore(m_stato.colore);
    m_bordo = m_stato.bordoVerde ? BvColors::green : BvColors::glassBorder();
    const QColor coloreData = s.tipo == TipoScadenza::iva ? BvColors::indigo : m_coloreStato;
    m_giorno->setText(QString::number(s.data.day()));
    m_giorno->setColor(coloreData);
    m_mese->setText(ItalianFormat::nomeMeseBreve(s.data.month()).toUpper());
    m_mese->setColor(coloreData);
    m_titolo->setText(s.titolo);

    QList<Riga> righe;
    if (!p) {
        righe.append({s.importo ? euro2(*s.importo) + QStringLiteral(" · ") + s.sottotitolo : s.sottotitolo, 12.5, 400,
                      BvColors::textDim()});
        const std::optional<QDate>& compensata = q.copertura.compensataIl.value(i);
        if (compensata)
            righe.append({QStringLiteral("Coperta dal credito del ") + ScadenzeUi::giornoMese(*compensata) +
                              QStringLiteral(" · versamento in eccesso portato in compensazione"),
                          12, 500, BvColors::green});
        if (s.quotaImposta.value_or(0) > 0 && s.quotaInps.value_or(0) > 0)
            righe.append({QStringLiteral("di cui imposta ") + euro2(*s.quotaImposta) + QStringLiteral(" · INPS ") +
                              euro2(*s.quotaInps),
                          12, 400, BvColors::textMut()});
    } else {
        const double daVersare = p->daVersare + p->interessi;
        if (p->acconto) {
            righe.append({QStringLiteral("Da versare ") + euro2(daVersare), 13, 800, BvColors::red});
            righe.append({s.sottotitolo, 12, 400, BvColors::textMut()});
        } else if (p->saldoAnnuale) {
            righe.append({QStringLiteral("Confluisce nel saldo IVA annuale"), 12.5, 500, BvColors::textDim()});
        } else if (m_stato.creditoIva) {
            righe.append(
                {QStringLiteral("A credito ") + euro2(p->creditoResiduo) + QStringLiteral(" · niente da versare"), 12.5,
                 600, BvColors::green});
        } else {
            righe.append({QStringLiteral("Da versare ") + euro2(daVersare), 13, 800, BvColors::red});
        }
        QString linea = QStringLiteral("IVA vendite ") + euro2(p->ivaDebito) + QStringLiteral(" − acquisti ") +
                        euro2(p->ivaCredito);
        if (p->interessi > 0)
            linea += QStringLiteral(" + magg. 1% ") + euro2(p->interessi);
        righe.append({linea, 12, 400, BvColors::textMut()});
    }
    if (m_stato.pagata && s.importo && *s.importo > 0) {
        righe.append({QStringLiteral("Coperta dagli F24 importati"), 12, 600, BvColors::green});
    } else if (m_stato.pagata && m_stato.match) {
        righe.append({QStringLiteral("F24 importato il ") + ScadenzeUi::giornoMeseBreve(m_stato.match->data.date()), 12,
                      600, BvColors::green});
    } else if (m_stato.parziale) {
        righe.append({QStringLiteral("Pagato ") + euro2(m_stato.coperto) + QStringLiteral(" con F24 · residuo ") +
                          euro2(m_stato.residuo),
                      12, 600, BvColors::indigo});
    }
    for (size_t k = 0; k < m_righe.size(); ++k) {
        BvLabel* l = m_righe[k];
        if (qsizetype(k) >= righe.size()) {
            l->clear();
            l->hide();
            continue;
        }
        const Riga& r = righe[qsizetype(k)];
        l->setText(r.testo);
        const BvTextStyle stile{r.corpo, r.peso, r.colore, 1.35};
        if (l->textStyle().size != stile.size || l->textStyle().weight != stile.weight)
            l->setTextStyle(stile);
        else
            l->setColor(r.colore);
        l->show();
    }

    m_destra->setText(m_stato.destra);
    m_destra->setColor(m_stato.destraVerde ? BvColors::green : m_coloreStato);
    update();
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
