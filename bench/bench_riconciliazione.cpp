// The reconciliation's matching pass: 2,000 bank movements against 1,000 open
// invoices a side, with the default tolerance and window. Prints the median of
// several runs; the goal is under 50 ms.
#include "metro.h"
#include "core/riconciliazione.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    QCoreApplication app(argc, argv);
    QRandomGenerator rng(20261216);
    const QDate inizio(2026, 1, 1);
    auto fatture = [&](bool emesse) {
        QList<ScadenzaFattura> out;
        for (int i = 0; i < 1000; ++i) {
            ScadenzaFattura f;
            f.setId((emesse ? QStringLiteral("em_") : QStringLiteral("ric_")) + QString::number(i));
            f.fonte = emesse ? FonteScadenza::emessa : FonteScadenza::passiva;
            // Round amounts repeat, as a freelancer's fees do.
            f.totale = i % 4 == 0 ? 100.0 * (1 + rng.bounded(20)) : double(rng.bounded(500000)) / 100.0 + 1;
            f.data = inizio.addDays(rng.bounded(365)).startOfDay();
            out.append(f);
        }
        return out;
    };
    const QList<ScadenzaFattura> emesse = fatture(true);
    const QList<ScadenzaFattura> passive = fatture(false);
    QList<RigaRiconciliazione> base;
    for (int i = 0; i < 2000; ++i) {
        RigaRiconciliazione r;
        const bool credito = i % 2 == 0;
        const QList<ScadenzaFattura>& lato = credito ? emesse : passive;
        const ScadenzaFattura& f = lato.at(rng.bounded(int(lato.size())));
        // Most movements pay an invoice, some a few cents off or too late, some nothing at all.
        const double importo = i % 5 == 4 ? double(rng.bounded(100000)) / 100.0 : f.totale + (i % 7 == 0 ? 0.01 : 0);
        r.movimento.importo = credito ? importo : -importo;
        r.movimento.data = f.data.toDateTime().addDays(rng.bounded(-5, 120));
        base.append(r);
    }
    std::vector<double> tempi;
    int abbinati = 0;
    for (int run = 0; run < 15; ++run) {
        QList<RigaRiconciliazione> righe = base;
        QElapsedTimer t;
        t.start();
        Riconciliazione::ricalcola(righe, emesse, passive, Riconciliazione::kTolleranzaIniziale,
                                   Riconciliazione::kFinestraIniziale);
        tempi.push_back(double(t.nsecsElapsed()) / 1e6);
        abbinati = int(
            std::count_if(righe.begin(), righe.end(), [](const RigaRiconciliazione& r) { return r.fattura; }));
    }
    std::sort(tempi.begin(), tempi.end());
    QTextStream(stdout) << "riconciliazione 2000 movimenti x 1000+1000 fatture: mediana "
                        << QString::number(tempi[7], 'f', 2) << " ms (min " << QString::number(tempi.front(), 'f', 2)
                        << ", max " << QString::number(tempi.back(), 'f', 2) << "), abbinati " << abbinati
                        << ", obiettivo < 50 ms\n";
    return 0;
}
