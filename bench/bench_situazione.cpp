// The year's analysis the situation screen asks for: 10,000 issued records
// over two years (rows, customer blocks, instalments, partial payments, a few
// credit notes and rejected ones), 5,000 register entries (half received, a
// fifth of the issued ones the same invoices) and 2,000 registry clients.
// Prints the median time of one computation; the goal is under 100 ms.
#include "metro.h"
#include "core/situazione/situazione_calcolo.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

const char* const kProvinceBenchSit[] = {"MI", "RM", "TO", "NA", "BO", "FI", "VE", "BA", "PA", "GE", "", "mi"};

Value istanteBenchSit(int i, int giorniDopo = 0)
{
    const QDate d = QDate(2025 + i % 2, 1 + i % 12, 1 + i % 28).addDays(giorniDopo);
    return RestTimestamp::fromDateTime(QDateTime(d, QTime(9 + i % 8, 15)));
}

QString pivaBenchSit(int i)
{
    return QStringLiteral("%1").arg(10000000000LL + i % 2000);
}

QList<ValueMap> emesseBenchSit()
{
    QList<ValueMap> out;
    out.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        const double imponibile = 200 + (i * 37) % 1800;
        const double totale = imponibile * 1.22;
        ValueList rate;
        for (int k = 0; k < 1 + i % 3; ++k)
            rate.append(ValueMap{{"scadenza", istanteBenchSit(i, 30 * (k + 1))}, {"importo", totale / (1 + i % 3)}});
        ValueList righe;
        for (int r = 0; r < 1 + i % 4; ++r)
            righe.append(ValueMap{{"descrizione", QStringLiteral("Servizio %1").arg((i + r) % 60)},
                                  {"quantita", 1 + r},
                                  {"prezzoUnitario", imponibile / (1 + r) / (1 + i % 4)}});
        ValueMap cessionario{{"piva", pivaBenchSit(i)}};
        if (i % 3 != 0)
            cessionario.insert(QStringLiteral("provincia"), QString::fromLatin1(kProvinceBenchSit[i % 12]));
        ValueList acconti;
        if (i % 5 == 0)
            acconti.append(ValueMap{{"data", istanteBenchSit(i, 10)}, {"importo", totale / 3}});
        out.append(ValueMap{{"id", QStringLiteral("e%1").arg(i)},
                            {"numero", QString::number(i / 2 + 1)},
                            {"data", istanteBenchSit(i)},
                            {"clienteNome", QStringLiteral("Cliente %1").arg(i % 2000)},
                            {"contropartePiva", i % 2 ? pivaBenchSit(i) : QString()},
                            {"imponibile", imponibile},
                            {"imposta", totale - imponibile},
                            {"totale", totale},
                            {"tipoDocumento", i % 40 == 0 ? "TD04" : "TD01"},
                            {"stato", i % 97 == 0 ? "scartata" : "emessa"},
                            {"pagata", i % 4 == 0},
                            {"acconti", acconti},
                            {"payload", ValueMap{{"cessionario", cessionario},
                                                 {"righe", righe},
                                                 {"pagamento", ValueMap{{"modalita", "MP05"}, {"rate", rate}}}}}});
    }
    return out;
}

QList<ValueMap> registroBenchSit()
{
    QList<ValueMap> out;
    out.reserve(5000);
    for (int i = 0; i < 5000; ++i) {
        const bool emessa = i % 2 == 0;
        const double importo = 100 + (i * 53) % 2400;
        // One issued entry in five repeats an e-invoice's number and year.
        const QString numero = emessa && i % 10 == 0 ? QString::number(i / 4 + 1) : QStringLiteral("R-%1").arg(i);
        out.append(
            ValueMap{{"id", QStringLiteral("r%1").arg(i)},
                     {"emessa", emessa},
                     {"numero", numero},
                     {"data", istanteBenchSit(i / 2)},
                     {"controparteNome", QStringLiteral("%1 %2").arg(emessa ? "Cliente" : "Fornitore").arg(i % 300)},
                     {"importo", importo},
                     {"imponibile", importo / 1.22},
                     {"iva", importo - importo / 1.22},
                     {"scadenza", istanteBenchSit(i, 60)},
                     {"pagata", i % 3 == 0}});
    }
    return out;
}

QList<ValueMap> clientiBenchSit()
{
    QList<ValueMap> out;
    out.reserve(2000);
    for (int i = 0; i < 2000; ++i)
        out.append(ValueMap{{"id", QStringLiteral("c%1").arg(i)},
                            {"piva", pivaBenchSit(i)},
                            {"provincia", QString::fromLatin1(kProvinceBenchSit[(i * 7) % 10])},
                            {"nazione", i % 50 == 0 ? "FR" : "IT"}});
    return out;
}

} // namespace

int main()
{
    BancoMetro::stampa();
    SituazioneSorgenti s;
    s.emesse = emesseBenchSit();
    s.registro = registroBenchSit();
    s.clienti = clientiBenchSit();
    std::vector<qint64> tempi;
    SituazioneData d;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        d = SituazioneCalcolo::calcola(2026, s, &ScadenzarioService::chiaveDedup);
        tempi.push_back(t.nsecsElapsed());
    }
    std::sort(tempi.begin(), tempi.end());
    QTextStream out(stdout);
    out << "situazione: 10000 emesse, 5000 voci di registro, 2000 clienti\n"
        << "  documenti emessi " << d.documentiEmessi << ", ricevuti " << d.documentiRicevuti << ", aperte "
        << d.daIncassare.size() << " / " << d.daPagare.size() << ", province " << d.perProvincia.size() << ", prodotti "
        << d.prodotti.size() << "\n"
        << "  calcolo: mediana " << double(tempi[tempi.size() / 2]) / 1e6 << " ms, minimo "
        << double(tempi.front()) / 1e6 << " ms, massimo " << double(tempi.back()) / 1e6 << " ms (obiettivo < 100 ms)\n";
    return 0;
}
