// The invoice list over the demo year (120 invoices) and over a generated
// year of 10,000, against the real local backend on loopback, offscreen: the
// time from opening the list to its first painted cards, and from a typed
// search to the filtered cards painted. Medians of a few runs.
#include "metro.h"
#include "bench_support.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"

#include "screens/fatture/fatture_model.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/fatture/liste_fatture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {

// Two cases go through the same steps: main starts the backend on a seed, signs in and calls
// misura, which opens a new list kGiri times and collects the timings in a Misure. The generated
// case gets its seed from semeMolte, whose account constants main uses again to sign in. Results
// are printed only after both cases have succeeded; a failed start or load ends the program with
// 1.
constexpr int kGiri = 5;
constexpr const char* kEmailMolte = "molte.fatture@example.com";
constexpr const char* kPasswordMolte = "molte-fatture-1";

using BancoMisure::mediana;
using BancoMisure::ms;

// One account with `quante` issued invoices over the year; every tenth customer is a "Rossi".
QString semeMolte(const QString& cartella, int quante)
{
    // The JSON is joined as plain text without escaping, so the constants and names put into it
    // have to stay free of quotes and backslashes.
    QByteArray json = QByteArray("{\"accounts\":[{\"email\":\"") + kEmailMolte + "\",\"password\":\"" + kPasswordMolte +
                      "\",\"displayName\":\"Molte\",\"localId\":\"molte-fatture-0001\"}],\"documents\":[";
    for (int i = 0; i < quante; ++i) {
        if (i)
            json += ',';
        const QByteArray n = QByteArray::number(i + 1);
        const QDate giorno = QDate(2026, 1, 1).addDays(i % 350);
        // With 10,000 invoices, i = 0, 10, 20 and so on give 1,000 names with "Rossi", the word
        // main later types in lower case.
        const QByteArray cliente = i % 10 == 0 ? QByteArray("Rossi " + n + " S.r.l.")
                                               : QByteArray("Cliente " + n + " S.p.A.");
        // The user id in the path has to equal the localId of the account above, or the invoices
        // would lie under another user.
        json += "{\"path\":\"users/molte-fatture-0001/fatture_emesse/f" + n + "\",\"data\":{\"numero\":\"" + n +
                "\",\"data\":{\"timestampValue\":\"" + giorno.toString(Qt::ISODate).toLatin1() +
                "T09:00:00Z\"},\"clienteNome\":\"" + cliente +
                "\",\"imponibile\":" + QByteArray::number(100 + i % 900) +
                ",\"imposta\":0,\"totale\":" + QByteArray::number(100 + i % 900) +
                ",\"tipoDocumento\":\"TD01\",\"pagata\":" + (i % 3 ? "true" : "false") + "}}";
    }
    json += "]}";
    const QString path = cartella + QStringLiteral("/molte.json");
    QFile f(path);
    // A short write counts as a failure too, and the empty path reports it. On success f is
    // flushed and closed as it goes out of scope, before the caller uses the path.
    if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
        return {};
    return path;
}

// The lists hold one value in milliseconds per run; the two counts are overwritten by each run and
// keep the last.
struct Misure
{
    QList<double> apertura, dati, ricerca;
    int righe = 0, trovate = 0;
};

// Returns false at the first run whose data does not arrive within 60 seconds; m then holds only
// the runs before it.
bool misura(const QString& ricercaTesto, Misure& m, QTextStream& out)
{
    for (int giro = 0; giro < kGiri; ++giro) {
        QElapsedTimer t;
        t.start();
        ListaDocumentiView* lista = ListeFatture::emesse(nullptr);
        auto window = TestUi::finestra(lista, QSize(1280, 800));
        if (!QTest::qWaitFor([&] { return lista->caricato(); }, 60000)) {
            out << "the list did not load" << Qt::endl;
            return false;
        }
        const double arrivati = ms(t);
        // repaint() paints before it returns, where update() would only queue the work, so the
        // next reading includes the painting.
        lista->lista()->viewport()->repaint();
        const double dipinti = ms(t);
        m.apertura << dipinti;
        m.dati << dipinti - arrivati;
        m.righe = lista->modello()->rowCount();

        // The clock restarts before the typing, so the figure covers the key input, the filtering
        // and the paint. The row count is read after the reading is taken.
        t.restart();
        TestUi::scrivi(lista->campoRicerca(), ricercaTesto);
        lista->lista()->viewport()->repaint();
        m.ricerca << ms(t);
        m.trovate = lista->modello()->rowCount();
    }
    return true;
}

void stampa(QTextStream& out, const QString& titolo, const Misure& m, const QString& ricerca)
{
    out << titolo << ": " << m.righe << " invoices, median of " << kGiri << " runs (offscreen, loopback)" << Qt::endl;
    out << "  open to first painted cards:  " << QString::number(mediana(m.apertura), 'f', 1) << " ms" << Qt::endl;
    out << "    of which after the data came: " << QString::number(mediana(m.dati), 'f', 1) << " ms" << Qt::endl;
    out << "  search \"" << ricerca << "\" (" << m.trovate
        << " found) to painted: " << QString::number(mediana(m.ricerca), 'f', 1) << " ms" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    if (!banco.avvia(LocalBackendProcess::demoSeedFile()))
        return 1;
    banco.diretto();
    banco.accedi(QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"));
    Misure demo;
    // A customer's name as typed, in lower case.
    const QString ricercaDemo = QStringLiteral("studio");
    if (!misura(ricercaDemo, demo, out))
        return 1;

    // The directory and the seed in it are deleted with this object, so it has to live until the
    // measurement is over.
    QTemporaryDir cartella;
    if (!banco.avvia(semeMolte(cartella.path(), 10000)))
        return 1;
    banco.diretto();
    banco.accedi(QString::fromLatin1(kEmailMolte), QString::fromLatin1(kPasswordMolte));
    Misure molte;
    if (!misura(QStringLiteral("rossi"), molte, out))
        return 1;

    stampa(out, QStringLiteral("demo year"), demo, ricercaDemo);
    stampa(out, QStringLiteral("generated year"), molte, QStringLiteral("rossi"));
    return 0;
}
