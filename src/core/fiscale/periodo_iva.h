#pragma once

#include <QDate>
#include <QString>

// One VAT settlement (a month, a quarter, or the December advance).
struct PeriodoIva
{
    QString etichetta;
    QDate scadenza; // already a working day
    double ivaDebito = 0;
    double ivaCredito = 0;
    double creditoPrecedente = 0;
    double daVersare = 0;
    double creditoResiduo = 0;
    double interessi = 0;
    bool saldoAnnuale = false;
    bool acconto = false;

    friend bool operator==(const PeriodoIva&, const PeriodoIva&) = default;
};
