#include "screens/documenti/documenti_model.h"

#include "core/euro_format.h"
#include "core/fatture/vista_documento.h"

DocumentiModel::DocumentiModel(QObject* parent) : BvModelloLista(parent) {}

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
    // These lists have no search field.
    impostaVoci(int(m_documenti.size()), [this](int i) { return m_documenti[i].id; });
    endResetModel();
}

QVariant DocumentiModel::dato(int sorgente, int role) const
{
    const Riga& r = m_documenti[sorgente];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return r.titolo;
    case RuoloRigaData:
        return r.data;
    case RuoloTotale:
        return r.totale;
    default:
        return {};
    }
}
