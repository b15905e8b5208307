/*
 * Turns the computed figures of one year into two tab bodies: summary cards with credits and debts
 * below them, and one card per quarter. Both read the SituazioneData they are given and keep
 * nothing. For profit and VAT the colour follows the sign: green from zero up, red for a loss,
 * amber for VAT to pay. A quarter card stacks rows that show a total over its months, then the VAT
 * band, and the finished cards go to DueColonne, which arranges them by width.
 */
#include "screens/situazione/situazione_riepilogo.h"

#include "core/euro_format.h"
#include "screens/situazione/situazione_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/flusso_layout.h"
#include "widgets/glass_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace SituazioneRiepilogo {
namespace {

// Fixed width of the cards in the flow layout, which keeps them all one size; the credit and debt
// cards below share their row by stretch instead.
constexpr int kLarghezzaKpi = 300;

QWidget* _kpi(const QString& etichetta, const QString& valore, const QString& didascalia, BvIcon icona,
              const QColor& accento, bool tinto = false)
{
    auto* c = new KpiCard(etichetta, valore, didascalia, std::move(icona), accento, tinto);
    c->setFixedWidth(kLarghezzaKpi);
    return c;
}

QWidget* _flowCard(const QString& etichetta, const QString& valore, const QString& didascalia, BvIcon icona,
                   const QColor& accento)
{
    return new KpiCard(etichetta, valore, didascalia, std::move(icona), accento, true);
}

// Indexed by month number minus one, so mese must lie between 1 and 12: 3 picks "marzo".
const char* const kNomiMesi[] = {"gennaio", "febbraio", "marzo",     "aprile",  "maggio",   "giugno",
                                 "luglio",  "agosto",   "settembre", "ottobre", "novembre", "dicembre"};

// One heading line with the total, then a smaller line per month. A month's amount comes from
// perMese when it is given, otherwise from the field that valore points to, so valore may be null
// only together with a perMese. The total is shown as passed and is not summed from the months
// here.
QWidget* _triRiga(const QString& etichetta, const QList<MeseTri>& mesi, double MeseTri::*valore, double totale,
                  bool grande = false, std::optional<QColor> colore = std::nullopt,
                  double (*perMese)(const MeseTri&) = nullptr)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    const QColor c = colore.value_or(BvColors::white);
    auto* testa = new QHBoxLayout;
    testa->addWidget(new BvLabel(etichetta, {grande ? 15.0 : 13.5, grande ? 700 : 600, c}), 1);
    auto* tot = new BvLabel(euro2(totale), {grande ? 16.0 : 13.5, 700, c});
    tot->setObjectName(QStringLiteral("totaleRiga"));
    testa->addWidget(tot);
    col->addLayout(testa);
    for (const MeseTri& m : mesi) {
        auto* riga = new QHBoxLayout;
        riga->addWidget(new BvLabel(QString::fromLatin1(kNomiMesi[m.mese - 1]), {11.5, 500, BvColors::textMut()}), 1);
        riga->addWidget(new BvLabel(euro2(perMese ? perMese(m) : m.*valore), {11.5, 500, BvColors::textMut()}));
        col->addLayout(riga);
    }
    w->setAccessibleName(etichetta);
    return w;
}

// A thin rule between the figures and the quarter's profit.
class DivisoreSit : public QWidget
{
public:
    // The height of 9 is 4 clear pixels, the one-pixel line drawn at y 4, and 4 clear pixels
    // below.
    DivisoreSit() { setFixedHeight(9); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 4, width(), 1), BvColors::glassBorder());
    }
};

QWidget* _ivaRiga(const Trimestre& t)
{
    // With 300 received and 200 issued the difference is 100, a credit; with 200 and 300 it is
    // -100, a debit. Equal amounts count as a credit.
    const bool credito = t.ivaRicevuta() - t.ivaEmessa() >= 0;
    const QColor c = credito ? BvColors::green : BvColors::amber;
    auto* riga = new QWidget;
    riga->setObjectName(QStringLiteral("ivaRiga"));
    riga->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the tint on the row and off its child labels. HexArgb writes the alpha
    // into the colour; the default name() would leave it out and give a solid band.
    riga->setStyleSheet(
        QStringLiteral("#ivaRiga { background: %1; border-radius: 10px; }").arg(bvAlpha(c, 0.1).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(riga);
    row->setContentsMargins(12, 8, 12, 8);
    auto* testo = new BvLabel(credito ? QStringLiteral("IVA a credito") : QStringLiteral("IVA a debito"), {13, 700, c});
    testo->setObjectName(QStringLiteral("testoIva"));
    row->addWidget(testo, 1);
    row->addWidget(new BvLabel(euro2(t.ivaNetta()), {13, 700, c}));
    return riga;
}

QWidget* _trimestreCard(const Trimestre& t)
{
    static const char* const ordinali[] = {"Primo", "Secondo", "Terzo", "Quarto"};
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // The clamp keeps the index inside the four names: a numero of 0 would read "Primo" and 7
    // would read "Quarto".
    col->addWidget(SituazioneUi::titolo(QString::fromLatin1(ordinali[std::clamp(t.numero, 1, 4) - 1]) +
                                        QStringLiteral(" trimestre")));
    col->addWidget(_triRiga(QStringLiteral("Fatturato lordo"), t.mesi, &MeseTri::fatturato, t.fatturato()));
    col->addWidget(_triRiga(QStringLiteral("Costi"), t.mesi, &MeseTri::costi, t.costi()));
    col->addWidget(_triRiga(QStringLiteral("Note di credito"), t.mesi, &MeseTri::noteCredito, t.noteCredito()));
    col->addWidget(new DivisoreSit);
    const QColor esito = t.utile() >= 0 ? BvColors::green : BvColors::red;
    // Profit is derived, so no field pointer is passed and the lambda works it out for each month:
    // 1000 billed, 400 of costs and 100 of credit notes leave 500.
    col->addWidget(_triRiga(QStringLiteral("Utile lordo"), t.mesi, nullptr, t.utile(), true, esito,
                            [](const MeseTri& m) { return m.fatturato - m.costi - m.noteCredito; }));
    col->addWidget(_ivaRiga(t));
    auto* card = new GlassCard(corpo, QMargins(20, 18, 20, 18));
    card->setObjectName(QStringLiteral("trimestreCard"));
    return card;
}

QString percentuale(double frazione)
{
    // Takes a fraction, not a percentage: 0.256 becomes 25.6, rounds to 26 and prints as "26%".
    return QString::number(std::round(frazione * 100), 'f', 0) + u'%';
}

} // namespace

QWidget* riepilogo(const SituazioneData& d)
{
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    auto* kpi = new QWidget;
    auto* flusso = new FlussoLayout(kpi, 16);
    // Breaking even counts as a profit, here and for the profitability card that shares the flag.
    const bool inUtile = d.utile >= 0;
    // Same rule as the quarter's VAT band: zero or more is a credit.
    const double ivaNetta = d.ivaRicevuta - d.ivaEmessa;
    flusso->addWidget(_kpi(QStringLiteral("FATTURATO NETTO"), euro(d.fatturatoNetto),
                           QStringLiteral("Imponibile emesse − note di credito"), "description", BvColors::pink));
    flusso->addWidget(_kpi(QStringLiteral("COSTI TOTALI"), euro(d.costi), QStringLiteral("Imponibile fatture ricevute"),
                           "sell", BvColors::violet));
    flusso->addWidget(_kpi(QStringLiteral("UTILE D'IMPRESA"), euro(d.utile), QStringLiteral("Fatturato netto − costi"),
                           inUtile ? "trending_up" : "trending_down", inUtile ? BvColors::green : BvColors::red, true));
    // The figure is tinted only in a loss. With a profit it stays white and just the accent is
    // green, whereas the profit card above is tinted either way.
    flusso->addWidget(_kpi(QStringLiteral("INDICE REDDITIVITÀ"), percentuale(d.redditivita),
                           QStringLiteral("Utile / fatturato"), "speed", inUtile ? BvColors::green : BvColors::red,
                           !inUtile));
    flusso->addWidget(_kpi(QStringLiteral("IVA NETTA"), euro2(ivaNetta),
                           ivaNetta >= 0 ? QStringLiteral("A credito") : QStringLiteral("A debito"), "account_balance",
                           ivaNetta >= 0 ? BvColors::green : BvColors::amber, true));
    flusso->addWidget(
        _kpi(QStringLiteral("DOCUMENTI"),
             QString::number(d.documentiEmessi) + QStringLiteral(" / ") + QString::number(d.documentiRicevuti),
             QStringLiteral("Emessi / ricevuti"), "stacked_bar_chart", BvColors::indigo));
    col->addWidget(kpi);
    auto* flussi = new QHBoxLayout;
    flussi->setSpacing(16);
    // Equal stretch of 1 on both cards splits the row in halves.
    flussi->addWidget(_flowCard(QStringLiteral("CREDITI VERSO CLIENTI"), euro(d.creditiAperti),
                                QStringLiteral("Al lordo dell'IVA · da incassare"), "login", BvColors::green),
                      1);
    flussi->addWidget(_flowCard(QStringLiteral("DEBITI VERSO FORNITORI"), euro(d.debitiAperti),
                                QStringLiteral("Al lordo dell'IVA · da pagare"), "logout", BvColors::red),
                      1);
    col->addLayout(flussi);
    return w;
}

QWidget* trimestrale(const SituazioneData& d, int anno)
{
    if (d.trimestri.isEmpty())
        return SituazioneUi::vuoto(QStringLiteral("Nessun dato per l'anno ") + QString::number(anno) + u'.');
    QList<QWidget*> carte;
    // The cards are made without a parent and the grid in DueColonne adopts them. List order is
    // reading order, left to right once there are two columns.
    for (const Trimestre& t : d.trimestri)
        carte.append(_trimestreCard(t));
    return new DueColonne(carte);
}

} // namespace SituazioneRiepilogo
