#pragma once

#include "services/partner/partner_service.h"

#include <QWidget>

class QPushButton;

// Where the money set aside goes: the myPOS account for the tax fund, a robo-advisor for the surplus.
class DoveMettereCard : public QWidget
{
    Q_OBJECT
public:
    explicit DoveMettereCard(QWidget* parent = nullptr);

    QPushButton* mypos() const { return m_mypos; }
    QPushButton* surplus() const { return m_surplus; }

private:
    void mostraPartner(const QList<PartnerInvestimento>& partner);
    void scegliPartner();

    QList<PartnerInvestimento> m_partner;
    QPushButton* m_mypos;
    QPushButton* m_surplus;
};
