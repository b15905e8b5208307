#pragma once

#include <QString>
#include <optional>

// An amount typed into a form: "," reads as the decimal point and "€" is
// dropped. Thousands separators are not understood, so "1.200,50" is no amount.
namespace ImportoDigitato {
// Any finite number the text reads as, "," taken as the decimal point ("inf" and "nan" are none).
std::optional<double> numero(const QString& testo);
// The amount when the text reads as a number above zero, else none.
std::optional<double> leggi(const QString& testo);
} // namespace ImportoDigitato
