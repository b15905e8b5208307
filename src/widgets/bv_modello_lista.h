#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QVector>
#include <functional>

// The rows of a card list kept whole in memory: a search narrows them without
// another load, and one row, keyed by its id, can be the selected one.
// Subclasses keep their records in the same order and answer their own roles.
class BvModelloLista : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloId = Qt::UserRole + 64,
        RuoloSelezionato // bool: the row whose detail is shown
    };

    explicit BvModelloLista(QObject* parent = nullptr);

    // Trimmed and lower-cased here; blank shows every row.
    void setRicerca(const QString& ricerca);
    QString ricerca() const { return m_ricerca; }
    // Empty selects no row.
    void setSelezionato(const QString& id);
    QString selezionato() const { return m_selezionato; }

    QString idRiga(int riga) const { return m_id[m_visibili[riga]]; }
    // The shown row of `id`, or -1.
    int rigaDi(const QString& id) const;
    int totale() const { return int(m_id.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

protected:
    // Inside a model reset: the `n` new records, the id of each and, lower-cased,
    // what a search looks in (none: these rows are never searched).
    void impostaVoci(int n, const std::function<QString(int)>& id, const std::function<QString(int)>& testo = {});
    // The record behind a shown row.
    int sorgente(int riga) const { return m_visibili[riga]; }
    virtual QVariant dato(int sorgente, int role) const = 0;

private:
    void filtra();

    QVector<QString> m_id;
    QVector<QString> m_testi; // made by m_testo at the first search
    std::function<QString(int)> m_testo;
    QVector<int> m_visibili;
    QString m_ricerca;
    QString m_selezionato;
};
