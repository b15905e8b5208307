/*
 * Paints a row of the cost-centre list and tells which part of it a point falls on. Both jobs take
 * their rectangles from rectZona, so what is drawn and what reacts to a tap stay aligned; a change
 * of geometry belongs there. The texts and flags come from the index through the roles of
 * VociCentriModel, and the delegate keeps no state of its own about the rows. The column widths
 * are shared with the header built by testata.
 */
#include "screens/centri_costo/voce_centro_delegate.h"

#include "screens/centri_costo/voci_centri_model.h"
#include "screens/comuni/pittura_riga.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"
#include "widgets/bv_riga.h"

#include <QPainter>

namespace {

constexpr int kDataCentri = 96;
constexpr int kImportoCentri = 120;
constexpr int kPillolaCentri = 300;
// In a 300 pixel cell the pill takes 300 - 38 = 262 pixels and the 32 pixel button sits at the far
// right, which leaves a gap of 6.
constexpr int kAccettaCentri = 38; // the button and its room, kept empty without a proposal
constexpr int kAltezzaPillolaCentri = 34;

// These are positions in the list of cell rectangles, so their order must match the columns passed
// to the constructor.
enum CellaCentri { cellaCentriData, cellaCentriNome, cellaCentriImporto, cellaCentriPillola };

QFont fontNomeCentri()
{
    return bvFont(14, 600);
}

} // namespace

// Widths and order must stay the same as in testata, or the titles no longer stand over their
// columns.
VoceCentroDelegate::VoceCentroDelegate(QObject* parent)
    : BvRigaLista({{0, kDataCentri}, {3}, {0, kImportoCentri}, {0, kPillolaCentri}}, kAltezza, parent)
{}

QWidget* VoceCentroDelegate::testata()
{
    return new BvTestata({BvCella::spazio(17), BvCella::testo(QStringLiteral("DATA"), 0, kDataCentri),
                          BvCella::testo(QStringLiteral("FORNITORE"), 3),
                          BvCella::testo(QStringLiteral("IMPORTO"), 0, kImportoCentri, Qt::AlignRight),
                          BvCella::testo(QStringLiteral("CENTRO DI COSTO"), 0, kPillolaCentri)});
}

QRect VoceCentroDelegate::rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const
{
    const QList<QRect> c = celle(riga);
    switch (zona) {
    case Nome: {
        // The name's own line, as wide as its text (and the link's icon).
        const QRect cella = c.at(cellaCentriNome);
        const QFontMetrics m(fontNomeCentri());
        // A gap of 4 plus a 14 pixel icon. paintCelle takes the same 18 off again to find where
        // the text ends.
        const int icona = index.data(VociCentriModel::RuoloApribile).toBool() ? 4 + 14 : 0;
        // Two pixels more than the text's advance: rounding must not cut it.
        const int w = std::min(cella.width(),
                               m.horizontalAdvance(index.data(VociCentriModel::RuoloNome).toString()) + 2 + icona);
        const int alto = m.height() + 6;
        const int sotto = QFontMetrics(bvFont(12, 500)).height() + 1;
        const int top = cella.center().y() - (alto + sotto) / 2;
        return QRect(cella.left(), top, w, alto);
    }
    case Pillola: {
        const QRect cella = c.at(cellaCentriPillola);
        return QRect(cella.left(), cella.center().y() - kAltezzaPillolaCentri / 2, cella.width() - kAccettaCentri,
                     kAltezzaPillolaCentri);
    }
    case Accetta: {
        // Without a proposal the rectangle is empty: it contains no point, so zonaTocco passes
        // over it, and paintCelle draws no button. Asking for this role makes the model work out
        // the proposal if it has not done so yet.
        if (index.data(VociCentriModel::RuoloAccetta).toString().isEmpty())
            return {};
        const QRect cella = c.at(cellaCentriPillola);
        // QRect::right() is the last pixel inside the cell, hence the + 1 that makes the 32 pixel
        // square end exactly on the cell's edge.
        return QRect(cella.right() - 32 + 1, cella.center().y() - 16, 32, 32);
    }
    case Riga:
        break;
    }
    return {};
}

// A row with just a proposal is still red: it turns green when a centre is assigned. The pill's
// border uses the same colour.
QColor VoceCentroDelegate::accento(const QModelIndex& index) const
{
    return index.data(VociCentriModel::RuoloAssegnata).toBool() ? BvColors::green : BvColors::red;
}

int VoceCentroDelegate::zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    // Since the name's zone is as wide as its text, a tap beside a short name counts as Riga.
    for (Zona z : {Accetta, Pillola, Nome})
        if (rectZona(riga, index, z).contains(punto))
            return z;
    return Riga;
}

QString VoceCentroDelegate::suggerimento(const QModelIndex& index, int zona) const
{
    switch (zona) {
    case Nome:
        return index.data(VociCentriModel::RuoloApribile).toBool()
                   ? QStringLiteral("Apri la fattura: vedi l'originale, segna se è pagata e torna qui")
                   : QStringLiteral("Questa voce non è una fattura: non c'è un documento da aprire.");
    case Accetta:
        return index.data(VociCentriModel::RuoloAccetta).toString();
    default:
        return {};
    }
}

void VoceCentroDelegate::paintCelle(QPainter& p, const QList<QRect>& celle, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    PitturaRiga::linea(p, celle.at(cellaCentriData).adjusted(0, 0, -10, 0), bvFont(13.5, 500), BvColors::white,
                       index.data(VociCentriModel::RuoloData).toString());

    const QRect cella = celle.at(cellaCentriNome);
    // Taken from option.rect, the whole row, because rectZona splits it into cells by itself.
    const QRect nome = rectZona(option.rect, index, Nome);
    const bool apribile = index.data(VociCentriModel::RuoloApribile).toBool();
    // Taking 6 off the height undoes the 6 added in rectZona and leaves the font's own height,
    // with 2 pixels above and 4 below for the underline.
    const QRect testo(nome.left(), nome.top() + 2, nome.width() - (apribile ? 18 : 0), nome.height() - 6);
    const QString n = index.data(VociCentriModel::RuoloNome).toString();
    PitturaRiga::linea(p, testo, fontNomeCentri(), BvColors::white, n);
    if (apribile) {
        BvIcon("open_in_new")
            .paint(p, QRectF(testo.right() + 5, testo.top(), 14, testo.height()), 14, BvColors::textDim());
        // A dotted underline under the text alone, in white at 55 %.
        const int w = std::min(testo.width(), PitturaRiga::larghezza(fontNomeCentri(), n));
        p.setPen(QPen(bvAlpha(BvColors::white, 0.55), 1, Qt::DotLine));
        p.drawLine(testo.left(), testo.bottom() + 1, testo.left() + w, testo.bottom() + 1);
    }
    PitturaRiga::linea(p, QRect(cella.left(), nome.bottom() + 1, cella.width(), QFontMetrics(bvFont(12, 500)).height()),
                       bvFont(12, 500), BvColors::textMut(), index.data(VociCentriModel::RuoloSotto).toString());

    PitturaRiga::linea(p, celle.at(cellaCentriImporto).adjusted(0, 0, -10, 0), bvFont(14, 700),
                       index.data(VociCentriModel::RuoloIncasso).toBool() ? BvColors::green : BvColors::white,
                       index.data(VociCentriModel::RuoloImporto).toString(), Qt::AlignRight | Qt::AlignVCenter);

    // The pill of a drop-down in the row's state colour; the drop-down itself opens on a tap.
    const QRectF pillola = QRectF(rectZona(option.rect, index, Pillola)).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool assegnata = index.data(VociCentriModel::RuoloAssegnata).toBool();
    // The half pixel inset above keeps this one pixel border, which is centred on its path, inside
    // the zone.
    p.setPen(QPen(accento(index), 1));
    p.setBrush(bvAlpha(BvColors::white, 0.06));
    p.drawRoundedRect(pillola, pillola.height() / 2, pillola.height() / 2);
    // The 30 pixels kept free on the right are where the arrow is drawn, so a long centre name
    // cannot run under it.
    const QRect etichetta = pillola.toRect().adjusted(14, 0, -30, 0);
    PitturaRiga::linea(p, etichetta, bvFont(14, 700), assegnata ? BvColors::white : BvColors::textMut(),
                       index.data(VociCentriModel::RuoloPillola).toString());
    BvIcon("expand_more")
        .paint(p, QRectF(pillola.right() - 30, pillola.top(), 24, pillola.height()), 20, BvColors::textDim());

    const QRect accetta = rectZona(option.rect, index, Accetta);
    if (!accetta.isEmpty())
        BvIcon("check_circle").paint(p, accetta, 22, BvColors::green);
}
