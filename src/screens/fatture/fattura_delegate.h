#pragma once

#include "widgets/bv_card_lista.h"

// An invoice's card in the invoice lists: a round badge (a return arrow in red
// for a credit note, a receipt in pink otherwise), the counterparty, number and
// date under it, the settled pill, the amount, and a chevron in one pane.
class FatturaDelegate : public BvCardLista
{
    Q_OBJECT
public:
    static constexpr int kAltezza = 74;
    static constexpr int kSpazioFinale = 24;

    explicit FatturaDelegate(QObject* parent = nullptr);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    // Tinted only beside its detail.
    QColor coloreCard(const QModelIndex& index) const override;
};
