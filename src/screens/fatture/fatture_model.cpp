#include "screens/fatture/fatture_model.h"

#include "core/euro_format.h"

#include <algorithm>
#include <cmath>

FattureModel::FattureModel(QObject* parent) : QAbstractListModel(parent) {}

QString FattureModel::importo(const ScadenzaFattura& f)
{
    if (f.isNotaCredito())
        return QChar(0x2212) + euro2(std::abs(f.totale));
    return euro2(f.totale);
}

void FattureModel::setFatture(const QList<ScadenzaFattura>& fatture)
{
    beginResetModel();
    m_fatture = fatture;
    std::stable_sort(m_fatture.begin(), m_fatture.end(),
                     [](const ScadenzaFattura& a, const ScadenzaFattura& b) { return a.data > b.data; });
    m_controparti.clear();
    m_numeri.clear();
    m_controparti.reserve(m_fatture.size());
    m_numeri.reserve(m_fatture.size());
    for (const ScadenzaFattura& f : m_fatture) {
        m_controparti.append(f.controparte.toLower());
        m_numeri.append(f.numero.value_or(QString()).toLower());
    }
    filtra();
    endResetModel();
}

void FattureModel::setRicerca(const QString& ricerca)
{
    const QString q = ricerca.trimmed().toLower();
    if (q == m_ricerca)
        return;
    beginResetModel();
    m_ricerca = q;
    filtra();
    endResetModel();
}

void FattureModel::setSelezionato(const QString& id)
{
    if (id == m_selezionato)
        return;
    m_selezionato = id;
    if (!m_visibili.isEmpty())
        emit dataChanged(index(0), index(int(m_visibili.size()) - 1), {RuoloSelezionato});
}

void FattureModel::filtra()
{
    m_visibili.clear();
    m_visibili.reserve(m_fatture.size());
    for (int i = 0; i < m_fatture.size(); ++i)
        if (m_ricerca.isEmpty() || m_controparti[i].contains(m_ricerca) || m_numeri[i].contains(m_ricerca))
            m_visibili.append(i);
}

const ScadenzaFattura& FattureModel::fattura(int riga) const
{
    return m_fatture[m_visibili[riga]];
}

int FattureModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_visibili.size());
}

QVariant FattureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_visibili.size())
        return {};
    const ScadenzaFattura& f = fattura(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return f.controparte.isEmpty() ? QStringLiteral("—") : f.controparte;
    case RuoloRiga: {
        const QString numero = f.numero.value_or(QString());
        return QString(QStringLiteral("N. ") + (numero.isEmpty() ? QStringLiteral("—") : numero) + QStringLiteral(" · ")
                       + m_locale.toString(f.data.date(), QStringLiteral("dd/MM/yyyy")));
    }
    case RuoloImporto:
        return importo(f);
    case RuoloNotaCredito:
        return f.isNotaCredito();
    case RuoloPillola:
        if (!f.saldata())
            return QString();
        return f.fonte == FonteScadenza::passiva ? QStringLiteral("Pagata") : QStringLiteral("Incassata");
    case RuoloSelezionato:
        return !m_selezionato.isEmpty() && f.id == m_selezionato;
    default:
        return {};
    }
}
