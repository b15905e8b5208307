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
    // The list the stream gave, not a copy of it: a year is held once whoever shows it.
    m_fatture = fatture;
    // Each date's instant taken once: comparing local date-times converts them at every step.
    std::vector<std::pair<qint64, int>> chiavi;
    chiavi.reserve(size_t(m_fatture.size()));
    for (int i = 0; i < int(m_fatture.size()); ++i)
        chiavi.emplace_back(m_fatture.at(i).data.toMSecsSinceEpoch(), i);
    std::stable_sort(chiavi.begin(), chiavi.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    m_ordine.clear();
    m_ordine.reserve(chiavi.size());
    for (const auto& c : chiavi)
        m_ordine.push_back(c.second);
    // A line break keeps a search from running from the counterparty into the number.
    impostaVoci(
        int(m_ordine.size()), [this](int i) { return voce(i).id(); },
        [this](int i) -> QString {
            const ScadenzaFattura& f = voce(i);
            return f.controparte().toLower() + u'\n' + f.numero().value_or(QString()).toLower();
        });
    endResetModel();
}

QVariant FattureModel::dato(int sorgente, int role) const
{
    const ScadenzaFattura& f = voce(sorgente);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return f.controparte().isEmpty() ? QStringLiteral("—") : f.controparte();
    case RuoloRiga: {
        const QString numero = f.numero().value_or(QString());
        return QString(QStringLiteral("N. ") + (numero.isEmpty() ? QStringLiteral("—") : numero) +
                       QStringLiteral(" · ") + m_locale.toString(f.data.date(), QStringLiteral("dd/MM/yyyy")));
    }
    case RuoloImporto:
        return importo(f);
    case RuoloNotaCredito:
        return f.isNotaCredito();
    case RuoloPillola:
        if (!f.saldata())
            return QString();
        if (f.stornata())
            return f.testoStornata(false);
        return f.fonte == FonteScadenza::passiva ? QStringLiteral("Pagata") : QStringLiteral("Incassata");
    default:
        return {};
    }
}
