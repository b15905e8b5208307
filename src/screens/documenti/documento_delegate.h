#pragma once

#include "widgets/bv_card_lista.h"

// A document's card: kind, number and customer on the first line, the date
// under it, the total on the right and, in one pane, a chevron after it.
class DocumentoDelegate : public BvCardLista
{
    Q_OBJECT
public:
    static constexpr int kAltezza = 72;
    static constexpr int kSpazioFinale = 100; // room for the floating button

    explicit DocumentoDelegate(QObject* parent = nullptr);
    bool chevron() const { return !duePannelli(); }

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};
