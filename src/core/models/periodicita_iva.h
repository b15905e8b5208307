#pragma once

#include <QString>
#include <optional>

// The VAT settlement period, stored in the profile by name.
enum class PeriodicitaIva { mensile, trimestrale };

namespace PeriodicitaIvaX {
QString name(PeriodicitaIva p);
// The value whose name equals the text exactly (no trimming, no case folding).
std::optional<PeriodicitaIva> fromKey(const std::optional<QString>& text);
} // namespace PeriodicitaIvaX
