/*
 * Paints the rows of the cash register and builds the header that stands over them. The column
 * list given to the base class in the constructor yields the cell rectangles that paintCelle() and
 * zonaTocco() pick out by CellaPn position, and testata() repeats the same widths, so the three
 * must change together. What is painted comes from the index through PrimaNotaModel's roles: texts
 * already formatted, and flags that choose fonts and colours. No state is kept between calls.
 */
#include "screens/primanota/prima_nota_delegate.h"

#include "screens/comuni/pittura_riga.h"
#include "screens/primanota/prima_nota_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_riga.h"

#include <QPainter>

namespace {

constexpr int kDataPn = 96;
constexpr int kIconaPn = 36;

// Positions in the rectangle list, in the order of the columns passed to BvRigaLista: the account
// is third there, so cellaPnConto is 2. Moving a column without its value here paints cells in the
// wrong place.
enum CellaPn {
    cellaPnData,
    cellaPnDescrizione,
    cellaPnConto,
    cellaPnEntrata,
    cellaPnUscita,
    cellaPnSaldo,
    cellaPnIcona
};

// A role the model does not answer gives an invalid QVariant, which becomes an empty string, so
// callers need no check.
QString testoPn(const QModelIndex& index, int ruolo)
{
    return index.data(ruolo).toString();
}

} // namespace

// The fixed widths add up to 96 + 120 + 120 + 130 + 36 = 502 px; description and account have the
// weights 3 and 1 instead.
PrimaNotaDelegate::PrimaNotaDelegate(QObject* parent)
    : BvRigaLista({{0, kDataPn},
                   {3},
                   {1},
                   {0, kLarghezzaImporto},
                   {0, kLarghezzaImporto},
                   {0, kLarghezzaImporto + 10},
                   {0, kIconaPn}},
                  kAltezza, parent)
{}

QWidget* PrimaNotaDelegate::testata()
{
    return new BvTestata({BvCella::spazio(17), BvCella::testo(QStringLiteral("DATA"), 0, kDataPn),
                          BvCella::testo(QStringLiteral("DESCRIZIONE"), 3), BvCella::testo(QStringLiteral("CONTO"), 1),
                          BvCella::testo(QStringLiteral("ENTRATA"), 0, kLarghezzaImporto, Qt::AlignRight),
                          BvCella::testo(QStringLiteral("USCITA"), 0, kLarghezzaImporto, Qt::AlignRight),
                          BvCella::testo(QStringLiteral("SALDO"), 0, kLarghezzaImporto + 10, Qt::AlignRight),
                          BvCella::spazio(kIconaPn)});
}

// Reads the same flag as the amounts in paintCelle(), so the accent agrees with the coloured
// amount.
QColor PrimaNotaDelegate::accento(const QModelIndex& index) const
{
    return index.data(PrimaNotaModel::RuoloEntra).toBool() ? BvColors::green : BvColors::red;
}

// Works the cells out again from the row's rectangle; a point outside the icon's cell counts as
// the row.
int PrimaNotaDelegate::zonaTocco(const QRect& riga, const QModelIndex&, const QPoint& punto) const
{
    return celle(riga).at(cellaPnIcona).contains(punto) ? Icona : Riga;
}

QString PrimaNotaDelegate::suggerimento(const QModelIndex& index, int zona) const
{
    if (zona == Icona && !index.data(PrimaNotaModel::RuoloModificabile).toBool())
        return QStringLiteral("Riga automatica: si corregge dal documento che l'ha generata");
    return {};
}

void PrimaNotaDelegate::paintCelle(QPainter& p, const QList<QRect>& celle, const QStyleOptionViewItem&,
                                   const QModelIndex& index) const
{
    // Text cells keep 10 px from the next one, as the header's do.
    const QRect data = celle.at(cellaPnData).adjusted(0, 0, -10, 0);
    PitturaRiga::linea(p, data, bvFont(13.5, 500), BvColors::white, testoPn(index, PrimaNotaModel::RuoloData));

    const QRect descrizione = celle.at(cellaPnDescrizione);
    QList<BvRigaCard> righe{{testoPn(index, PrimaNotaModel::RuoloDescrizione), bvFont(14, 600), BvColors::white}};
    const QString origine = testoPn(index, PrimaNotaModel::RuoloOrigine);
    // The model leaves the origin empty for an editable row without a reference, and the
    // description then stands alone.
    if (!origine.isEmpty())
        righe.append({origine, bvFont(11.5, 500), BvColors::textMut(), 2});
    BvCardLista::dipingiRighe(p, descrizione, descrizione.left(), descrizione.width(), righe);

    const bool nonAttribuito = index.data(PrimaNotaModel::RuoloNonAttribuito).toBool();
    PitturaRiga::linea(p, celle.at(cellaPnConto), bvFont(13.5, 500),
                       nonAttribuito ? BvColors::amber : BvColors::textDim(),
                       testoPn(index, PrimaNotaModel::RuoloConto));

    const Qt::Alignment destra = Qt::AlignRight | Qt::AlignVCenter;
    // One flag drives both amount cells: for money in, the first gets the bold green amount and
    // the second the muted dash; for money out they swap.
    const bool entra = index.data(PrimaNotaModel::RuoloEntra).toBool();
    const QFont importo = bvFont(14, 700);
    const QFont trattino = bvFont(14, 500);
    PitturaRiga::linea(p, celle.at(cellaPnEntrata), entra ? importo : trattino,
                       entra ? BvColors::green : BvColors::textMut(), testoPn(index, PrimaNotaModel::RuoloEntrata),
                       destra);
    PitturaRiga::linea(p, celle.at(cellaPnUscita), entra ? trattino : importo,
                       entra ? BvColors::textMut() : BvColors::red, testoPn(index, PrimaNotaModel::RuoloUscita),
                       destra);
    PitturaRiga::linea(p, celle.at(cellaPnSaldo), importo,
                       index.data(PrimaNotaModel::RuoloSaldoNegativo).toBool() ? BvColors::red : BvColors::white,
                       testoPn(index, PrimaNotaModel::RuoloSaldo), destra);

    const bool modificabile = index.data(PrimaNotaModel::RuoloModificabile).toBool();
    BvIcon(testoPn(index, PrimaNotaModel::RuoloIcona))
        .paint(p, celle.at(cellaPnIcona), 18, modificabile ? BvColors::textDim() : BvColors::textMut());
}
