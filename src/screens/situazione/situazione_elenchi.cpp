/*
 * Turns prepared business data into cards: four-column tables with share bars, and lists of open
 * amounts with a status pill. For the tables, righeDi formats records into RigaTab rows and
 * tabella lays them out without knowing where they came from. The due-date cards build their rows
 * directly from the records. Row limits cut only what is displayed, while sums and shares are
 * taken over the complete lists. Rows keep the order of the list they come from, since nothing is
 * sorted here.
 */
#include "screens/situazione/situazione_elenchi.h"

#include "core/euro_format.h"
#include "screens/situazione/situazione_ui.h"
#include "theme/bv_colors.h"
#include "widgets/bv_label.h"
#include "widgets/bv_pillola.h"
#include "widgets/glass_card.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace SituazioneElenchi {
namespace {

constexpr int kMaxProdotti = 50;
constexpr int kMaxConti = 20;
constexpr int kMaxScadenze = 40;

// The pink share bar on its faint track.
class BarraQuotaSit : public QWidget
{
public:
    // Shares can leave the range 0 to 1 when amounts have mixed signs: 150 and -50 give 1.5 and
    // -0.5. The bar is then full or empty, while the text beside it still shows 150.0% and -50.0%.
    explicit BarraQuotaSit(double quota) : m_quota(std::clamp(quota, 0.0, 1.0))
    {
        setFixedHeight(16);
        setMinimumWidth(20);
        // The width hint is ignored so that the layout alone decides how long the bar is.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF pista(0, (height() - 7) / 2.0, width(), 7);
        p.setBrush(bvAlpha(BvColors::white, 0.08));
        p.drawRoundedRect(pista, 3.5, 3.5);
        if (m_quota > 0) {
            p.setBrush(BvColors::pink);
            // At least as wide as it is high, so a tiny share still shows as a round dot: 1% of a
            // 100-pixel track is drawn 7 wide, not 1.
            p.drawRoundedRect(QRectF(pista.topLeft(), QSizeF(std::max(7.0, pista.width() * m_quota), 7)), 3.5, 3.5);
        }
    }

private:
    double m_quota;
};

// Ignoring the text's own width, together with eliding, means a long name is shortened instead of
// pushing the other columns aside. The caller gives just the horizontal alignment; vertical
// centring is added here.
BvLabel* cella(const QString& testo, const BvTextStyle& stile, Qt::Alignment allinea = Qt::AlignLeft)
{
    auto* l = new BvLabel(testo, stile);
    l->setElided(true);
    l->setAlignment(allinea | Qt::AlignVCenter);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

QWidget* _th(const QString& testo, bool right = false)
{
    BvTextStyle stile{10.5, 700, BvColors::textMut()};
    stile.letterSpacing = 1.2;
    return cella(testo.toUpper(), stile, right ? Qt::AlignRight : Qt::AlignLeft);
}

// The bar takes all the spare width and the percentage has a constant one, so the bars in a table
// end at the same place whatever the number of digits.
QWidget* quotaCella(double quota)
{
    auto* w = new QWidget;
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new BarraQuotaSit(quota), 1);
    auto* testo = new BvLabel(percento(quota), {12, 600, BvColors::textDim()});
    testo->setObjectName(QStringLiteral("quota"));
    testo->setFixedWidth(42);
    testo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(testo);
    return w;
}

QWidget* divisore()
{
    auto* d = new QWidget;
    d->setFixedHeight(1);
    d->setAttribute(Qt::WA_StyledBackground);
    // HexArgb keeps the colour's transparency in the style sheet; the default name format would
    // drop it.
    d->setStyleSheet(QStringLiteral("background: %1;").arg(BvColors::glassBorder().name(QColor::HexArgb)));
    return d;
}

// Shared by all the tables: valore returns the finished text of the second column, importo the
// number used for both the third column and the share. Riga only needs a nome besides what these
// two read.
template <typename Riga, typename Valore, typename Importo>
QList<RigaTab> righeDi(const QList<Riga>& elenco, int massimo, Valore valore, Importo importo)
{
    QList<double> importi;
    importi.reserve(elenco.size());
    for (const Riga& r : elenco)
        importi.append(importo(r));
    // Computed before the cut, so with 80 records and a limit of 50 the visible percentages can
    // add up to less than 100.
    const QList<double> q = quote(importi);
    QList<RigaTab> out;
    for (qsizetype i = 0; i < elenco.size() && i < massimo; ++i)
        out.append(RigaTab{elenco.at(i).nome, valore(elenco.at(i)), euro(importi.at(i)), q.at(i)});
    return out;
}

QList<RigaTab> righeConti(const QList<ContoRiga>& elenco)
{
    return righeDi(
        elenco, kMaxConti, [](const ContoRiga& r) { return QString::number(r.documenti); },
        [](const ContoRiga& r) { return r.importo; });
}

// Needs a valid date, because an invalid one has month 0 and the table is read at month - 1.
QString meseAnno(const QDateTime& d)
{
    static const char* const mesi[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                       "lug", "ago", "set", "ott", "nov", "dic"};
    // The conversion to local time comes before taking the date: a moment late on the last evening
    // of a month in UTC can already belong to the next month locally.
    const QDate g = d.toLocalTime().date();
    return QString::fromLatin1(mesi[g.month() - 1]) + u' ' + QString::number(g.year());
}

// The day to compare with is passed in, so every row of a card is judged against the same one.
// States without a case of their own show the due month and year in place of a word.
QWidget* _statoPill(const ScadenzaFattura& s, const QDate& oggi)
{
    switch (s.stato(oggi)) {
    case StatoScadenza::scaduta:
        return new StatusPill(QStringLiteral("Scaduta"), BvColors::red);
    case StatoScadenza::oggi:
        return new StatusPill(QStringLiteral("Oggi"), BvColors::amber);
    case StatoScadenza::inArrivo:
        return new StatusPill(QStringLiteral("In arrivo"), BvColors::amber);
    default:
        return new StatusPill(meseAnno(s.scadenza), BvColors::indigo);
    }
}

// The left column takes the spare width and elides its texts, which leaves the pill and the
// amounts at their full size.
QWidget* _scadenzaRiga(const ScadenzaFattura& s, const QDate& oggi)
{
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("scadenzaRiga"));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    auto* sinistra = new QVBoxLayout;
    sinistra->setSpacing(2);
    auto* nome = new BvLabel(s.controparte(), {13.5, 600, BvColors::white});
    nome->setElided(true);
    nome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sinistra->addWidget(nome);
    const QDate g = s.scadenza.toLocalTime().date();
    // A missing number and one made only of spaces both end up empty here, and so both show the
    // dash.
    const QString numero = s.numero().value_or(QString()).trimmed();
    // Day and month are written without leading zeros, such as 5/3 and not 05/03.
    auto* sotto = new BvLabel((numero.isEmpty() ? QStringLiteral("—") : numero) + QStringLiteral(" · scad. ") +
                                  QStringLiteral("%1/%2/%3").arg(g.day()).arg(g.month()).arg(g.year()),
                              {11.5, 500, BvColors::textMut()});
    sotto->setObjectName(QStringLiteral("sottoRiga"));
    sotto->setElided(true);
    sotto->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    sinistra->addWidget(sotto);
    row->addLayout(sinistra, 1);
    row->addWidget(_statoPill(s, oggi), 0, Qt::AlignVCenter);
    auto* destra = new QVBoxLayout;
    destra->setSpacing(2);
    auto* importo = new BvLabel(euro(s.residuo()), {13.5, 700, BvColors::white});
    importo->setObjectName(QStringLiteral("residuo"));
    importo->setAlignment(Qt::AlignRight);
    destra->addWidget(importo);
    // A second line gives the full total under the amount still open: with 40 left of 100, the row
    // shows 40 and below it "di" 100.
    if (s.parziale()) {
        auto* di = new BvLabel(QStringLiteral("di ") + euro(s.totale), {11, 500, BvColors::textMut()});
        di->setObjectName(QStringLiteral("totaleParziale"));
        di->setAlignment(Qt::AlignRight);
        destra->addWidget(di);
    }
    row->addLayout(destra);
    return w;
}

// The crediti flag picks the empty-list message and the card's object name; the colour applies
// only to the total in the heading.
QWidget* _scadenzeCard(const QString& titolo, const QList<ScadenzaFattura>& voci, const QColor& colore, bool crediti,
                       const QDate& oggi)
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* testa = new QHBoxLayout;
    auto* t = new BvLabel(titolo, {16, 700, BvColors::white});
    t->setElided(true);
    testa->addWidget(t, 1);
    // Adds what is still open, not the original totals, and covers every entry, including those
    // past the row limit.
    double somma = 0;
    for (const ScadenzaFattura& s : voci)
        somma += s.residuo();
    auto* tot = new BvLabel(euro(somma), {16, 700, colore});
    tot->setObjectName(QStringLiteral("totaleScadenze"));
    testa->addWidget(tot);
    col->addLayout(testa);
    if (voci.isEmpty()) {
        auto* vuoto = new BvLabel(crediti ? QStringLiteral("Nessun credito aperto. Tutto incassato!")
                                          : QStringLiteral("Nessun debito aperto."),
                                  {13, 500, BvColors::textMut()});
        vuoto->setObjectName(QStringLiteral("nessunaScadenza"));
        col->addWidget(vuoto);
    }
    // Entries past the limit are left out without a notice, so the heading can exceed the sum of
    // the rows below it.
    for (qsizetype i = 0; i < voci.size() && i < kMaxScadenze; ++i)
        col->addWidget(_scadenzaRiga(voci.at(i), oggi));
    auto* card = new GlassCard(corpo, QMargins(20, 18, 20, 18));
    card->setObjectName(crediti ? QStringLiteral("cardCrediti") : QStringLiteral("cardDebiti"));
    return card;
}

} // namespace

// Amounts of 30 and 10 give 0.75 and 0.25. The result has the same length and order as the input,
// which righeDi relies on when it pairs them by index. A list of zeros gives zeros instead of NaN,
// and an empty list gives an empty one.
QList<double> quote(const QList<double>& importi)
{
    double somma = 0;
    for (double x : importi)
        somma += x;
    const double base = somma == 0 ? 1 : somma;
    QList<double> out;
    out.reserve(importi.size());
    for (double x : importi)
        out.append(x / base);
    return out;
}

QString quantita(double q)
{
    // The fixed notation keeps large quantities out of exponent form. The test looks at the exact
    // value before rounding, so 2.999 is written 3.00 and not 3.
    return q == std::floor(q) ? QString::number(q, 'f', 0) : QString::number(q, 'f', 2);
}

QString percento(double quota)
{
    return QString::number(quota * 100, 'f', 1) + u'%';
}

// Grid row 0 holds the headings, row 1 the divider across all four columns, and the data starts at
// row 2. With no rows, the card still shows its title and headings.
QWidget* tabella(const QString& titolo, const QStringList& intestazioni, const QList<RigaTab>& righe)
{
    auto* corpo = new QWidget;
    auto* col = new QVBoxLayout(corpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(new BvLabel(titolo, {16, 700, BvColors::white}));
    auto* griglia = new QGridLayout;
    griglia->setHorizontalSpacing(12);
    griglia->setVerticalSpacing(10);
    // The cells ignore their own text width, so these ratios set the columns: 1300 pixels left
    // after spacing become 400, 200, 300 and 400.
    const int stretch[] = {4, 2, 3, 4};
    for (int c = 0; c < 4; ++c) {
        griglia->setColumnStretch(c, stretch[c]);
        // value() gives an empty text for a missing heading, so a list shorter than four does no
        // harm. Columns 1 and 2 are right-aligned to match the figures below them.
        griglia->addWidget(_th(intestazioni.value(c), c == 1 || c == 2), 0, c);
    }
    griglia->addWidget(divisore(), 1, 0, 1, 4);
    int r = 2;
    for (const RigaTab& riga : righe) {
        auto* nome = cella(riga.nome, {13.5, 500, BvColors::white});
        nome->setObjectName(QStringLiteral("nomeRiga"));
        griglia->addWidget(nome, r, 0);
        griglia->addWidget(cella(riga.valore, {13, 500, BvColors::textMut()}, Qt::AlignRight), r, 1);
        auto* importo = cella(riga.importo, {13.5, 700, BvColors::white}, Qt::AlignRight);
        importo->setObjectName(QStringLiteral("importoRiga"));
        griglia->addWidget(importo, r, 2);
        griglia->addWidget(quotaCella(riga.quota), r, 3);
        ++r;
    }
    col->addLayout(griglia);
    auto* card = new GlassCard(corpo, QMargins(20, 18, 20, 18));
    card->setObjectName(QStringLiteral("tabella"));
    card->setAccessibleName(titolo);
    return card;
}

QWidget* prodotti(const SituazioneData& d)
{
    // No product rows means a message in place of the table, unlike the customer and supplier
    // tables, which stay visible with only their headings.
    if (d.prodotti.isEmpty())
        return SituazioneUi::vuoto(QStringLiteral("Nessuna riga prodotto. L'analisi prodotti usa le fatture create in "
                                                  "Brivana (le importate non hanno il dettaglio righe)."));
    const QList<RigaTab> righe = righeDi(
        d.prodotti, kMaxProdotti, [](const ProdottoRiga& r) { return quantita(r.quantita); },
        [](const ProdottoRiga& r) { return r.ricavo; });
    return tabella(QStringLiteral("Prodotti e servizi"),
                   {QStringLiteral("Prodotto"), QStringLiteral("Quantità"), QStringLiteral("Ricavo"),
                    QStringLiteral("% sul totale")},
                   righe);
}

// The two tables are built separately, so the percentages in each refer to its own list.
QWidget* clientiFornitori(const SituazioneData& d)
{
    QWidget* clienti = tabella(QStringLiteral("Top clienti"),
                               {QStringLiteral("Cliente"), QStringLiteral("Doc"), QStringLiteral("Fatturato"),
                                QStringLiteral("%")},
                               righeConti(d.topClienti));
    QWidget* fornitori = tabella(QStringLiteral("Top fornitori"),
                                 {QStringLiteral("Fornitore"), QStringLiteral("Doc"), QStringLiteral("Costo"),
                                  QStringLiteral("%")},
                                 righeConti(d.topFornitori));
    return new DueColonne({clienti, fornitori});
}

// Colour and flag must agree with the list passed: green and true for amounts to collect, red and
// false for amounts to pay.
QWidget* creditiDebiti(const SituazioneData& d, const QDate& oggi)
{
    return new DueColonne(
        {_scadenzeCard(QStringLiteral("Da incassare (crediti)"), d.daIncassare, BvColors::green, true, oggi),
         _scadenzeCard(QStringLiteral("Da pagare (debiti)"), d.daPagare, BvColors::red, false, oggi)});
}

// Here the row limit comes from the caller, while the other tables use the constants above.
QList<RigaTab> righeGeo(const QList<GeoRiga>& elenco, int massimo)
{
    return righeDi(
        elenco, massimo, [](const GeoRiga& r) { return QString::number(r.documenti); },
        [](const GeoRiga& r) { return r.fatturato; });
}

} // namespace SituazioneElenchi
