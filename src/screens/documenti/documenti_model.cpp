#include "screens/documenti/documenti_model.h"

#include "core/euro_format.h"
#include "core/fatture/vista_documento.h"

DocumentiModel::DocumentiModel(QObject* parent) : QAbstractListModel(parent) {}

void DocumentiModel::setDocumenti(const QList<ValueMap>& documenti)
{
    beginResetModel();
    m_mappe = documenti;
    m_documenti.clear();
    m_documenti.reserve(documenti.size());
    for (const ValueMap& d : documenti) {
        const VistaDocumento v(d);
        m_documenti.append(Riga{d, v.id(), v.rigaCard(), v.rigaDataCard(), euro2(v.totale())});
    }
    endResetModel();
}

void DocumentiModel::setEvidenziato(const std::optional<QString>& id)
{
    if (id == m_evidenziato)
        return;
    m_evidenziato = id;
    if (!m_documenti.isEmpty())
        emit dataChanged(index(0), index(int(m_documenti.size()) - 1), {RuoloEvidenziato});
}

int DocumentiModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_documenti.size());
}

QVariant DocumentiModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_documenti.size())
        return {};
    const Riga& r = m_documenti[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return r.titolo;
    case RuoloRigaData:
        return r.data;
    case RuoloTotale:
        return r.totale;
    case RuoloId:
        return r.id;
    case RuoloEvidenziato:
        return m_evidenziato && r.id == *m_evidenziato;
    default:
        return {};
    }
}
