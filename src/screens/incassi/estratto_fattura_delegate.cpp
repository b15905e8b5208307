/*
 * Paints an invoice row from the roles of EstrattoFattureModel and tells which part of it was
 * touched. rectSollecita is the shared piece: painting places the reminder pill with it and touch
 * handling tests the same rectangle, so what is seen and what reacts can't drift apart. When the
 * invoice has no reminder the rectangle is empty, and that alone moves the total and hides the
 * pill.
 */
#include "screens/incassi/estratto_fattura_delegate.h"

#include "screens/comuni/pittura_riga.h"
#include "screens/incassi/estratto_fatture_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace {
const QString kSollecitaEstratto = QStringLiteral("Sollecita");
}

EstrattoFatturaDelegate::EstrattoFatturaDelegate(QObject* parent) : BvCardLista(kAltezza, 0, parent) {}

QRect EstrattoFatturaDelegate::rectSollecita(const QRect& riga, const QModelIndex& index) const
{
    if (!index.data(EstrattoFattureModel::RuoloSollecita).toBool())
        return {};
    const QRect card = cardRect(riga);
    const int w = PitturaRiga::larghezzaPillola(kSollecitaEstratto, 0);
    // Covers 30 to 55 px below the card's top, just under the total, which takes 8 to 27.
    return QRect(card.right() - 12 - w, card.top() + 30, w, 26);
}

int EstrattoFatturaDelegate::zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    // An empty rectangle contains no point, so a settled invoice reports Card wherever it is
    // touched.
    return rectSollecita(riga, index).contains(punto) ? Sollecita : Card;
}

void EstrattoFatturaDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colore = index.data(EstrattoFattureModel::RuoloColore).value<QColor>();
    PitturaRiga::barra(p, QRectF(card.left() + 12, card.center().y() - 17, 4, 34), colore);
    // Takes the whole row, not card: rectSollecita applies cardRect itself.
    const QRect sollecita = rectSollecita(option.rect, index);
    const QString totale = index.data(EstrattoFattureModel::RuoloTotale).toString();
    const QFont fTotale = bvFont(14.5, 800);
    const int destra = card.right() - 12;
    const int wTotale = PitturaRiga::larghezza(fTotale, totale);
    const int topTotale = sollecita.isEmpty() ? card.center().y() - 10 : card.top() + 8;
    PitturaRiga::linea(p, QRect(destra - wTotale - 2, topTotale, wTotale + 2, 20), fTotale, BvColors::white, totale,
                       Qt::AlignRight | Qt::AlignVCenter);
    if (!sollecita.isEmpty())
        PitturaRiga::pillola(p, sollecita, BvIcon("notifications_active"), kSollecitaEstratto, BvColors::pink);
    const int x = card.left() + 28;
    // The text stops 12 px short of the wider of total and pill. On a card from 0 to 299 with a
    // total of 70 and a pill of 96: 287 - 96 - 12 - 28 = 151. A very narrow card gives 0, not a
    // negative width.
    const int larghezza = std::max(0, destra - std::max(wTotale, sollecita.width()) - 12 - x);
    BvCardLista::dipingiRighe(
        p, card, x, larghezza,
        {{index.data(EstrattoFattureModel::RuoloTitolo).toString(), bvFont(14.5, 700), BvColors::white},
         {index.data(EstrattoFattureModel::RuoloStato).toString(), bvFont(12.5, 600), colore, 2}});
}
