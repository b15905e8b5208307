/*
 * Serves a flat list of invoices to a Qt view and builds the two text lines of an entry, which
 * callers can also get without a model.
 */
#include "screens/incassi/registro_fatture_model.h"

#include "core/euro_format.h"

#include <QLocale>

RegistroFattureModel::RegistroFattureModel(QObject* parent) : QAbstractListModel(parent) {}

// Replaces the whole list within a model reset, so indexes a view held before are no longer valid.
void RegistroFattureModel::imposta(QList<FatturaDoc> fatture)
{
    beginResetModel();
    m_fatture = std::move(fatture);
    endResetModel();
}

QString RegistroFattureModel::titolo(const FatturaDoc& f)
{
    // An absent name and an empty one both fall through to the number.
    if (f.controparteNome && !f.controparteNome->isEmpty())
        return *f.controparteNome;
    const QString numero = f.numero.value_or(QString());
    return numero.isEmpty() ? QStringLiteral("Fattura") : QStringLiteral("Fattura ") + numero;
}

QString RegistroFattureModel::sottotitolo(const FatturaDoc& f)
{
    QString s = QLocale(QLocale::Italian).toString(f.data.date(), QStringLiteral("d MMM"));
    const QString numero = f.numero.value_or(QString());
    if (!numero.isEmpty())
        s += QStringLiteral(" · n. ") + numero;
    return s + QStringLiteral(" · imp. ") + euro2(f.imponibile);
}

int RegistroFattureModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is an entry, and entries have no children.
    return parent.isValid() ? 0 : int(m_fatture.size());
}

QVariant RegistroFattureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_fatture.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return titolo(m_fatture[index.row()]);
    return {};
}
