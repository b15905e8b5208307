/*
 * Turns a list row into a card. sizeHint reserves the card's height plus the space below it,
 * cardRect cuts the card back out of the row, and paint layers shadow, fill, hover tint and focus
 * ring before handing over to paintContenuto.
 */
#include "widgets/bv_card_delegate.h"

#include "theme/bv_colors.h"
#include "widgets/glass_card.h"

#include <QPainter>

BvCardDelegate::BvCardDelegate(int altezzaCard, int spazioFinale, QObject* parent)
    : QStyledItemDelegate(parent), m_altezza(altezzaCard), m_spazioFinale(spazioFinale)
{}

QRect BvCardDelegate::cardRect(const QRect& riga) const
{
    return QRect(riga.left(), riga.top(), riga.width(), m_altezza);
}

QSize BvCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const QAbstractItemModel* modello = index.model();
    // Only the last row under its parent gets the final space: with a card of 72 and a final space
    // of 100 it asks for 180, the others for 80.
    const bool ultima = modello && index.row() == modello->rowCount(index.parent()) - 1;
    return QSize(200, m_altezza + kGap + (ultima ? m_spazioFinale : 0));
}

QColor BvCardDelegate::coloreCard(const QModelIndex&) const
{
    return BvColors::glassFill();
}

void BvCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn 2 in from each side, so paintContenuto gets a rectangle 4 narrower than the one
    // cardRect answers.
    const QRectF card = QRectF(cardRect(option.rect)).adjusted(2, 0, -2, 0);
    // A soft shadow in two steps instead of a blur: thousands of rows scroll past.
    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(BvColors::black, 0.10));
    // Shifted down by 3, which stays within the gap of 8 and off the next row.
    p.drawRoundedRect(card.translated(0, 3), GlassCard::kRadius, GlassCard::kRadius);
    bvPaintGlassCard(p, card, coloreCard(index), GlassCard::kRadius);
    if (option.state & QStyle::State_MouseOver) {
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::white, 0.04));
        p.drawRoundedRect(card, GlassCard::kRadius, GlassCard::kRadius);
    }
    if (option.state & QStyle::State_HasFocus) {
        p.setPen(QPen(bvAlpha(BvColors::pink, 0.55), 1.2));
        p.setBrush(Qt::NoBrush);
        // Moved in by half of the 1.2 pen, so the outer edge of the stroke falls on the card's
        // edge.
        p.drawRoundedRect(card.adjusted(0.6, 0.6, -0.6, -0.6), GlassCard::kRadius, GlassCard::kRadius);
    }
    p.restore();
    // The content starts from the painter's original pen, brush and hints, and whatever it changes
    // is undone before the next row.
    p.save();
    paintContenuto(p, card.toRect(), option, index);
    p.restore();
}
