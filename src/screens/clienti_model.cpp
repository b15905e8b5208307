/*
 * Holds the customers and exposes those that match the current search, marking one as selected.
 * Three lists work together: m_clienti has the data, m_testi the search text at the same index,
 * and m_visibili the indices that pass the filter. With matches at 1 and 3, row 1 leads to
 * m_clienti[3].
 */
#include "screens/clienti_model.h"

#include "screens/parts/cliente_delegate.h"

ClientiModel::ClientiModel(QObject* parent) : QAbstractListModel(parent) {}

QString ClientiModel::testoRicerca(const ClienteAnagrafica& c)
{
    return (c.denominazione + u' ' + c.piva.value_or(QString()) + u' ' + c.codiceFiscale.value_or(QString()) + u' '
            + c.comune)
        .toLower();
}

void ClientiModel::setClienti(const QList<ClienteAnagrafica>& clienti)
{
    // The search text is prepared once here, so typing does not rebuild it. The current search
    // stays in force for the new customers.
    beginResetModel();
    m_clienti = clienti;
    m_testi.clear();
    m_testi.reserve(m_clienti.size());
    for (const ClienteAnagrafica& c : m_clienti)
        m_testi.append(testoRicerca(c));
    filtra();
    endResetModel();
}

// The comparison is case-sensitive against lower-cased text, so the search must be passed in lower
// case to match.
void ClientiModel::setRicerca(const QString& ricerca)
{
    if (ricerca == m_ricerca)
        return;
    beginResetModel();
    m_ricerca = ricerca;
    filtra();
    endResetModel();
}

void ClientiModel::setSelezionato(const QString& id)
{
    if (id == m_selezionato)
        return;
    m_selezionato = id;
    // The old and the new row both change, so the whole visible range is announced; an empty list
    // has no valid index to give.
    if (!m_visibili.isEmpty())
        emit dataChanged(index(0), index(int(m_visibili.size()) - 1), {ClienteDelegate::RuoloSelezionato});
}

// Rows change here without any signal, so it must run between beginResetModel and endResetModel.
void ClientiModel::filtra()
{
    m_visibili.clear();
    m_visibili.reserve(m_clienti.size());
    for (int i = 0; i < m_clienti.size(); ++i)
        if (m_ricerca.isEmpty() || m_testi[i].contains(m_ricerca))
            m_visibili.append(i);
}

// The row is not checked: it must be between 0 and rowCount() - 1.
const ClienteAnagrafica& ClientiModel::cliente(int riga) const
{
    return m_clienti[m_visibili[riga]];
}

int ClientiModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visibili.size());
}

QVariant ClientiModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visibili.size())
        return {};
    const ClienteAnagrafica& c = cliente(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return c.denominazione;
    case ClienteDelegate::RuoloSottotitolo:
        return c.sottotitolo();
    case ClienteDelegate::RuoloFic:
        return c.fonte == QLatin1String("fic");
    case ClienteDelegate::RuoloSelezionato:
        return !m_selezionato.isEmpty() && c.id == m_selezionato;
    default:
        return {};
    }
}
