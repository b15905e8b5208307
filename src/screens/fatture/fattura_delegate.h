#pragma once

#include "widgets/bv_card_delegate.h"

// An invoice's card in the invoice lists: a round badge (a return arrow in red
// for a credit note, a receipt in pink otherwise), the counterparty, number and
// date under it, the settled pill, the amount, and a chevron in one pane.
class FatturaDelegate : public BvCardDelegate
{
    Q_OBJECT
public:
    static constexpr int kAltezza = 74;
    static constexpr int kSpazioFinale = 24;

    explicit FatturaDelegate(QObject* parent = nullptr);
    void setDuePannelli(bool due) { m_duePannelli = due; }
    bool duePannelli() const { return m_duePannelli; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void toccato(const QModelIndex& index);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    QColor coloreCard(const QModelIndex& index) const override;

private:
    bool m_duePannelli = false;
};
