#pragma once

#include "widgets/bv_riga_lista.h"

// One item of the cost-centre list: date, the name (a link for a received
// invoice) over its kind and description, the amount, the centre pill and,
// with a proposal, the accept button.
class VoceCentroDelegate : public BvRigaLista
{
    Q_OBJECT
public:
    enum Zona { Riga = 0, Nome, Pillola, Accetta };

    explicit VoceCentroDelegate(QObject* parent = nullptr);

    // The header over these rows, with the same columns.
    static QWidget* testata();
    // Where a zone of a row stands; empty when the row has none.
    QRect rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const;

protected:
    QColor accento(const QModelIndex& index) const override;
    void paintCelle(QPainter& p, const QList<QRect>& celle, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
    QString suggerimento(const QModelIndex& index, int zona) const override;
};
