#pragma once

#include "widgets/bv_riga_lista.h"

// One register row: date, description with its origin, account, money in,
// money out, running balance, and the edit or lock icon.
class PrimaNotaDelegate : public BvRigaLista
{
    Q_OBJECT
public:
    enum Zona { Riga = 0, Icona = 1 };
    static constexpr int kLarghezzaImporto = 120;

    explicit PrimaNotaDelegate(QObject* parent = nullptr);

    // The header over these rows, with the same columns.
    static QWidget* testata();

protected:
    QColor accento(const QModelIndex& index) const override;
    void paintCelle(QPainter& p, const QList<QRect>& celle, const QStyleOptionViewItem& option,
                    const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
    QString suggerimento(const QModelIndex& index, int zona) const override;
};
