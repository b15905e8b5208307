#pragma once

#include "core/fiscale/quadro_scadenze.h"
#include "widgets/glass_card.h"

#include <QStringList>

// "Il conto dell'anno, voce per voce": what was paid by kind and what is left.
class ProspettoAnnoCard : public GlassCard
{
    Q_OBJECT
public:
    explicit ProspettoAnnoCard(const QuadroScadenze& q, QWidget* parent = nullptr);
    // The label texts of the rows, top to bottom (for reading the card back).
    QStringList etichette() const;
};
