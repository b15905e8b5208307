#pragma once

#include "core/models/scadenza_fattura.h"

#include <QAbstractListModel>
#include <QList>
#include <QLocale>
#include <QVector>

// The invoices of a list as its cards show them: the whole list kept in
// memory, newest first, filtered by counterparty or number without another load.
class FattureModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Ruolo
    {
        RuoloRiga = Qt::UserRole + 1, // "N. 12 · 03/05/2026"
        RuoloImporto,                 // the amount as shown, with the minus sign for a credit note
        RuoloNotaCredito,             // bool
        RuoloPillola,                 // "Incassata" / "Pagata" when settled, else empty
        RuoloSelezionato              // bool: the invoice shown in the detail pane
    };

    explicit FattureModel(QObject* parent = nullptr);

    void setFatture(const QList<ScadenzaFattura>& fatture);
    // As typed: trimmed and lower-cased here; blank shows everything.
    void setRicerca(const QString& ricerca);
    void setSelezionato(const QString& id);

    const ScadenzaFattura& fattura(int riga) const;
    int totale() const { return int(m_fatture.size()); }
    // "−" and the absolute value for a credit note, whatever the stored sign.
    static QString importo(const ScadenzaFattura& f);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void filtra();

    QList<ScadenzaFattura> m_fatture;
    QVector<QString> m_controparti; // lower-cased, beside m_fatture
    QVector<QString> m_numeri;
    QVector<int> m_visibili;
    QString m_ricerca;
    QString m_selezionato;
    QLocale m_locale{QLocale::Italian};
};
