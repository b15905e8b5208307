// The client registry with 3,000 clients against the real local backend on
// loopback, offscreen: the time to open the screen with the whole list, to
// scroll it end to end, and to filter it by a town. Medians of a few runs.
#include "metro.h"
#include "bench_support.h"

#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/anagrafica/clienti_model.h"
#include "support/seme_clienti.h"
#include "support/ui_test.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace BancoMisure;

namespace {

// Keep this a multiple of 8: the town filter below must leave exactly kClienti / 8 rows, 375 of
// 3,000, or the run ends with exit code 1.
constexpr int kClienti = 3000;
constexpr int kGiri = 5;

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    QTemporaryDir cartella;
    if (!banco.avvia(SemeClienti::scrivi(cartella.path(), kClienti)))
        return 1;
    // Signed in once, before the rounds, so no figure includes the sign-in and all rounds share
    // one session.
    banco.accedi(QString::fromLatin1(SemeClienti::kEmail), QString::fromLatin1(SemeClienti::kPassword));
    QList<double> apertura, scorrimento, ricerca;
    for (int giro = 0; giro < kGiri; ++giro) {
        QElapsedTimer t;
        t.start();
        // Built after the timer starts, so construction counts as opening time. A new screen each
        // round also starts with no filter from the round before.
        auto* screen = new AnagraficaClientiScreen(false);
        auto window = TestUi::finestra(screen, QSize(760, 900));
        // The row count is read only once loading has ended within 30 s, so a short list is never
        // timed as a full one.
        if (!QTest::qWaitFor([&] { return screen->caricato(); }, 30000) || screen->modello()->rowCount() != kClienti) {
            out << "the registry did not show " << kClienti << " clients" << Qt::endl;
            return 1;
        }
        TestUi::settle();
        apertura << ms(t);

        QListView* lista = screen->lista();
        t.restart();
        for (int i = 0; i < 20; ++i) {
            // Multiplying before dividing keeps the integer steps even and ends exactly at the
            // bottom: with a maximum of 1900, i = 1 gives 100 and i = 19 gives 1900.
            lista->verticalScrollBar()->setValue(lista->verticalScrollBar()->maximum() * i / 19);
            // repaint() paints at once, where update() could merge several steps into one paint.
            lista->viewport()->repaint();
        }
        scorrimento << ms(t);

        t.restart();
        TestUi::scrivi(screen->campoRicerca(), QStringLiteral("trieste"));
        lista->viewport()->repaint();
        ricerca << ms(t);
        // Checked after the time is taken, so the check adds nothing to the figure.
        if (screen->modello()->rowCount() != kClienti / 8) {
            out << "the filter kept " << screen->modello()->rowCount() << " clients" << Qt::endl;
            return 1;
        }
    }
    out << "registry of " << kClienti << " clients, median of " << kGiri << " runs (offscreen, loopback)" << Qt::endl;
    out << "  open with the whole list:   " << cifra(mediana(apertura)) << " ms" << Qt::endl;
    out << "  scroll end to end (20 steps): " << cifra(mediana(scorrimento)) << " ms" << Qt::endl;
    out << "  filter by town as typed:    " << cifra(mediana(ricerca)) << " ms" << Qt::endl;
    // Slow figures do not fail the run; only a failed start or a wrong row count returns 1.
    return 0;
}
