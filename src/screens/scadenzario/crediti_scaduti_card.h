#pragma once

#include "core/live_stream.h"
#include "core/models/elenco_anno.h"
#include "core/models/scadenza_fattura.h"

#include <QWidget>
#include <memory>

class BvLabel;

// The dashboards' notice of overdue receivables; takes no room when there are none.
class CreditiScadutiCard : public QWidget
{
    Q_OBJECT
public:
    explicit CreditiScadutiCard(QWidget* parent = nullptr);

    int scadute() const { return m_scadute; }
    QString titolo() const;
    QString riga() const;

Q_SIGNALS:
    // Each load of the issued invoices (empty after a failure), for a card that counts them too.
    void emesseLette(const QList<ScadenzaFattura>& voci);

private:
    void aggiorna(const QList<ScadenzaFattura>& voci);

    int m_scadute = 0;
    BvLabel* m_titolo;
    BvLabel* m_riga;
    std::unique_ptr<LiveStream<ElencoAnno<ScadenzaFattura>>> m_stream;
};
