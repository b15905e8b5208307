// The invoice detail over the demo year: an issued invoice, a received one and
// a credit note as the demo account sees them, saved as pictures in the build folder.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clock.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QTest>

using namespace TestUi;

namespace {

const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");
// The day the whole run believes it is, so that what depends on the date does not change with the
// day of the build.
const QDate kOggi(2026, 12, 16);

} // namespace

// Takes pictures of the invoice detail screen with data from the seeded local backend. The backend
// is started, the clock set and the demo account signed in once, and all the rows share that
// session. Each row picks one of three lists, takes an invoice from its first value, opens the
// screen on it and saves the picture under the row's name.
class TestFatturaDettaglioDemo : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
        // Set before the sign-in and before any list is read, so both already see the demo day.
        f.clock->setNow(QDateTime(kOggi, QTime(10, 0)));
        TestWait::waitFor(RestBackend::instance().auth().signIn(kEmailDemo, kPasswordDemo));
    }
    void cleanupTestCase() { f.stop(); }

    void schermate_data()
    {
        // Selects the list in schermate(): 0 for issued invoices, 1 for received ones, 2 for
        // credit notes.
        QTest::addColumn<int>("elenco");
        QTest::addColumn<QString>("nome");
        QTest::newRow("emessa") << 0 << "fattura_dettaglio_emessa";
        QTest::newRow("ricevuta") << 1 << "fattura_dettaglio_ricevuta";
        QTest::newRow("nota di credito") << 2 << "fattura_dettaglio_nota_credito";
    }
    void schermate()
    {
        QFETCH(int, elenco);
        QFETCH(QString, nome);
        ScadenzarioService& s = ScadenzarioService::instance();
        auto stream = elenco == 0 ? s.watchEmesse() : elenco == 1 ? s.watchPassive() : s.watchNoteCredito();
        // Only the first value of the stream is used; later updates do not matter for a picture.
        QList<ScadenzaFattura> voci = primoValore(*stream).voci;
        // The flat-rate year keeps no register of received invoices: one from a supplier of its inbox.
        if (voci.isEmpty() && elenco == 1)
            voci.append(ScadenzaFattura::fromPassiva(QStringLiteral("ric_demo_1"),
                                                     ValueMap{{"data", QDateTime(QDate(2026, 11, 20), QTime(9, 0))},
                                                              {"numero", "FT/2026/118"},
                                                              {"controparteNome", "Tipografia Verdi S.n.c."},
                                                              {"imponibile", 250.0},
                                                              {"iva", 55.0},
                                                              {"importo", 305.0},
                                                              {"emessa", false},
                                                              {"scadenza", QDateTime(QDate(2026, 12, 20), QTime(9, 0))},
                                                              {"sdiStatus", "Ricevuta"}}));
        // The substitute above covers received invoices only, so an empty list of issued invoices
        // or credit notes fails here, before first() is called on it.
        QVERIFY(!voci.isEmpty());
        // A partly paid issued invoice shows the most of the screen.
        ScadenzaFattura scelta = voci.first();
        // There is no break, so the last matching invoice wins; if none matches, the first of the
        // list stays chosen.
        for (const ScadenzaFattura& v : voci)
            if (elenco == 0 && v.parziale() && v.payload())
                scelta = v;
        auto* schermo = new FatturaDettaglioScreen(scelta.toDettaglioMap(), false);
        const std::unique_ptr<QWidget> finestra_ = finestra(schermo);
        // Waits for the screen's requests to finish before the layouts settle, otherwise the
        // picture could show a half-loaded page.
        QVERIFY(f.proxy->waitIdle());
        settle();
        settleLayouts();
        QVERIFY(screenshot(schermo, nome));
    }
};

QTEST_MAIN(TestFatturaDettaglioDemo)
#include "test_fattura_dettaglio_demo.moc"
