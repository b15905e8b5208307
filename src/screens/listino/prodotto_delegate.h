#pragma once

#include "widgets/bv_card_azioni.h"

// A product's card in the price list: the code in a small pink badge, the
// description in bold on at most two lines, price and VAT under it, and on
// the right the delete action, or a chevron when picking a product.
class ProdottoDelegate : public BvCardAzioni
{
    Q_OBJECT
public:
    enum class Zona { Card, Elimina };

    static constexpr int kAltezza = 84;

    explicit ProdottoDelegate(bool scegli, QObject* parent = nullptr);
    Zona zonaIn(const QRect& riga, const QPoint& punto) const { return Zona(zonaAzione(riga, punto)); }
    QRect rectElimina(const QRect& riga) const { return rectAzione(riga, int(Zona::Elimina)); }
    // The description cut to two lines of `larghezza`, the second ending in "…" when it does not fit.
    static QStringList dueRighe(const QString& testo, const QFont& font, int larghezza);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};
