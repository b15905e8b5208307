// The situation screen in two parts.
// The analysis alone: 10,000 issued records over two years (rows, customer
// blocks, instalments, partial payments, a few credit notes and rejected ones),
// 5,000 register entries (half received, a fifth of the issued ones the same
// invoices) and 2,000 registry clients; the median time of one computation.
// The screen's step: a generated company year (default 10,000 invoices) served
// by the local backend, offscreen, the year held; the time from creating the
// screen to its first tab painted with its data in, first right after an
// application's own write (the analysis made anew from the held year, as on a
// first visit) and then with nothing changed (the analysis kept), medians of a
// few runs. The goal of a step is 300 ms on the slowest machine.
//
//   bench_situazione [<invoices>] [--giri N]
#include "metro.h"
#include "bench_support.h"

#include "core/situazione/situazione_calcolo.h"
#include "localbackend/seed/anno_azienda.h"
#include "platform/clock.h"
#include "screens/situazione/situazione_screen.h"
#include "services/comuni/anno_tenuto.h"
#include "services/scadenzario/scadenzario_service.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

using namespace BancoMisure;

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

namespace {

void calcolo(QTextStream& out)
{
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
    out << "situazione: 10000 emesse, 5000 voci di registro, 2000 clienti\n"
        << "  documenti emessi " << d.documentiEmessi << ", ricevuti " << d.documentiRicevuti << ", aperte "
        << d.daIncassare.size() << " / " << d.daPagare.size() << ", province " << d.perProvincia.size() << ", prodotti "
        << d.prodotti.size() << "\n"
        << "  calcolo: mediana " << double(tempi[tempi.size() / 2]) / 1e6 << " ms, minimo "
        << double(tempi.front()) / 1e6 << " ms, massimo " << double(tempi.back()) / 1e6 << " ms (obiettivo < 100 ms)"
        << Qt::endl;
}

// The screen created in a window of its own, to its first tab painted with the analysis in; -1 when it never came.
double apri(int entroMs)
{
    QElapsedTimer t;
    t.start();
    auto* schermo = new SituazioneScreen;
    std::unique_ptr<QWidget> finestra = TestUi::finestra(schermo, TestUi::kFinestra);
    if (!BancoProva::aspetta([&] { return schermo->fase() != SituazioneScreen::Fase::attesa; }, entroMs))
        return -1;
    // What the last answers resumed and the layouts they asked for, then the paint.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    finestra->repaint();
    const double fatto = ms(t);
    if (schermo->fase() != SituazioneScreen::Fase::pronta)
        return -1;
    finestra.reset();
    TestUi::settle();
    return fatto;
}

QString tempoSit(double v)
{
    return v < 0 ? QStringLiteral("failed") : cifra(v) + QStringLiteral(" ms");
}

QString corse(const QList<double>& v)
{
    QStringList out;
    for (double x : v)
        out << tempoSit(x);
    return out.join(QStringLiteral(", "));
}

int passo(BancoProva& banco, int fatture, int giri)
{
    QTextStream& out = banco.out();
    QTemporaryDir cartella;
    const QString seme = cartella.filePath(QStringLiteral("azienda.json"));
    QString errore;
    if (!AnnoAzienda::scrivi(fatture, seme, &errore)) {
        out << "the company year was not written: " << errore << Qt::endl;
        return 1;
    }
    if (!banco.avviaGrande(seme, 600000))
        return 1;
    banco.diretto();
    banco.fixture().clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    banco.accedi(QString::fromLatin1(AnnoAzienda::kEmail), QString::fromLatin1(AnnoAzienda::kPassword));
    constexpr int kEntroMs = 120000;
    out << "screen step, " << fatture << " invoices, load average " << caricoMacchina() << Qt::endl;
    out << "  first in the session (the year read): " << tempoSit(apri(kEntroMs)) << Qt::endl;

    // An application's own write to the issued year: the held year takes it, the analysis is made again.
    const QList<ValueMap> emesse = TestWait::waitFor(AnnoTenuto::instance().query(QStringLiteral("fatture_emesse")));
    const QString id = emesse.isEmpty() ? QString() : emesse.first().value(u"id").toString();
    bool pagata = emesse.isEmpty() ? false : emesse.first().value(u"pagata").toBool();
    QList<double> dopoScrittura, tenuta;
    for (int g = 0; g < giri; ++g) {
        pagata = !pagata;
        TestWait::waitFor(ScadenzarioService::instance().segnaPagataById(id, pagata, false));
        BancoProva::aspetta(&BancoProva::reteFerma, 30000);
        TestUi::settle();
        dopoScrittura << apri(kEntroMs);
        tenuta << apri(kEntroMs);
    }
    out << "  after a write (the analysis made anew): " << tempoSit(mediana(dopoScrittura))
        << " (runs: " << corse(dopoScrittura) << ")" << Qt::endl;
    out << "  nothing changed (the analysis kept): " << tempoSit(mediana(tenuta)) << " (runs: " << corse(tenuta) << ")"
        << Qt::endl;
    banco.esci();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    int fatture = 10000;
    int giri = 5;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == u"--giri" && i + 1 < args.size())
            giri = std::max(1, args.at(++i).toInt());
        else if (args.at(i).toInt() >= AnnoAzienda::kMinimo)
            fatture = args.at(i).toInt();
        else {
            out << "usage: bench_situazione [<invoices>] [--giri N]" << Qt::endl;
            return 2;
        }
    }
    calcolo(out);
    const int esito = passo(banco, fatture, giri);
    BancoMetro::stampa();
    return esito;
}
