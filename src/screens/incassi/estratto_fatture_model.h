#pragma once

#include "core/models/scadenza_fattura.h"

#include <QAbstractListModel>
#include <QDate>
#include <QList>

// The invoices of one client's statement, each with the texts its row shows.
class EstrattoFattureModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloTitolo = Qt::UserRole + 1, // "Fattura n. …"
        RuoloStato,                     // the date and the state's label
        RuoloColore,                    // QColor of the state
        RuoloTotale,
        RuoloSollecita // bool: not settled, so a reminder can start
    };

    explicit EstrattoFattureModel(QObject* parent = nullptr);

    void imposta(QList<ScadenzaFattura> fatture, const QDate& oggi);
    const ScadenzaFattura& fattura(int row) const { return m_fatture.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<ScadenzaFattura> m_fatture;
    QDate m_oggi;
};
