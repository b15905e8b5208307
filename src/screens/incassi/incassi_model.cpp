/*
 * Serves a fixed list of collections to a view; imposta replaces it whole inside a model reset, so
 * attached views drop their old indexes.
 */
#include "screens/incassi/incassi_model.h"

#include "core/euro_format.h"

IncassiModel::IncassiModel(QObject* parent) : QAbstractListModel(parent) {}

void IncassiModel::imposta(QList<Incasso> incassi)
{
    beginResetModel();
    m_incassi = std::move(incassi);
    endResetModel();
}

// Scans from the top, so the first match wins.
int IncassiModel::rigaDi(const QString& id) const
{
    for (int i = 0; i < m_incassi.size(); ++i)
        if (m_incassi[i].id == id)
            return i;
    return -1;
}

int IncassiModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_incassi.size());
}

QVariant IncassiModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_incassi.size())
        return {};
    // The amount is the only text served here, also for screen readers; the other fields are read
    // through incasso().
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return euro2(m_incassi[index.row()].importo);
    return {};
}
