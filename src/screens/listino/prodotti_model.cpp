/*
 * Feeds the price list to its view: one stored list backs the rows, the search text and the roles
 * the delegate reads.
 */
#include "screens/listino/prodotti_model.h"

#include "core/euro_format.h"

ProdottiModel::ProdottiModel(QObject* parent) : BvModelloLista(parent) {}

QString ProdottiModel::testoRicerca(const ProdottoListino& p)
{
    return (p.descrizione + u' ' + p.codice).toLower();
}

QString ProdottiModel::dettaglio(const ProdottoListino& p)
{
    // The rate's decimal point becomes a comma, so 5.5 reads "5,5" beside the Italian price
    // format.
    QString aliquota = ProdottoListino::testoAliquota(p.aliquota);
    aliquota.replace(u'.', u',');
    return euro2(p.prezzoUnitario) + QStringLiteral(" · IVA ") + aliquota + u'%';
}

void ProdottiModel::setProdotti(const QList<ProdottoListino>& prodotti)
{
    beginResetModel();
    m_prodotti = prodotti;
    // Both callbacks read m_prodotti by source index, so the new list has to be stored before they
    // are handed over.
    impostaVoci(
        int(m_prodotti.size()), [this](int i) { return m_prodotti[i].id; },
        [this](int i) { return testoRicerca(m_prodotti[i]); });
    endResetModel();
}

QVariant ProdottiModel::dato(int sorgente, int role) const
{
    // sorgente indexes m_prodotti directly, whatever rows the search leaves visible.
    const ProdottoListino& p = m_prodotti[sorgente];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return p.descrizione;
    case RuoloCodice:
        return p.codice;
    case RuoloDettaglio:
        return dettaglio(p);
    default:
        return {};
    }
}
