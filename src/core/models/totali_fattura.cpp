/*
 * Sums invoice rows by VAT rate, then rounds each rate's base to cents and takes the VAT from that
 * rounded base.
 */
#include "core/models/totali_fattura.h"

#include "core/money.h"

#include <QVarLengthArray>

TotaliFattura TotaliFattura::da(const QList<RigaFattura>& righe)
{
    struct Gruppo
    {
        double aliquota;
        double somma;
    };
    // Rates in the order they first occur; invoices hold a handful of them.
    QVarLengthArray<Gruppo, 8> gruppi;
    for (const RigaFattura& r : righe) {
        Gruppo* g = nullptr;
        for (Gruppo& x : gruppi) {
            // Exact comparison of doubles: rates that differ in the last bit form separate groups,
            // each rounded on its own.
            if (x.aliquota == r.aliquota) {
                g = &x;
                break;
            }
        }
        if (!g) {
            gruppi.append({r.aliquota, 0.0});
            g = &gruppi.back();
        }
        g->somma += r.imponibile();
    }
    double basi = 0;
    double imposte = 0;
    for (const Gruppo& g : gruppi) {
        const double base = Money::roundCents(g.somma);
        basi += base;
        // Two rows of 10.02 at 22 give a base of 20.04 and VAT of 4.4088, so 4.41; rounding per
        // row would give 2.20 twice, 4.40.
        imposte += Money::roundCents(base * g.aliquota / 100.0);
    }
    return TotaliFattura{Money::roundCents(basi), Money::roundCents(imposte)};
}

double TotaliFattura::totale() const
{
    return Money::roundCents(imponibile + iva);
}
