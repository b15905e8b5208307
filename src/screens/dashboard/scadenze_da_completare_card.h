#pragma once

#include "core/models/scadenza_fattura.h"

#include <QList>
#include <QWidget>

class CreditiScadutiCard;
class QVBoxLayout;

// Open issued invoices lacking a due date, a total or a date; takes no room when there are none.
class ScadenzeDaCompletareCard : public QWidget
{
    Q_OBJECT
public:
    // The issued invoices come from the overdue card, which loads them already.
    explicit ScadenzeDaCompletareCard(CreditiScadutiCard* crediti, QWidget* parent = nullptr);
    int conta() const { return m_conta; }
    QString testo() const;

private:
    void aggiorna(const QList<ScadenzaFattura>& voci);

    int m_conta = 0;
    QVBoxLayout* m_layout;
    QWidget* m_fascia = nullptr;
};
