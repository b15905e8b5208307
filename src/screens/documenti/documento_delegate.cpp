/*
 * Paints a document's card from the right edge inwards: the chevron when there is one pane, then
 * the total, then the two text lines in the width that is left.
 */
#include "screens/documenti/documento_delegate.h"

#include "screens/documenti/documenti_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace {
constexpr int kMargine = 16;
constexpr int kChevron = 28;
} // namespace

DocumentoDelegate::DocumentoDelegate(QObject* parent) : BvCardLista(kAltezza, kSpazioFinale, parent) {}

void DocumentoDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    // Right edge still free; each part painted moves it left. On a card from x 0, 400 wide,
    // right() is 399 and this gives 383, or 355 after the chevron.
    int destra = card.right() - kMargine;
    if (chevron()) {
        BvIcon("chevron_right")
            .paint(p, QRectF(destra - kChevron + 8, card.top(), kChevron, card.height()), 22, BvColors::textMut());
        destra -= kChevron;
    }
    const QFont fTotale = bvFont(15, 800);
    const QString totale = index.data(DocumentiModel::RuoloTotale).toString();
    const int wTotale = QFontMetrics(fTotale).horizontalAdvance(totale);
    p.setFont(fTotale);
    p.setPen(BvColors::white);
    p.drawText(QRect(destra - wTotale, card.top(), wTotale, card.height()), Qt::AlignRight | Qt::AlignVCenter, totale);

    // The texts stop 14 pixels short of the total: with the edge at 355 and a total 80 wide they
    // get 355 - 80 - 14 - 16 = 245 pixels.
    const int x = card.left() + kMargine;
    dipingiRighe(p, card, x, destra - wTotale - 14 - x,
                 {{index.data(Qt::DisplayRole).toString(), bvFont(14.5, 600), BvColors::white},
                  {index.data(DocumentiModel::RuoloRigaData).toString(), bvFont(12, 400), BvColors::textMut(), 4}});
}
