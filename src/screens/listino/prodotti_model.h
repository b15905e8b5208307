#pragma once

#include "core/models/prodotto_listino.h"

#include <QAbstractListModel>
#include <QList>
#include <QVector>

// The price list as its list shows it: every product kept in memory, filtered
// by the search text without another load, in the service's order.
class ProdottiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Ruolo
    {
        RuoloCodice = Qt::UserRole + 1,
        RuoloDettaglio,  // price and VAT line under the description
        RuoloSelezionato // bool: the product whose form shows in the right-hand pane
    };

    explicit ProdottiModel(QObject* parent = nullptr);

    void setProdotti(const QList<ProdottoListino>& prodotti);
    // Already lower-cased and trimmed; empty shows everything.
    void setRicerca(const QString& ricerca);
    void setSelezionato(const QString& id);

    const ProdottoListino& prodotto(int riga) const;
    // Description, a space and code, lower-cased: what a search looks in.
    static QString testoRicerca(const ProdottoListino& p);
    // "1.234,50 € · IVA 5,5%": the rate keeps its decimals.
    static QString dettaglio(const ProdottoListino& p);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void filtra();

    QList<ProdottoListino> m_prodotti;
    QVector<QString> m_testi;
    QVector<int> m_visibili;
    QString m_ricerca;
    QString m_selezionato;
};
