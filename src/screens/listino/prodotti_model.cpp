#include "screens/listino/prodotti_model.h"

#include "core/euro_format.h"

ProdottiModel::ProdottiModel(QObject* parent) : QAbstractListModel(parent) {}

QString ProdottiModel::testoRicerca(const ProdottoListino& p)
{
    return (p.descrizione + u' ' + p.codice).toLower();
}

QString ProdottiModel::dettaglio(const ProdottoListino& p)
{
    QString aliquota = ProdottoListino::testoAliquota(p.aliquota);
    aliquota.replace(u'.', u',');
    return euro2(p.prezzoUnitario) + QStringLiteral(" · IVA ") + aliquota + u'%';
}

void ProdottiModel::setProdotti(const QList<ProdottoListino>& prodotti)
{
    beginResetModel();
    m_prodotti = prodotti;
    m_testi.clear();
    m_testi.reserve(m_prodotti.size());
    for (const ProdottoListino& p : m_prodotti)
        m_testi.append(testoRicerca(p));
    filtra();
    endResetModel();
}

void ProdottiModel::setRicerca(const QString& ricerca)
{
    if (ricerca == m_ricerca)
        return;
    beginResetModel();
    m_ricerca = ricerca;
    filtra();
    endResetModel();
}

void ProdottiModel::setSelezionato(const QString& id)
{
    if (id == m_selezionato)
        return;
    m_selezionato = id;
    if (!m_visibili.isEmpty())
        emit dataChanged(index(0), index(int(m_visibili.size()) - 1), {RuoloSelezionato});
}

void ProdottiModel::filtra()
{
    m_visibili.clear();
    m_visibili.reserve(m_prodotti.size());
    for (int i = 0; i < m_prodotti.size(); ++i)
        if (m_ricerca.isEmpty() || m_testi[i].contains(m_ricerca))
            m_visibili.append(i);
}

const ProdottoListino& ProdottiModel::prodotto(int riga) const
{
    return m_prodotti[m_visibili[riga]];
}

int ProdottiModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visibili.size());
}

QVariant ProdottiModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visibili.size())
        return {};
    const ProdottoListino& p = prodotto(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return p.descrizione;
    case RuoloCodice:
        return p.codice;
    case RuoloDettaglio:
        return dettaglio(p);
    case RuoloSelezionato:
        return !m_selezionato.isEmpty() && p.id == m_selezionato;
    default:
        return {};
    }
}
