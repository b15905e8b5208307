#pragma once

#include "widgets/bv_chip.h"

#include <optional>

// A soft outlined pill button, white unless given a colour.
class BvBottoneTenue : public BvChip
{
    Q_OBJECT
public:
    BvBottoneTenue(BvIcon icon, const QString& label, BvAction onTap, std::optional<QColor> color = std::nullopt,
                   QWidget* parent = nullptr);
};
