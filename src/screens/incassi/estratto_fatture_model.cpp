/*
 * Serves a client's invoices as a flat list of ready-made texts and colours, so the delegate needs
 * no knowledge of invoice states. imposta replaces the rows together with the day they are judged
 * by, and data works out the state from both on request. Text and colour come from one function
 * and therefore match.
 */
#include "screens/incassi/estratto_fatture_model.h"

#include "core/euro_format.h"
#include "theme/bv_colors.h"

#include <QLocale>

namespace {

QString dataEstratto(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

QPair<QString, QColor> statoEstratto(const ScadenzaFattura& f, const QDate& oggi)
{
    switch (f.stato(oggi)) {
    case StatoScadenza::pagata:
        return {QStringLiteral("Incassata"), BvColors::green};
    case StatoScadenza::parziale:
        return {QStringLiteral("Acconto · resta ") + euro2(f.residuo()), BvColors::indigo};
    case StatoScadenza::scaduta:
        return {QStringLiteral("Scaduta il ") + dataEstratto(f.scadenza), BvColors::red};
    case StatoScadenza::oggi:
        return {QStringLiteral("Scade oggi"), BvColors::amber};
    case StatoScadenza::inArrivo:
        return {QStringLiteral("Scade il ") + dataEstratto(f.scadenza), BvColors::amber};
    case StatoScadenza::stornata:
        return {f.testoStornata(true), BvColors::lavender};
    case StatoScadenza::futura:
        // Leaves the switch for the plain "Da incassare" below, which names no due date.
        break;
    }
    return {QStringLiteral("Da incassare"), BvColors::pink};
}

} // namespace

EstrattoFattureModel::EstrattoFattureModel(QObject* parent) : QAbstractListModel(parent) {}

void EstrattoFattureModel::imposta(QList<ScadenzaFattura> fatture, const QDate& oggi)
{
    beginResetModel();
    m_fatture = std::move(fatture);
    // Kept with the rows: states don't move on at midnight but at the next imposta.
    m_oggi = oggi;
    endResetModel();
}

int EstrattoFattureModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent gets 0.
    return parent.isValid() ? 0 : int(m_fatture.size());
}

QVariant EstrattoFattureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_fatture.size())
        return {};
    const ScadenzaFattura& f = m_fatture.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case RuoloTitolo:
        // A missing number and an empty one both show a dash. The QString wrapper yields a real
        // string for the QVariant even where + builds a lazy QStringBuilder expression.
        return QString(QStringLiteral("Fattura n. ") +
                       (f.numero() && !f.numero()->isEmpty() ? *f.numero() : QStringLiteral("—")));
    case RuoloStato:
        return QString(dataEstratto(f.data) + QStringLiteral(" · ") + statoEstratto(f, m_oggi).first);
    case RuoloColore:
        return statoEstratto(f, m_oggi).second;
    case RuoloTotale:
        return euro2(f.totale);
    case RuoloSollecita:
        // Decides whether the delegate gives the row a "Sollecita" pill; a partly paid invoice
        // keeps it as long as saldata() is false.
        return !f.saldata();
    default:
        return {};
    }
}
