#pragma once

#include "widgets/bv_card_lista.h"

#include <QList>

// One column of a painted table row: `flex` > 0 shares the free width,
// `larghezza` > 0 fixes it, as BvCella does for a BvRiga.
struct BvColonnaRiga
{
    int flex = 0;
    int larghezza = -1;
};

// The rows of a BvRiga table painted by a delegate instead of one widget per
// row: the faint box with its accent marker, hover and focus, and the cells
// laid out in the row as a BvTestata with the same columns lays out its own
// (the header's leading 17 px of room excluded), so header and rows line up.
class BvRigaLista : public BvCardLista
{
    Q_OBJECT
public:
    static constexpr int kAltezza = 62;

    explicit BvRigaLista(QList<BvColonnaRiga> colonne, int altezza = kAltezza, QObject* parent = nullptr);

    // The cells of a row, from the row's rectangle.
    QList<QRect> celle(const QRect& riga) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // The marker's colour.
    virtual QColor accento(const QModelIndex& index) const = 0;
    // `celle` are the row's cells; the painter is antialiased.
    virtual void paintCelle(QPainter& p, const QList<QRect>& celle, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const = 0;
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

private:
    QList<BvColonnaRiga> m_colonne;
};
