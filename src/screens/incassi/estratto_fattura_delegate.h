#pragma once

#include "widgets/bv_card_lista.h"

// One invoice of a client's statement: the state bar, number, date and state,
// the total and, while it is not settled, the "Sollecita" link.
class EstrattoFatturaDelegate : public BvCardLista
{
    Q_OBJECT
public:
    enum Zona { Card = 0, Sollecita = 1 };
    static constexpr int kAltezza = 62;

    explicit EstrattoFatturaDelegate(QObject* parent = nullptr);

    QRect rectSollecita(const QRect& riga, const QModelIndex& index) const;

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
};
