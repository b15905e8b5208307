#pragma once

#include "core/models/fattura_doc.h"

#include <QAbstractListModel>
#include <QList>

// The issued or received entries of the year's invoice register, in the order given.
class RegistroFattureModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit RegistroFattureModel(QObject* parent = nullptr);

    void imposta(QList<FatturaDoc> fatture);
    const FatturaDoc& fattura(int row) const { return m_fatture.at(row); }

    // The counterparty, else "Fattura" and the number, else "Fattura".
    static QString titolo(const FatturaDoc& f);
    // "d MMM", the number when there is one, the taxable amount.
    static QString sottotitolo(const FatturaDoc& f);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FatturaDoc> m_fatture;
};
