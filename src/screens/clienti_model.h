#pragma once

#include "core/models/cliente_anagrafica.h"

#include <QAbstractListModel>
#include <QList>
#include <QVector>

// The registry's clients as the list shows them: the whole registry kept in
// memory, filtered by the search text without another load.
class ClientiModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ClientiModel(QObject* parent = nullptr);

    void setClienti(const QList<ClienteAnagrafica>& clienti);
    // Already lower-cased and trimmed; empty shows everyone.
    void setRicerca(const QString& ricerca);
    void setSelezionato(const QString& id);

    const ClienteAnagrafica& cliente(int riga) const;
    int totale() const { return int(m_clienti.size()); }
    // Name, VAT number, tax code and town, lower-cased: what a search looks in.
    static QString testoRicerca(const ClienteAnagrafica& c);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void filtra();

    QList<ClienteAnagrafica> m_clienti;
    QVector<QString> m_testi;
    QVector<int> m_visibili;
    QString m_ricerca;
    QString m_selezionato;
};
