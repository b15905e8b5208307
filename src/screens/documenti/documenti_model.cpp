/*
 * Holds each document twice, as the raw map in m_mappe and as ready card texts in m_documenti,
 * with the same index in both. The texts are made when data comes in, so dato only hands them out
 * while painting.
 */
#include "screens/documenti/documenti_model.h"

#include "core/euro_format.h"
#include "core/fatture/vista_documento.h"

DocumentiModel::DocumentiModel(QObject* parent) : BvModelloLista(parent) {}

DocumentiModel::Riga DocumentiModel::riga(const ValueMap& documento)
{
    const VistaDocumento v(documento);
    return Riga{documento, v.id(), v.rigaCard(), v.rigaDataCard(), euro2(v.totale())};
}

void DocumentiModel::setDocumenti(const QList<ValueMap>& documenti)
{
    beginResetModel();
    // Both lists change inside the reset; index i must name the same document in each.
    m_mappe = documenti;
    m_documenti.clear();
    m_documenti.reserve(documenti.size());
    for (const ValueMap& d : documenti)
        m_documenti.append(riga(d));
    // These lists have no search field.
    impostaVoci(int(m_documenti.size()), [this](int i) { return m_documenti[i].id; });
    endResetModel();
}

void DocumentiModel::aggiornaDocumento(const ValueMap& documento)
{
    Riga nuova = riga(documento);
    for (qsizetype i = 0; i < m_documenti.size(); ++i) {
        if (m_documenti[i].id != nuova.id)
            continue;
        // Views know visible rows, not source indexes, so the row is looked up apart from i; when
        // it is negative the record is stored without a signal. An id that matches nothing changes
        // nothing.
        const int visibile = rigaDi(nuova.id);
        m_documenti[i] = std::move(nuova);
        m_mappe[i] = documento;
        if (visibile >= 0)
            Q_EMIT dataChanged(index(visibile), index(visibile));
        return;
    }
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
