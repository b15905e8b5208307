// The first-run wizard with real widgets over the local backend.
#include "profilo_test_support.h"

#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_setup_screen.h"
#include "services/profilo/profilo_service.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/riga_interruttore.h"
#include "widgets/tessere_scelta.h"
#include "widgets/bv_voce.h"

#include <QPointer>

using namespace ProfiloTest;
using namespace std::chrono_literals;

// Drives the setup wizard through clicks and keystrokes, then checks what reached the profile
// service. Before each test the fixture is reset, a user signs up, the request log is emptied and
// a fresh wizard is shown; its window is deleted afterwards. The shared way out is continuaESalta,
// which presses Continue, skips the billing step that opens on top and waits for the closing
// callback counted in fatto; salvato then reads the stored profile back. Requests pass through a
// recording proxy that can script failures, and the retry pauses run on a clock the tests move by
// hand.
class TestProfiloSetup : public QObject
{
    Q_OBJECT

private:
    BackendFixture fx;
    // Both are QPointers, so they turn null by themselves when the widgets are deleted. cleanup
    // deletes only the window, and the next apri assigns both again.
    QPointer<QWidget> win;
    QPointer<ProfiloSetupScreen> wizard;
    // Counts how often the wizard reported that it was done. A counter rather than a flag lets the
    // tests tell one call from two, and zero proves that a failed save did not close the wizard.
    int fatto = 0;

    void apri()
    {
        fatto = 0;
        wizard = new ProfiloSetupScreen([this] { ++fatto; });
        win = finestra(wizard);
    }

    std::optional<ProfiloFiscale> salvato() { return TestWait::waitFor(ProfiloService::instance().loadOrThrow()); }

    // The billing step pushed over the wizard, once loaded.
    // False when no loaded billing step came.
    bool passoFatturazione(ProfiloFatturazioneScreen*& page)
    {
        page = nullptr;
        return QTest::qWaitFor(
            [&] {
                // The cast writes straight into page, so a billing step that exists but is still
                // loading leaves a non-null pointer behind. That is why page is set back to null
                // before each unsuccessful return: after a timeout the caller never holds a step
                // that was not ready.
                for (QWidget* p : BvNavigator::pages(win))
                    if ((page = qobject_cast<ProfiloFatturazioneScreen*>(p)) && page->caricato())
                        return true;
                page = nullptr;
                return false;
            },
            15000);
    }

    void continuaESalta()
    {
        clic(wizard->pulsanteContinua());
        ProfiloFatturazioneScreen* page = nullptr;
        // QVERIFY returns only from the function it stands in. A failure here marks the test as
        // failed but the calling test goes on with its next line.
        QVERIFY(passoFatturazione(page));
        QVERIFY(page->pulsanteSalta()->isVisible());
        clic(page->pulsanteSalta());
        // The comparison is with exactly 1, so a callback that had already run twice would time
        // out here instead of passing.
        QVERIFY(QTest::qWaitFor([&] { return fatto == 1; }, 10000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        installaTema();
        QVERIFY2(fx.start(), qPrintable(fx.error));
    }
    void init()
    {
        fx.reset();
        fx.signUp();
        // Sign-up makes requests of its own. Emptying the log after it and before the wizard opens
        // lets the counts in the tests start from the wizard's own traffic.
        fx.proxy->requests.clear();
        apri();
    }
    void cleanup() { delete win; }
    void cleanupTestCase() { fx.stop(); }

    void defaultsSavedAsFlatRate()
    {
        screenshot(wizard, QStringLiteral("wizard_iniziale"));
        // With nothing touched, the billing block is closed and the VAT period tiles are hidden.
        // The saved profile must match that state: no period, no VAT number and an empty business
        // purpose, next to the flat-rate defaults.
        QVERIFY(!wizard->bloccoFatturazioneAperto());
        QVERIFY(!parte<TessereScelta>(wizard, QStringLiteral("periodi"))->isVisible());
        continuaESalta();
        const auto p = salvato();
        QVERIFY(p);
        QCOMPARE(p->tipo, TipoSoggetto::forfettario);
        QCOMPARE(p->coeffKey, QStringLiteral("professionisti"));
        QCOMPARE(p->coefficiente, 0.78);
        QCOMPARE(p->cassa, CassaInps::gestioneSeparata);
        QVERIFY(!p->periodicitaIva);
        QVERIFY(!p->pIva);
        QVERIFY(p->oggettoSociale.isEmpty());
    }

    void regimeBranches_data()
    {
        // The columns hold the tile to click, whether the monthly period is picked, and the
        // expected type as an int. Tile 0 has no row here because it is the preselected one, which
        // defaultsSavedAsFlatRate covers.
        QTest::addColumn<int>("tessera");
        QTest::addColumn<bool>("mensile");
        QTest::addColumn<int>("tipo");
        QTest::newRow("ordinario trimestrale") << 1 << false << int(TipoSoggetto::ordinario);
        QTest::newRow("ordinario mensile") << 1 << true << int(TipoSoggetto::ordinario);
        QTest::newRow("societa") << 2 << false << int(TipoSoggetto::societa);
    }
    void regimeBranches()
    {
        QFETCH(int, tessera);
        QFETCH(bool, mensile);
        QFETCH(int, tipo);
        clic(parte<TessereScelta>(wizard, QStringLiteral("tipi"))->tile(tessera));
        QVERIFY(parte<TessereScelta>(wizard, QStringLiteral("periodi"))->isVisible());
        // The fund and the company form exclude each other: a company shows only the form, an
        // ordinary sole trader only the fund.
        QCOMPARE(parte<BvScelta>(wizard, QStringLiteral("sceltaCassa"))->isVisible(),
                 tipo != int(TipoSoggetto::societa));
        QCOMPARE(parte<BvScelta>(wizard, QStringLiteral("sceltaForma"))->isVisible(),
                 tipo == int(TipoSoggetto::societa));
        // The wizard's form leaves out what only the profile asks for.
        for (const char* soloProfilo : {"altriRedditi", "opzioneIva", "dataNascita", "sceltaAliquota"})
            QVERIFY2(!parte(wizard, QString::fromLatin1(soloProfilo)), soloProfilo);
        // The search starts from the tax form and not from the wizard. The wizard does have a
        // partitaIva field, used by the lookup tests, but it must not sit inside this form.
        QCOMPARE(parte<QLineEdit>(parte(wizard, QStringLiteral("formProfiloFiscale")), QStringLiteral("partitaIva")),
                 nullptr);
        QVERIFY(!TestUi::testo(wizard, QStringLiteral("Mensile: versi entro il 16 del mese dopo. Trimestrale: 16/05, "
                                                      "20/08, 16/11 e saldo annuale.")));
        QCOMPARE(TestUi::testo(wizard, QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + "
                                                      "contributi sull'utile. L'IVA è a parte.")),
                 tipo == int(TipoSoggetto::ordinario));
        // Only the monthly row clicks a period. The other rows leave the tiles alone and still
        // expect trimestrale, so they also check that quarterly is the default once the period
        // applies.
        if (mensile)
            clic(parte<TessereScelta>(wizard, QStringLiteral("periodi"))->tile(0));
        if (tipo == int(TipoSoggetto::societa)) {
            scegli(parte<BvScelta>(wizard, QStringLiteral("sceltaForma")), QStringLiteral("SNC"));
            scrivi(parte<QLineEdit>(wizard, QStringLiteral("nomeSocieta")),
                   QStringLiteral("Forno Finto di Esempio S.n.c."));
            // The name opens the billing block, which shows no second name field and cannot be closed.
            QVERIFY(wizard->bloccoFatturazioneAperto());
            QVERIFY(!parte<QLineEdit>(wizard, QStringLiteral("nomeFattura"))->isVisible());
            // Clicking the header opens the block in other tests; here the block is open already,
            // so the same click would be the one to close it.
            clic(parte(wizard, QStringLiteral("testataFatturazione")));
            QVERIFY(wizard->bloccoFatturazioneAperto());
            screenshot(wizard, QStringLiteral("wizard_societa"));
        }
        continuaESalta();
        const auto p = salvato();
        QVERIFY(p);
        QCOMPARE(int(p->tipo), tipo);
        QCOMPARE(p->periodicitaIva, mensile ? PeriodicitaIva::mensile : PeriodicitaIva::trimestrale);
        if (tipo == int(TipoSoggetto::societa)) {
            QCOMPARE(p->formaSocietaria, QStringLiteral("SNC"));
            QCOMPARE(p->ragioneSociale, QStringLiteral("Forno Finto di Esempio S.n.c."));
        } else {
            QVERIFY(!p->formaSocietaria);
        }
    }

    void professionPickSetsActivityAndFund()
    {
        scrivi(parte<QLineEdit>(wizard, QStringLiteral("cercaProfessione")), QStringLiteral("medico"));
        QVERIFY(parte(wizard, QStringLiteral("risultatiProfessione"))->isVisible());
        screenshot(wizard, QStringLiteral("wizard_ricerca_professione"));
        // Only visible rows count as results, and the first one is picked without naming it. The
        // checks below therefore hold for whichever medical activity the search puts on top.
        const QList<BvVoce*> righe = righeVisibili<BvVoce>(parte(wizard, QStringLiteral("risultatiProfessione")));
        QVERIFY(!righe.isEmpty());
        clic(righe.first());
        QTRY_VERIFY(!parte(wizard, QStringLiteral("risultatiProfessione"))->isVisible());
        QVERIFY(parte<QLineEdit>(wizard, QStringLiteral("cercaProfessione"))->text().isEmpty());
        QCOMPARE(parte<TessereScelta>(wizard, QStringLiteral("tipi"))->selected(), 0);
        // A fund picked with the profession is kept only while the scheme is the professional one.
        continuaESalta();
        const auto p = salvato();
        QVERIFY(p);
        QVERIFY(p->codiceAteco);
        // The test accepts either fund but demands that the two fields agree: an id is stored
        // exactly when the fund is the professional one. An id left over beside another fund would
        // fail.
        if (p->cassa == CassaInps::cassaProfessionale)
            QVERIFY(p->cassaProfessionaleId);
        else
            QVERIFY(!p->cassaProfessionaleId);
    }

    void vatNumberLookupFillsBlankFields()
    {
        // The billing block starts closed, so its header has to be clicked before its fields can
        // be typed into.
        clic(parte(wizard, QStringLiteral("testataFatturazione")));
        QVERIFY(wizard->bloccoFatturazioneAperto());
        scrivi(parte<QLineEdit>(wizard, QStringLiteral("comune")), QStringLiteral("SESTO SAN GIOVANNI"));
        scrivi(parte<QLineEdit>(wizard, QStringLiteral("partitaIva")), QStringLiteral("IT 098 765 432 1"));
        // Waiting for the proxy to go quiet gives a wrongly started lookup the time to show up;
        // without it the zero below would prove little.
        QVERIFY(fx.proxy->waitIdle());
        QCOMPARE(fx.proxy->count("companyLookup"), 0); // ten digits start nothing
        // The country prefix and the spaces do not count as digits: 0987654321 is ten, and this
        // key makes it 09876543217. The last digit is the check digit. The first ten give a Luhn
        // sum of 20 + 23 = 43, and 7 brings it to 50.
        QTest::keyClicks(parte<QLineEdit>(wizard, QStringLiteral("partitaIva")), QStringLiteral("7"));
        QTRY_VERIFY_WITH_TIMEOUT(wizard->messaggioRicerca().has_value(), 15000);
        const int chiamate = fx.proxy->count("companyLookup");
        QVERIFY(chiamate > 0);
        QVERIFY(
            wizard->messaggioRicerca()->startsWith(QStringLiteral("Dati compilati dalla partita IVA: controllali.")));
        QCOMPARE(parte<QLineEdit>(wizard, QStringLiteral("nomeFattura"))->text(),
                 QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(parte<QLineEdit>(wizard, QStringLiteral("cap"))->text(), QStringLiteral("20121"));
        QCOMPARE(parte<QLineEdit>(wizard, QStringLiteral("comune"))->text(),
                 QStringLiteral("SESTO SAN GIOVANNI")); // typed text stays
        QCOMPARE(parte<QLineEdit>(wizard, QStringLiteral("partitaIva"))->text(), QStringLiteral("IT 098 765 432 17"));
        screenshot(wizard, QStringLiteral("wizard_dati_da_partita_iva"));
        continuaESalta();
        QCOMPARE(fx.proxy->count("companyLookup"), chiamate); // the same number is not looked up again
        const auto p = salvato();
        // The VAT number is stored as it was typed, with prefix and spaces, while the tax code
        // that came with the lookup is the bare eleven digits.
        QCOMPARE(p->pIva, QStringLiteral("IT 098 765 432 17"));
        QCOMPARE(p->codiceFiscale, QStringLiteral("09876543217"));
        QCOMPARE(p->ragioneSociale, QStringLiteral("Lumen Prova Software S.r.l."));
    }

    void aMalformedVatNumberStopsContinue()
    {
        clic(parte(wizard, QStringLiteral("testataFatturazione")));
        // Eleven digits, so the length is right, but the first ten give a Luhn sum of 25 + 22 =
        // 47. The check digit would have to be 3 and not 1, which is why the message speaks of the
        // last digit.
        scrivi(parte<QLineEdit>(wizard, QStringLiteral("partitaIva")), QStringLiteral("12345678901"));
        fx.proxy->requests.clear();
        clic(wizard->pulsanteContinua());
        QCOMPARE(wizard->erroreIdentificativi(),
                 QStringLiteral("Partita IVA non valida: l'ultima cifra non torna, controlla di averla scritta bene."));
        QVERIFY(parte<QLineEdit>(wizard, QStringLiteral("partitaIva"))->hasFocus());
        QVERIFY(!wizard->salvando());
        QCOMPARE(fx.proxy->count("/documents/users/"), 0);
        QCOMPARE(fatto, 0);
        // Any edit of the number must take the error away at once, without another press of
        // Continue.
        QTest::keyClick(parte<QLineEdit>(wizard, QStringLiteral("partitaIva")), Qt::Key_Backspace);
        QVERIFY(wizard->erroreIdentificativi().isEmpty());
    }

    void failedLookupRunsAgainAtContinue()
    {
        fx.proxy->script("POST", "companyLookup", RecordingProxy::Reply{503, "{}"}, 1);
        clic(parte(wizard, QStringLiteral("testataFatturazione")));
        scrivi(parte<QLineEdit>(wizard, QStringLiteral("partitaIva")), QStringLiteral("02020202020"));
        QTRY_COMPARE_WITH_TIMEOUT(wizard->messaggioRicerca().value_or(QString()),
                                  QStringLiteral("Non riesco a cercare i dati adesso: compilali a mano."), 15000);
        // Taken after the failed search has been reported, so a higher count later can only come
        // from Continue. The town found in the saved profile shows that this second search also
        // filled the fields.
        const int prima = fx.proxy->count("companyLookup");
        continuaESalta();
        QVERIFY(fx.proxy->count("companyLookup") > prima);
        QCOMPARE(salvato()->comune, QStringLiteral("Roma"));
    }

    void failedSaveStaysAndOffersRetry()
    {
        fx.proxy->script("PATCH", "/documents/users/",
                         RecordingProxy::Reply{503, "{\"error\":{\"code\":503,"
                                                    "\"status\":\"UNAVAILABLE\"}}"});
        clic(parte<TessereScelta>(wizard, QStringLiteral("tipi"))->tile(1));
        clic(wizard->pulsanteContinua());
        QTRY_COMPARE_WITH_TIMEOUT(fx.proxy->count("/documents/users/"), 1, 15000);
        // The pause before the retry has to be under way before the clock is moved, or the advance
        // would pass before there was anyone to wake. The 2 s then release it, and the second
        // PATCH fails as well, which gives the total of 2.
        QVERIFY(QTest::qWaitFor([&] { return fx.clock->sleepers() > 0; }, 5000));
        fx.clock->advance(2s);
        QTRY_VERIFY_WITH_TIMEOUT(parte(wizard, QStringLiteral("erroreSalvataggio"))->isVisible(), 15000);
        QCOMPARE(fx.proxy->count("/documents/users/"), 2);
        QVERIFY(snack(wizard).startsWith(QStringLiteral("Non ho potuto salvare il profilo: ")));
        QVERIFY(!snack(wizard).contains(QStringLiteral("riprovo più tardi")));
        QCOMPARE(fatto, 0);
        QVERIFY(!wizard->salvando());
        QCOMPARE(parte<TessereScelta>(wizard, QStringLiteral("tipi"))->selected(), 1);
        screenshot(wizard, QStringLiteral("wizard_salvataggio_non_riuscito"));
        // The scripted failure has to go before the button is clicked, otherwise the new attempt
        // would get the same 503.
        fx.proxy->clearScripts();
        clic(parte<QPushButton>(wizard, QStringLiteral("riprovaSalvataggio")));
        ProfiloFatturazioneScreen* page = nullptr;
        QVERIFY(passoFatturazione(page));
        clic(page->pulsanteSalta());
        QTRY_COMPARE(fatto, 1);
        QCOMPARE(salvato()->tipo, TipoSoggetto::ordinario);
    }

    void noSessionWaitsFiveSecondsThenFails()
    {
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        clic(wizard->pulsanteContinua());
        // Time moves one pause at a time. After each 500 ms the wizard's save goes back to sleep,
        // so every turn waits for the new sleeper before it advances: 10 × 500 ms makes the five
        // seconds.
        for (int i = 0; i < 10; ++i) {
            QVERIFY(QTest::qWaitFor([&] { return fx.clock->sleepers() > 0; }, 5000));
            fx.clock->advance(500ms);
        }
        QVERIFY(QTest::qWaitFor([&] { return fx.clock->sleepers() > 0; }, 5000));
        fx.clock->advance(2s);
        QTRY_VERIFY_WITH_TIMEOUT(parte(wizard, QStringLiteral("erroreSalvataggio"))->isVisible(), 10000);
        QVERIFY(fx.clock->slept() >= 7000ms); // ten waits of 500 ms and the 2 s before the retry
        QCOMPARE(fatto, 0);
    }

    void signOutFromWizard()
    {
        clic(parte<QPushButton>(wizard, QStringLiteral("esci")));
        QTRY_VERIFY_WITH_TIMEOUT(!RestBackend::instance().auth().uid(), 10000);
    }
};

QTEST_MAIN(TestProfiloSetup)
#include "test_profilo_setup.moc"
