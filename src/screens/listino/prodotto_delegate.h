#pragma once

#include "widgets/bv_card_delegate.h"

// A product's card in the price list: the code in a small pink badge, the
// description in bold on at most two lines, price and VAT under it, and on
// the right the delete action, or a chevron when picking a product.
class ProdottoDelegate : public BvCardDelegate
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

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void toccato(const QModelIndex& index, ProdottoDelegate::Zona zona);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    QColor coloreCard(const QModelIndex& index) const override;

private:
    bool m_scegli;
};
