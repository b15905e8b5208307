#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"
#include "widgets/bv_tappable.h"

#include <QList>
#include <memory>

class BvLabel;
class BvPillola;
class QStackedWidget;

// What is open to collect and to pay, from the issued and received lists: the
// overdue pill, the two full totals and their counts. A tap opens the schedule.
// A list that did not load says so, with "Riprova", instead of reading as 0 €.
class ScadenzarioCard : public BvTappable
{
    Q_OBJECT
public:
    explicit ScadenzarioCard(QWidget* parent = nullptr);

    QString testoPillola() const; // empty without overdue invoices
    QString daIncassare() const;
    QString contoIncassare() const;
    QString daPagare() const;
    QString contoPagare() const;
    bool inErrore() const;
    QString testoErrore() const;
    QWidget* riprova() const { return m_riprova; }

    // "1 scaduta", "2 scadute"; "1 aperta", "0 aperte".
    static QString scadute(int n);
    static QString aperte(int n);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ascolta();
    void aggiorna();
    void errore(std::exception_ptr e);
    QWidget* cifra(const QString& occhiello, const QColor& colore, BvLabel*& importo, BvLabel*& conto);

    using Elenco = ElencoAnno<ScadenzaFattura>;
    std::unique_ptr<LiveStream<Elenco>> m_streamEmesse;
    std::unique_ptr<LiveStream<Elenco>> m_streamPassive;
    QList<ScadenzaFattura> m_emesse;
    QList<ScadenzaFattura> m_passive;
    BvPillola* m_pillola;
    QWidget* m_chevron;
    QStackedWidget* m_corpo;
    BvLabel* m_incassare = nullptr;
    BvLabel* m_contoIncassare = nullptr;
    BvLabel* m_pagare = nullptr;
    BvLabel* m_contoPagare = nullptr;
    BvLabel* m_errore;
    QWidget* m_riprova;
};
