#pragma once

// Money is a double in euro. One rounding rule for the whole system:
// to cents, halves away from zero, as the double itself computes it.
namespace Money {

inline constexpr double kZeroTolerance = 0.005; // "settled", "zero"
inline constexpr double kMatchTolerance = 0.01; // two amounts that are the same

double roundCents(double amount);
double roundEuro(double amount);
bool isZero(double amount);                                              // |x| < 0.005
bool isSettled(double residual);                                         // residual <= 0.005
bool sameAmount(double a, double b, double tolerance = kMatchTolerance); // |a-b| <= tolerance

// The sum of the `importo` of every entry, in the list's order.
template <typename Lista> double sommaImporti(const Lista& voci)
{
    double somma = 0;
    for (const auto& v : voci)
        somma += v.importo;
    return somma;
}

} // namespace Money
