#pragma once

#include "core/models/prodotto_listino.h"
#include "widgets/bv_modello_lista.h"

#include <QList>

// The price list as its list shows it: every product kept in memory, filtered
// by the search text without another load, in the service's order.
class ProdottiModel : public BvModelloLista
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloCodice = Qt::UserRole + 1,
        RuoloDettaglio, // price and VAT line under the description
    };

    explicit ProdottiModel(QObject* parent = nullptr);

    void setProdotti(const QList<ProdottoListino>& prodotti);

    const ProdottoListino& prodotto(int riga) const { return m_prodotti[sorgente(riga)]; }
    // Description, a space and code, lower-cased: what a search looks in.
    static QString testoRicerca(const ProdottoListino& p);
    // "1.234,50 € · IVA 5,5%": the rate keeps its decimals.
    static QString dettaglio(const ProdottoListino& p);

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    QList<ProdottoListino> m_prodotti;
};
