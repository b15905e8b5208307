#include "screens/scadenzario/scadenze_model.h"

ScadenzeModel::ScadenzeModel(QObject* parent) : QAbstractListModel(parent) {}

void ScadenzeModel::imposta(QList<Riga> righe, bool emesse, const QDate& oggi)
{
    beginResetModel();
    m_righe = std::move(righe);
    m_emesse = emesse;
    m_oggi = oggi;
    endResetModel();
}

int ScadenzeModel::rigaDi(const QString& id) const
{
    for (int i = 0; i < m_righe.size(); ++i)
        if (m_righe[i].tipo == Tipo::Scadenza && m_righe[i].s.id() == id)
            return i;
    return -1;
}

void ScadenzeModel::setSelezionata(const QString& id)
{
    m_selezionata = id;
    if (!m_righe.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_righe.size()) - 1));
}

int ScadenzeModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_righe.size());
}

QVariant ScadenzeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_righe.size())
        return {};
    const Riga& r = m_righe[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r.tipo == Tipo::Scadenza ? r.s.controparte() : r.testo;
    return {};
}
