#include "widgets/bv_modello_lista.h"

BvModelloLista::BvModelloLista(QObject* parent) : QAbstractListModel(parent) {}

void BvModelloLista::impostaVoci(int n, const std::function<QString(int)>& id, const std::function<QString(int)>& testo)
{
    m_id.clear();
    m_testi.clear();
    m_id.reserve(n);
    for (int i = 0; i < n; ++i)
        m_id.append(id(i));
    // What a search looks in is made at the first search: most lists are never searched.
    m_testo = testo;
    filtra();
}

void BvModelloLista::setRicerca(const QString& ricerca)
{
    const QString q = ricerca.trimmed().toLower();
    if (q == m_ricerca)
        return;
    beginResetModel();
    m_ricerca = q;
    filtra();
    endResetModel();
}

void BvModelloLista::setSelezionato(const QString& id)
{
    if (id == m_selezionato)
        return;
    m_selezionato = id;
    if (!m_visibili.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_visibili.size()) - 1), {RuoloSelezionato});
}

void BvModelloLista::filtra()
{
    if (!m_ricerca.isEmpty() && m_testo && m_testi.size() != m_id.size()) {
        m_testi.clear();
        m_testi.reserve(m_id.size());
        for (int i = 0; i < m_id.size(); ++i)
            m_testi.append(m_testo(i));
    }
    m_visibili.clear();
    m_visibili.reserve(m_id.size());
    for (int i = 0; i < m_id.size(); ++i)
        if (m_ricerca.isEmpty() || (i < m_testi.size() && m_testi[i].contains(m_ricerca)))
            m_visibili.append(i);
}

int BvModelloLista::rigaDi(const QString& id) const
{
    for (int r = 0; r < m_visibili.size(); ++r)
        if (m_id[m_visibili[r]] == id)
            return r;
    return -1;
}

int BvModelloLista::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visibili.size());
}

QVariant BvModelloLista::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visibili.size())
        return {};
    const int i = m_visibili[index.row()];
    switch (role) {
    case RuoloId:
        return m_id[i];
    case RuoloSelezionato:
        return !m_selezionato.isEmpty() && m_id[i] == m_selezionato;
    default:
        return dato(i, role);
    }
}
