#include "screens/fatture/fatture_model.h"

#include "core/euro_format.h"

#include <algorithm>
#include <cmath>

FattureModel::FattureModel(QObject* parent) : BvModelloLista(parent) {}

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
    // A line break keeps a search from running from the counterparty into the number.
    impostaVoci(
        int(m_fatture.size()), [this](int i) { return m_fatture[i].id; },
        [this](int i) -> QString {
            return m_fatture[i].controparte.toLower() + u'\n' + m_fatture[i].numero.value_or(QString()).toLower();
        });
    endResetModel();
}

QVariant FattureModel::dato(int sorgente, int role) const
{
    const ScadenzaFattura& f = m_fatture[sorgente];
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
    default:
        return {};
    }
}
