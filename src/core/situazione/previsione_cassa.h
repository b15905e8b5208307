#pragma once

#include "core/models/scadenza_fattura.h"

#include <QDate>
#include <QList>
#include <QString>

// One month of the cash forecast.
struct MeseCassa
{
    QString etichetta; // "gen" … "dic"
    double entrate = 0;
    double uscite = 0;
    double saldo = 0; // running balance at the month's end
};

// What the forecast does with invoices already overdue.
enum class ModoScadute {
    meseCorrente = 0, // all into the first month
    seiMesi = 1,      // one sixth into each of the first six
    escluse = 2,
};

namespace PrevisioneCassa {

// The three-letter Italian name of month 1..12.
QString meseBreve(int mese);

// Twelve months from the first of `oggi`'s month: each open invoice in the
// month of its due date, later ones in the twelfth, earlier ones overdue.
QList<MeseCassa> costruisci(const QList<ScadenzaFattura>& daIncassare, const QList<ScadenzaFattura>& daPagare,
                            ModoScadute modo, double saldoIniziale, const QDate& oggi);

// The largest month amount on either side, at least 1.
double massimo(const QList<MeseCassa>& mesi);

} // namespace PrevisioneCassa
