#pragma once

#include "core/models/cliente_anagrafica.h"
#include "widgets/bv_modello_lista.h"

#include <QList>

// The registry's clients as the list shows them: the whole registry kept in
// memory, filtered by the search text without another load.
class ClientiModel : public BvModelloLista
{
    Q_OBJECT
public:
    explicit ClientiModel(QObject* parent = nullptr);

    void setClienti(const QList<ClienteAnagrafica>& clienti);

    const ClienteAnagrafica& cliente(int riga) const { return m_clienti[sorgente(riga)]; }
    // Name, VAT number, tax code and town, lower-cased: what a search looks in.
    static QString testoRicerca(const ClienteAnagrafica& c);

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    QList<ClienteAnagrafica> m_clienti;
};
