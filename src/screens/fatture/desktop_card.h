#pragma once

#include "widgets/glass_card.h"

// Says that the desk work (lists, reconciliation, numbering, import) lives in
// this desktop application; it has no action.
class DesktopCard : public GlassCard
{
    Q_OBJECT
public:
    explicit DesktopCard(QWidget* parent = nullptr);
};
