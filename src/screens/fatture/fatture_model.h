#pragma once

#include "core/models/scadenza_fattura.h"
#include "widgets/bv_modello_lista.h"

#include <QList>
#include <QLocale>

#include <vector>

// The invoices of a list as its cards show them: the whole list kept in
// memory, newest first, filtered by counterparty or number without another load.
class FattureModel : public BvModelloLista
{
    Q_OBJECT
public:
    enum Ruolo {
        RuoloRiga = Qt::UserRole + 1, // "N. 12 · 03/05/2026"
        RuoloImporto,                 // the amount as shown, with the minus sign for a credit note
        RuoloNotaCredito,             // bool
        RuoloPillola,                 // "Incassata" / "Pagata" when settled, else empty
    };

    explicit FattureModel(QObject* parent = nullptr);

    void setFatture(const QList<ScadenzaFattura>& fatture);

    const ScadenzaFattura& fattura(int riga) const { return voce(sorgente(riga)); }
    // "−" and the absolute value for a credit note, whatever the stored sign.
    static QString importo(const ScadenzaFattura& f);

protected:
    QVariant dato(int sorgente, int role) const override;

private:
    // The record at `posizione` of the newest-first order.
    const ScadenzaFattura& voce(int posizione) const { return m_fatture.at(m_ordine[size_t(posizione)]); }

    QList<ScadenzaFattura> m_fatture; // as given
    std::vector<int> m_ordine;        // their positions, newest first
    QLocale m_locale{QLocale::Italian};
};
