#pragma once

#include <QStyledItemDelegate>

// Paints each row of a list as a glass card, with 8 of space below it and
// room left after the last row. Subclasses paint what stands on the card.
class BvCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kGap = 8;

    BvCardDelegate(int altezzaCard, int spazioFinale, QObject* parent = nullptr);
    // The card of a row inside the row's rectangle.
    QRect cardRect(const QRect& riga) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    virtual void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const = 0;
    // The card's fill; glassFill unless a row is highlighted.
    virtual QColor coloreCard(const QModelIndex& index) const;

private:
    int m_altezza;
    int m_spazioFinale;
};
