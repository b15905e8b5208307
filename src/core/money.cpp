#include "core/money.h"

#include <cmath>

namespace Money {

double roundCents(double amount)
{
    // std::round rounds halves away from zero; 1.005 stays 1.00 because the
    // double 1.005 is slightly below it, while 3 × 0.335 is slightly above.
    return std::round(amount * 100.0) / 100.0;
}

double roundEuro(double amount)
{
    return std::round(amount);
}

bool isZero(double amount)
{
    return std::fabs(amount) < kZeroTolerance;
}

bool isSettled(double residual)
{
    return residual <= kZeroTolerance;
}

bool sameAmount(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance + 1e-9;
}

} // namespace Money
