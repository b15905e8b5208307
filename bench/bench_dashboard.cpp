// The home dashboard of each demo account (the demo year), against the real
// local backend on loopback, offscreen, the application talking to it
// directly: the time from opening the page to its first paint with every
// list and card arrived and the dashboard built. Medians of a few runs; the
// goal is under 150 ms.
#include "metro.h"
#include "bench_support.h"

#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>

using namespace BancoMisure;

namespace {

constexpr int kGiri = 9;

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    if (!banco.avvia(LocalBackendProcess::demoSeedFile()))
        return 1;
    banco.diretto();
    banco.fixture().clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    out << "Home dashboard, demo year, median of " << kGiri << " runs (offscreen, loopback, direct)" << Qt::endl;
    double peggiore = 0;
    for (const char* regime : {"forfettario", "ordinario", "societa"}) {
        const QString r = QString::fromLatin1(regime);
        banco.accedi(r + QStringLiteral("@brivana.local"), QStringLiteral("demo-%1-2026").arg(r));
        QList<double> prima, liste, pittura, profilo, costruzioni;
        for (int giro = 0; giro < kGiri; ++giro) {
            QElapsedTimer t;
            t.start();
            auto* s = new DashboardScreen;
            auto finestra = TestUi::finestra(s, TestUi::kFinestra);
            double listeIn = -1;
            double profiloIn = -1;
            // Every list in: the page's own, the cards' (nothing left on the wire), and the dashboard built from them.
            const bool pronta = BancoProva::aspetta(
                [&] {
                    if (profiloIn < 0 && !s->inAttesa())
                        profiloIn = ms(t);
                    if (listeIn < 0 && s->completo()) {
                        listeIn = ms(t);
                        costruzioni << s->ricostruzioni();
                    }
                    return s->completo() && s->body()->dashboard() && BancoProva::reteFerma();
                },
                60000);
            if (!pronta) {
                out << "the dashboard did not load" << Qt::endl;
                return 1;
            }
            // What the last answers resumed: their values and the rebuild they ask for.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const double dati = ms(t);
            s->repaint();
            prima << ms(t);
            liste << listeIn;
            profilo << profiloIn;
            pittura << ms(t) - dati;
        }
        const double m = mediana(prima);
        peggiore = std::max(peggiore, m);
        out << "  " << r << ": open to first full paint " << cifra(m) << " ms (profile in at "
            << cifra(mediana(profilo)) << " ms, page's lists at " << cifra(mediana(liste)) << " ms after "
            << mediana(costruzioni) << " builds; the last paint " << cifra(mediana(pittura)) << " ms; best "
            << cifra(*std::min_element(prima.begin(), prima.end())) << ", worst "
            << cifra(*std::max_element(prima.begin(), prima.end())) << ")" << Qt::endl;
        banco.esci();
    }
    out << "slowest median: " << cifra(peggiore) << " ms (goal under 150 ms)" << Qt::endl;
    return 0;
}
