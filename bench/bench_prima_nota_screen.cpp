// The cash-book screen over the ordinary regime's demo year and over a
// generated year of movements, against the real local backend on loopback,
// offscreen: opening to the first full paint, scrolling the register end to
// end, a kind filter to its rows painted, and the resident memory with the
// screen open. Medians of a few runs.
//
//   bench_prima_nota_screen                 the demo year, then 1,000 and 9,000 movements
//   bench_prima_nota_screen demo | <n> | azienda:<invoices> ...
//                                           only those (one process each gives clean memory figures);
//                                           azienda: the generated company year of that many invoices
#include "metro.h"
#include "bench_support.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"

#include "localbackend/seed/anno_azienda.h"
#include "platform/clock.h"
#include "screens/primanota/prima_nota_screen.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "widgets/bv_interruttore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Each case is seeded, served by the backend and measured on its own, and its medians are printed
// before the next begins. main picks the seed and the matching account, sets the fixture's clock,
// signs in and calls misura, which opens a fresh PrimaNotaScreen per run and fills a Misure. For a
// generated year semeAnno writes the seed with the constants below, and main signs in with the
// same ones. A case that fails to start or load ends the program with 1, and the results already
// printed stand.
constexpr const char* kEmailAnno = "anno.lungo@example.com";
constexpr const char* kPasswordAnno = "anno-lungo-1";
constexpr const char* kUidAnno = "anno-lungo-0001";

using BancoMisure::cifra;
using BancoMisure::mediana;
using BancoMisure::ms;

// One account whose 2026 holds `quante` movements typed by hand, over cash,
// the bank account and none, a tenth of them with a reference.
QString semeAnno(const QString& cartella, int quante)
{
    QByteArray json = QByteArray("{\"accounts\":[{\"email\":\"") + kEmailAnno + "\",\"password\":\"" + kPasswordAnno +
                      "\",\"displayName\":\"Anno lungo\",\"localId\":\"" + kUidAnno + "\"}],\"documents\":[";
    // Indexed by i % 3 below, as the income flag is, so all income falls on "cassa", while
    // "conto-1" and the movements without an account hold expenses only.
    const char* conti[] = {"cassa", "conto-1", ""};
    const char* voci[] = {"Cancelleria e toner", "Rimborso spese trasferta",   "Carburante",
                          "Pranzo di lavoro",    "Giroconto da conto a cassa", "Spedizione corriere",
                          "Incasso in contanti"};
    // Declares the account "conto-1" that the movements refer to by id. As this document is always
    // written first, each movement can start with a comma, and the array stays valid with no
    // movements at all.
    json += "{\"path\":\"users/" + QByteArray(kUidAnno) +
            "/meta/pagamento\",\"data\":{\"conti\":[{\"id\":\"conto-1\","
            "\"etichetta\":\"Conto principale\",\"iban\":\"IT60X0542811101000000123456\"}]}}";
    for (int i = 0; i < quante; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        // Spreads the movements evenly and in date order: with 1,000 of them, i = 500 falls 182
        // days after 1 January and i = 999 falls 363 days after it. The time is local; toUTC()
        // below makes the ISO text end in Z.
        const QDateTime quando(QDate(2026, 1, 1).addDays(i * 364 / std::max(1, quante)), QTime(8 + i % 10, i % 60));
        // One movement in three is income: 334 of 1,000, or 3,000 of 9,000. The row count printed
        // for the "Entrate" filter can be checked against this.
        const bool entrata = i % 3 == 0;
        json += ",{\"path\":\"users/" + QByteArray(kUidAnno) + "/prima_nota/m" + n +
                "\",\"data\":{\"data\":{\"timestampValue\":\"" + quando.toUTC().toString(Qt::ISODate).toLatin1() +
                "\"},\"descrizione\":\"" + voci[i % 7] + " " + n +
                "\",\"importo\":" + QByteArray::number(5 + (i * 37) % 900) +
                ".5,\"entrata\":" + (entrata ? "true" : "false") + ",\"contoId\":\"" + conti[i % 3] +
                "\",\"origine\":\"manuale\",\"riferimentoId\":null,\"riferimento\":" +
                (i % 10 == 0 ? QByteArray("\"Ricevuta " + n + "\"") : QByteArray("null")) +
                ",\"nota\":null,\"centroCostoId\":null,\"createdAt\":{\"timestampValue\":\"" +
                quando.toUTC().toString(Qt::ISODate).toLatin1() + "\"}}}";
    }
    json += "]}";
    const QString path = cartella + QStringLiteral("/anno.json");
    QFile f(path);
    // An empty path reports a file that could not be opened or was written only in part.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
        return {};
    return path;
}

// One sample per run, times in milliseconds and memory in MB; the row counts are those of the last
// run.
struct Misure
{
    QList<double> apertura, dopoDati, scorrimento, filtro, memoria;
    int righe = 0, filtrate = 0;
};

// Returns the first scrolling column that is visible, or null if none is. Qt reports a widget as
// visible only when its ancestors are shown too, so this works only once the window is open.
BvColonnaScorrevole* pagina(PrimaNotaScreen* s)
{
    for (BvColonnaScorrevole* c : s->findChildren<BvColonnaScorrevole*>())
        if (c->isVisible())
            return c;
    return nullptr;
}

// Posted layouts, then a synchronous paint of the whole window.
void dipingi(QWidget* finestra)
{
    QCoreApplication::sendPostedEvents();
    TestUi::settleLayouts();
    finestra->repaint();
}

bool misura(int giri, Misure& m, QTextStream& out)
{
    for (int giro = 0; giro < giri; ++giro) {
        QElapsedTimer t;
        t.start();
        auto* schermo = new PrimaNotaScreen;
        auto finestra = TestUi::finestra(schermo, QSize(1280, 800));
        // Waits up to ten minutes, since a large year may take long to load.
        if (!BancoProva::aspetta([&] { return !schermo->inCaricamento(); }, 600000)) {
            out << "the cash book did not load" << Qt::endl;
            return false;
        }
        const double arrivati = ms(t);
        dipingi(finestra.get());
        m.apertura << ms(t);
        m.dopoDati << ms(t) - arrivati;
        // Memory is read after the first paint and before the scrolling and filtering, so it
        // leaves out what those add.
        m.memoria << BancoMisure::residenteMb();
        m.righe = int(schermo->filtrati().size());

        BvColonnaScorrevole* s = pagina(schermo);
        t.restart();
        for (int i = 1; i <= 20; ++i) {
            // The maximum is read again at every step because it can change as the column lays
            // out. Multiplying before dividing keeps the steps even and makes step 20 land exactly
            // on the end.
            s->verticalScrollBar()->setValue(s->verticalScrollBar()->maximum() * i / 20);
            // Painting at once at each position keeps Qt from merging the 20 steps into a single
            // paint.
            s->viewport()->repaint();
        }
        m.scorrimento << ms(t);

        t.restart();
        // The switch is found by its object name, so a renamed filter has to be renamed here as
        // well.
        TestUi::clic(schermo->findChild<BvInterruttore*>(QStringLiteral("filtro:entrate")));
        dipingi(finestra.get());
        m.filtro << ms(t);
        m.filtrate = int(schermo->filtrati().size());
        // The window goes first, then the deletions Qt has deferred are carried out at once.
        // Otherwise they could run inside the next run's timing and weigh on its memory figure.
        finestra.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void stampa(QTextStream& out, const QString& titolo, int giri, const Misure& m)
{
    out << titolo << ": " << m.righe << " rows, median of " << giri << " runs (offscreen, loopback)" << Qt::endl;
    out << "  open to first full paint:     " << cifra(mediana(m.apertura)) << " ms" << Qt::endl;
    out << "    of which after the data came: " << cifra(mediana(m.dopoDati)) << " ms" << Qt::endl;
    out << "  scroll end to end (20 steps): " << cifra(mediana(m.scorrimento)) << " ms" << Qt::endl;
    out << "  filter \"Entrate\" (" << m.filtrate << " rows) to painted: " << cifra(mediana(m.filtro)) << " ms"
        << Qt::endl;
    out << "  resident memory, screen open: " << cifra(mediana(m.memoria)) << " MB" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    QStringList casi = QCoreApplication::arguments().mid(1);
    if (casi.isEmpty())
        casi = {QStringLiteral("demo"), QStringLiteral("1000"), QStringLiteral("9000")};
    QTemporaryDir cartella;
    for (const QString& caso : casi) {
        const bool demo = caso == u"demo";
        const bool azienda = caso.startsWith(u"azienda:");
        // mid(8) skips the prefix "azienda:", so "azienda:500" gives 500. "demo" is no number and
        // gives 0, which leaves it at five runs.
        const int quante = azienda ? caso.mid(8).toInt() : caso.toInt();
        // semeAnno writes its file right here, while the company case only fixes the path, and the
        // file is written in the block below.
        QString seme = demo      ? LocalBackendProcess::demoSeedFile()
                       : azienda ? cartella.filePath(QStringLiteral("azienda.json"))
                                 : semeAnno(cartella.path(), quante);
        if (azienda) {
            QString errore;
            if (!AnnoAzienda::scrivi(quante, seme, &errore)) {
                out << "the company year was not written: " << errore << Qt::endl;
                return 1;
            }
        }
        if (!banco.avvia(seme))
            return 1;
        banco.diretto();
        // Puts the application's date inside the generated year before the screen opens, so the
        // figures do not depend on the day the bench is run.
        banco.fixture().clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        if (demo)
            banco.accedi(QStringLiteral("ordinario@brivana.local"), QStringLiteral("demo-ordinario-2026"));
        else if (azienda)
            banco.accedi(QString::fromLatin1(AnnoAzienda::kEmail), QString::fromLatin1(AnnoAzienda::kPassword));
        else
            banco.accedi(QString::fromLatin1(kEmailAnno), QString::fromLatin1(kPasswordAnno));
        Misure m;
        // The runs stop at three when one opening costs seconds.
        const int giri = quante > 3000 ? 3 : 5;
        if (!misura(giri, m, out))
            return 1;
        const QString titolo = demo      ? QStringLiteral("demo year (ordinary)")
                               : azienda ? QStringLiteral("company year of %1 invoices").arg(quante)
                                         : QStringLiteral("generated year");
        stampa(out, titolo, giri, m);
        // Signs out before the next case starts the backend on another seed with another account.
        banco.esci();
    }
    return 0;
}
