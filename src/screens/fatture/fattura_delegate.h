#pragma once

#include "widgets/bv_card_lista.h"

#include <QRectF>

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

    // Whether the card drawn in `riga` cuts the counterparty's name with "…".
    bool titoloTagliato(const QRect& riga, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    // Tinted only beside its detail.
    QColor coloreCard(const QModelIndex& index) const override;

private:
    // Where a card's parts go; the name and number take what the right-hand side leaves.
    struct Disposizione
    {
        QRectF badge;
        QRectF chevron;
        QRect importo;
        QRectF pillola;
        int testoX = 0;
        int larghezzaTesto = 0;
    };
    Disposizione disponi(const QRect& card, const QModelIndex& index) const;
    static QFont fontTitolo();
    static QFont fontImporto();
    static QFont fontPillola();
};
