#pragma once

#include <QDateTime>

// One VAT movement: owed on sales (`emessa`), deductible on purchases.
struct MovIva
{
    QDateTime data;
    double iva = 0;
    bool emessa = true;

    friend bool operator==(const MovIva&, const MovIva&) = default;
};
