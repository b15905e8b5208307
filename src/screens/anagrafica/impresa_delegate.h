#pragma once

#include "widgets/bv_card_delegate.h"

// A company found in the business register: the name on up to two lines, the
// line under it and a chevron. Sottotitolo comes in RuoloSottotitolo.
class ImpresaDelegate : public BvCardDelegate
{
    Q_OBJECT
public:
    static constexpr int RuoloSottotitolo = Qt::UserRole + 1;
    static constexpr int kAltezza = 80;

    explicit ImpresaDelegate(QObject* parent = nullptr);
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void toccato(const QModelIndex& index);

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
};
