#pragma once

#include "core/models/incasso.h"

#include <QAbstractListModel>
#include <QList>

// The collections of one group of the register, in the order given.
class IncassiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit IncassiModel(QObject* parent = nullptr);

    void imposta(QList<Incasso> incassi);
    const Incasso& incasso(int row) const { return m_incassi.at(row); }
    // The row of a collection, or -1.
    int rigaDi(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Incasso> m_incassi;
};
