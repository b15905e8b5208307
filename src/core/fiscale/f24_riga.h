#pragma once

#include <QDateTime>
#include <QString>

#include <algorithm>

// One row of the F24 summary: a deadline with its estimate and what paid forms cover of it.
struct F24Riga
{
    QDateTime scadenza;
    QString descrizione;
    QString codiceTributo;
    double importo = 0;
    double pagato = 0;

    double daPagare() const { return std::max(importo - pagato, 0.0); }
    friend bool operator==(const F24Riga&, const F24Riga&) = default;
};
