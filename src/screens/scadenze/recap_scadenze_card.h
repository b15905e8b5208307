#pragma once

#include "core/fiscale/quadro_scadenze.h"
#include "widgets/glass_card.h"

class BvLabel;

// The recap at the top of the deadlines screen: what is still to pay, the
// estimate and the paid total, the overdue and the next deadline.
class RecapScadenzeCard : public GlassCard
{
    Q_OBJECT
public:
    explicit RecapScadenzeCard(const QuadroScadenze& q, QWidget* parent = nullptr);
    BvLabel* residuo() const { return m_residuo; }

private:
    BvLabel* m_residuo;
};
