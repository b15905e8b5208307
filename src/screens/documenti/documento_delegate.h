#pragma once

#include "widgets/bv_card_delegate.h"

// A document's card: kind, number and customer on the first line, the date
// under it, the total on the right and, in one pane, a chevron after it.
class DocumentoDelegate : public BvCardDelegate
{
    Q_OBJECT
public:
    static constexpr int kAltezza = 72;
    static constexpr int kSpazioFinale = 100; // room for the floating button

    explicit DocumentoDelegate(QObject* parent = nullptr);
    void setChevron(bool chevron) { m_chevron = chevron; }
    bool chevron() const { return m_chevron; }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void toccato(const QModelIndex& index);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    QColor coloreCard(const QModelIndex& index) const override;

private:
    bool m_chevron = true;
};
