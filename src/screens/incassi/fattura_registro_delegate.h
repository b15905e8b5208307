#pragma once

#include "widgets/bv_card_lista.h"

// One entry of the invoice register: counterparty, date, number and taxable
// amount, the total with its VAT in the side's colour, and the close button.
class FatturaRegistroDelegate : public BvCardLista
{
    Q_OBJECT
public:
    enum class Zona { Nessuna, Elimina };

    static constexpr int kAltezza = 64;

    explicit FatturaRegistroDelegate(QObject* parent = nullptr);

    Zona zonaIn(const QRect& riga, const QModelIndex& index, const QPoint& punto) const;
    QRect rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const;

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
    QString suggerimento(const QModelIndex& index, int zona) const override;
};
