#pragma once

#include "widgets/bv_card_lista.h"

class IncassiModel;

// One collection of the register: green bar, amount, date and description,
// the lock of what the backend brought in, the source pill and the bin.
class IncassoDelegate : public BvCardLista
{
    Q_OBJECT
public:
    enum class Zona { Nessuna, Card, Elimina };

    static constexpr int kAltezza = 64;

    explicit IncassoDelegate(QObject* parent = nullptr);

    Zona zonaIn(const QRect& riga, const QModelIndex& index, const QPoint& punto) const;
    QRect rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const;
    // The line under the amount: "d MMM" or "data da indicare", then the description.
    static QString linea(const QModelIndex& index);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
    QString suggerimento(const QModelIndex& index, int zona) const override;
};
