#pragma once

#include "widgets/bv_card_lista.h"

// A product's card in the price list: the code in a small pink badge, the
// description in bold on at most two lines, price and VAT under it, and on
// the right the delete action, or a chevron when picking a product.
class ProdottoDelegate : public BvCardLista
{
    Q_OBJECT
public:
    enum class Zona { Card, Elimina };

    static constexpr int kAltezza = 84;
    static constexpr int kSpazioFinale = 100; // room for the floating button

    explicit ProdottoDelegate(bool scegli, QObject* parent = nullptr);
    Zona zonaIn(const QRect& riga, const QPoint& punto) const;
    QRect rectElimina(const QRect& riga) const;
    // The description cut to two lines of `larghezza`, the second ending in "…" when it does not fit.
    static QStringList dueRighe(const QString& testo, const QFont& font, int larghezza);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex&, const QPoint& punto) const override
    {
        return int(zonaIn(riga, punto));
    }
    QString suggerimento(const QModelIndex& index, int zona) const override;

private:
    bool m_scegli;
};
