#pragma once

#include "widgets/glass_card.h"

class BvBarraProgresso;
class BvLabel;

// The flat-rate revenue of the year against the regime's revenue limit.
class SogliaLimiteCard : public GlassCard
{
    Q_OBJECT
public:
    SogliaLimiteCard(double ricavi, double limite, QWidget* parent = nullptr);
    BvBarraProgresso* barra() const { return m_barra; }
    QColor coloreBarra() const { return m_colore; }
    BvLabel* nota() const { return m_nota; }

private:
    BvBarraProgresso* m_barra;
    QColor m_colore;
    BvLabel* m_nota;
};
