#pragma once

#include "services/anagrafica/company_service.h"

#include <QCoroTask>
#include <QObject>

#include <functional>

class QWidget;

// A profile card's look-up by VAT number: the prompt and the failures as the
// card's snack, and the card busy from the call until it has used the company.
class RicercaPerPiva : public QObject
{
    Q_OBJECT
public:
    // `nessuna` is the card's message when the register has nothing for the number.
    RicercaPerPiva(QWidget* card, DettaglioImpresa dettaglio, QString nessuna);

    bool occupata() const { return m_occupata; }
    // `trovata` gets the company while the card still shows the search.
    QCoro::Task<> cerca(QString scritta, std::function<QCoro::Task<>(CompanyResult)> trovata);

Q_SIGNALS:
    void occupataCambiata();

private:
    void setOccupata(bool occupata);

    QWidget* m_card;
    DettaglioImpresa m_dettaglio;
    QString m_nessuna;
    bool m_occupata = false;
};
