#pragma once

#include <QString>

// Every amount on screen goes through these: Italian grouping, halves away
// from zero, a no-break space before "€".
QString euro(double amount);  // 1234.5 -> "1.235 €"
QString euro2(double amount); // 1234.5 -> "1.234,50 €"
