// The deadlines screen offscreen over the local backend: tiles with their
// states and colours for a flat-rate and an ordinary user, the bands of each
// regime, the F24 flows (import, entry by hand, paid mark, delete after a
// confirmation, a failed write), the due texts of forms to pay, the summary's
// compensation note, and a screenshot per regime.
#include "scadenze_test_support.h"

#include "backend/firestore_codec.h"
#include "core/euro_format.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/scadenze/f24_card.h"
#include "screens/scadenze/f24_dettaglio.h"
#include "screens/scadenze/f24_dialoghi.h"
#include "screens/scadenze/prospetto_anno_card.h"
#include "screens/scadenze/scadenza_tile.h"
#include "screens/scadenze/scadenze_screen.h"
#include "services/fatture/fatture_service.h"
#include "services/profilo/rates_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_label.h"

#include <QFile>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace ScadenzeTest;

// Runs the deadlines screen against the local backend and checks its tiles, bands, F24 flows and
// summary both on the page and in the store. Tests write their records first, then call schermo()
// for a new screen and wait on quadro(), the figures the page is drawn from. Replies that must be
// late, refused or parsed from a file are scripted on the recording proxy. The rebuild count from
// ricostruzioni() tells whether a change redrew the page. A few tests at the end build single
// cards from data made by hand.
class TestScadenzeScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Platform owns the object after init(); this pointer is for queuing answers and reading the
    // suggested names during the current test.
    ScriptedFileDialogs* m_dialoghi = nullptr;
    QTemporaryDir m_dir;

    // A QPointer turns null when the screen is destroyed by something else, such as its window, so
    // the delete in schermo() cannot hit a screen already gone.
    QPointer<ScadenzeScreen> m_schermo;

    // A fresh screen, alone in the window: it reads the clock when it is built.
    ScadenzeScreen* schermo()
    {
        // The old screen goes first. Pointers taken from it, tiles included, are dead after this
        // call, so a test that calls schermo() twice must fetch them again.
        delete m_schermo.data();
        m_schermo = new ScadenzeScreen;
        fx.mostra(m_schermo);
        return m_schermo;
    }

    // Finds a tile by its exact title and gives the first match, or null when the page has none.
    // Callers that wait for a tile test for null in the same condition.
    static ScadenzaTile* tile(ScadenzeScreen* s, const QString& titolo)
    {
        for (ScadenzaTile* t : s->tiles())
            if (t->titolo() == titolo)
                return t;
        return nullptr;
    }

    static F24PagatiCard* cartaF24(ScadenzeScreen* s) { return s->corpo()->findChild<F24PagatiCard*>(); }

    // Keeps the named widgets that are really on show. Tiles and bands that the page no longer
    // needs may still exist as hidden children, so a plain findChildren could count too many.
    template <typename T> static QList<T*> visibili(QWidget* root, const QString& nome)
    {
        QList<T*> out;
        for (T* w : root->findChildren<T*>(nome))
            if (w->isVisible())
                out << w;
        return out;
    }

    // Tells whether the band exists, hidden or not. Tests that change regime on a living screen
    // use visibili() instead.
    static bool haFascia(ScadenzeScreen* s, const QString& nome)
    {
        return s->corpo()->findChild<BvFascia*>(nome) != nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!fx.start())
            QFAIL(qPrintable(fx.error));
    }
    void init()
    {
        fx.reset();
        // The rates service is a singleton that outlives a test, so rates loaded by one test are
        // dropped before the next.
        RatesService::instance().reimposta();
        auto d = std::make_unique<ScriptedFileDialogs>();
        m_dialoghi = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
        fx.registra(false);
    }
    void cleanupTestCase() { fx.backend.stop(); }

    // The lists the session holds are in the first page; one that changes afterwards builds
    // it again with its figures, and one that comes with what the page already shows does not.
    void aChangedListBuildsThePageAgain()
    {
        profilo(TipoSoggetto::forfettario);
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        // Answers still on their way could redraw the page, so the rebuild count is taken once the
        // proxy is quiet.
        QVERIFY(fx.backend.proxy->waitIdle());
        const int fatte = s->ricostruzioni();
        const double prima = s->quadro().stimato;
        incasso(20000, QDate(2026, 2, 10));
        QTRY_VERIFY(s->quadro().stimato > prima);
        // A higher estimate alone could come without a redraw; the count proves that the page was
        // built again.
        QVERIFY(s->ricostruzioni() > fatte);
        QVERIFY(fx.backend.proxy->waitIdle());
        const int dopo = s->ricostruzioni();
        // The profile written again as it was: it is read again, and changes nothing.
        profilo(TipoSoggetto::forfettario);
        QVERIFY(fx.backend.proxy->waitIdle());
        // Lets pending events run, so a rebuild that was merely queued would show up in the count
        // below.
        TestUi::settle();
        QCOMPARE(s->ricostruzioni(), dopo);
    }

    // A list that is late does not hold the page back: the others are drawn meanwhile, and it
    // changes the page when it answers; one that fails counts as its default.
    void aLateListChangesThePageTheOthersDrew_data()
    {
        QTest::addColumn<bool>("risponde");
        QTest::newRow("answers late") << true;
        QTest::newRow("fails") << false;
    }
    void aLateListChangesThePageTheOthersDrew()
    {
        QFETCH(bool, risponde);
        incasso(30000, QDate(2026, 1, 10));
        ProfiloFiscale p;
        p.tipo = TipoSoggetto::ordinario;
        p.ragioneSociale = QStringLiteral("Studio Prova");
        p.periodicitaIva = PeriodicitaIva::trimestrale;
        // The profile is not saved through the service here. Its document is put together as the
        // backend would send it, with the fields encoded from the same toMap(), so the test can
        // decide when it arrives.
        const QByteArray utente = QStringLiteral("users/%1").arg(uidCorrente()).toUtf8();
        QByteArray doc = "{\"name\":\"projects/demo-brivana/databases/(default)/documents/" + utente + "\",\"fields\":";
        FirestoreCodec::encodeFields(doc, p.toMap(), QDateTime::currentDateTime());
        doc += '}';
        // The profile is the one document the page reads by itself: it waits.
        fx.backend.proxy->script("GET", utente, RecordingProxy::Reply{.hang = true});
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        // With the profile still held, the page is drawn as flat-rate, the regime it falls back
        // on, although the profile on its way says ordinary.
        QCOMPARE(s->quadro().regime, TipoSoggetto::forfettario);
        QTRY_VERIFY(!visibili<BvFascia>(s->corpo(), QStringLiteral("fasciaForfettario")).isEmpty());
        const QList<ScadenzaTile*> prime = s->tiles();
        QVERIFY(!prime.isEmpty());
        const int fatte = s->ricostruzioni();
        // The script goes before the held request is answered, so a later read of the profile is
        // not held as well.
        fx.backend.proxy->clearScripts();
        if (risponde) {
            fx.backend.proxy->answerSilences(200, doc);
            QTRY_COMPARE(s->quadro().regime, TipoSoggetto::ordinario);
            QVERIFY(s->ricostruzioni() > fatte);
            TestUi::settle();
            QVERIFY(visibili<BvFascia>(s->corpo(), QStringLiteral("fasciaForfettario")).isEmpty());
            QCOMPARE(visibili<BvFascia>(s->corpo(), QStringLiteral("fasciaIva")).size(), 1);
            QCOMPARE(s->tiles().size(), s->quadro().scadenze.size());
            // The same tile object, not merely an equal one: the late answer refills the tiles
            // already on the page.
            QCOMPARE(s->tiles().first(), prime.first());
        } else {
            // A refusal instead of a document. The page must stay as it was drawn: same regime,
            // same tile objects, one flat-rate band and nothing laid over it.
            fx.backend.proxy->answerSilences(
                403, R"({"error":{"code":403,"message":"negato","status":"PERMISSION_DENIED"}})");
            QVERIFY(fx.backend.proxy->waitIdle());
            TestUi::settle();
            QCOMPARE(s->quadro().regime, TipoSoggetto::forfettario);
            QVERIFY(s->quadro().stimato > 0);
            QCOMPARE(visibili<BvFascia>(s->corpo(), QStringLiteral("fasciaForfettario")).size(), 1);
            QCOMPARE(s->tiles(), prime);
            QVERIFY(TestUi::overlays(s).isEmpty());
        }
    }

    // The tiles of the page drawn before the reads are the ones that show the data after them,
    // and a change of regime that needs fewer of them leaves the rest out of the page.
    void tilesShowTheDataInPlace()
    {
        // Monthly VAT makes January and February two separate periods, so the two invoices below
        // give two settlements. With quarterly periods both would fall in the same one.
        profilo(TipoSoggetto::ordinario, PeriodicitaIva::mensile);
        // Issued in two months: their VAT settlements add deadlines to the regime's.
        for (const int mese : {1, 2}) {
            FatturaDoc f;
            f.emessa = true;
            // The invoice figures agree with each other: 22% of 10000 is 2200, and together they
            // make 12200.
            f.imponibile = 10000;
            f.iva = 2200;
            f.importo = 12200;
            f.data = QDateTime(QDate(2026, mese, 10), QTime(9, 0));
            TestWait::waitFor(FattureService::instance().add(f));
        }
        ScadenzeScreen* s = schermo();
        // Taken straight after the screen is built, with no wait, so these are the tiles of the
        // first page.
        const QList<ScadenzaTile*> prime = s->tiles();
        QVERIFY(!prime.isEmpty());
        // Every list in: the profile's regime, and the two months' settlements among the deadlines.
        QTRY_VERIFY(s->quadro().regime == TipoSoggetto::ordinario &&
                    std::count_if(s->quadro().periodi.cbegin(), s->quadro().periodi.cend(),
                                  [](const std::optional<PeriodoIva>& p) { return p.has_value(); }) >= 2);
        const QList<ScadenzaTile*> ora = s->tiles();
        QCOMPARE(ora.size(), s->quadro().scadenze.size());
        // The settlements add rows, so there must be more tiles than at first; the loop below then
        // checks that the first ones are the same objects in the same places.
        QVERIFY(ora.size() > prime.size());
        for (qsizetype i = 0; i < std::min(prime.size(), ora.size()); ++i)
            QCOMPARE(ora[i], prime[i]);
        for (qsizetype i = 0; i < ora.size(); ++i) {
            const Scadenza& d = s->quadro().scadenze[i];
            QCOMPARE(ora[i]->titolo(), d.titolo);
            QCOMPARE(ora[i]->testoDestra(), s->quadro().tile(i).destra);
            QVERIFY(ora[i]->isVisible());
            // The amount line is checked on deadlines that have an amount and belong to no VAT
            // period; for the others this text is not expected.
            if (d.importo && !s->quadro().periodi[i])
                QVERIFY2(TestUi::testo(ora[i], euro2(*d.importo) + QStringLiteral(" · ") + d.sottotitolo),
                         qPrintable(d.titolo));
        }

        profilo(TipoSoggetto::forfettario);
        QTRY_VERIFY(s->quadro().regime == TipoSoggetto::forfettario);
        const QList<ScadenzaTile*> poche = s->tiles();
        QCOMPARE(poche.size(), s->quadro().scadenze.size());
        QVERIFY(poche.size() < ora.size());
        // The tiles on show must be exactly those the screen lists, in the same order. A leftover
        // from the longer ordinary list that was still visible would make the two differ.
        QCOMPARE(visibili<ScadenzaTile>(s->corpo(), QStringLiteral("scadenzaTile")), poche);
        for (qsizetype i = 0; i < poche.size(); ++i)
            QCOMPARE(poche[i]->titolo(), s->quadro().scadenze[i].titolo);
    }

    // A new estimate changes the page where the user is reading it: the scroll stays.
    void aNewEstimateKeepsTheScroll()
    {
        profilo(TipoSoggetto::ordinario, PeriodicitaIva::mensile);
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        // The second build is the one to wait for: the first page is drawn before the reads are
        // in.
        QTRY_VERIFY(s->quadro().regime == TipoSoggetto::ordinario && s->ricostruzioni() >= 2);
        QVERIFY(fx.backend.proxy->waitIdle());
        auto* area = s->findChild<QScrollArea*>();
        QVERIFY(area);
        QScrollBar* barra = area->verticalScrollBar();
        // The scroll range depends on the finished layout. A scroll bar clamps its value to its
        // maximum, so setting 200 too early would leave it lower and spoil the check.
        QTRY_VERIFY(barra->maximum() > 200);
        barra->setValue(200);
        const int prima = s->ricostruzioni();
        incasso(5000, QDate(2026, 2, 10));
        QTRY_VERIFY(s->ricostruzioni() > prima);
        // The new layout has to be in place before the value is read, since a range that shrank
        // for a moment could still move it.
        TestUi::settle();
        QCOMPARE(barra->value(), 200);
    }

    // A list that cannot be read counts as empty: the page shows what the others give and
    // reports nothing.
    void aFailedReadCountsAsEmpty()
    {
        profilo(TipoSoggetto::ordinario, PeriodicitaIva::trimestrale);
        incasso(30000, QDate(2026, 1, 10));
        // The lists are read with queries and are refused here, while the profile is a single
        // document read by GET. That is why the ordinary regime still arrives.
        fx.backend.proxy->script(
            "POST", ":runQuery",
            RecordingProxy::Reply{403, R"({"error":{"code":403,"message":"negato","status":"PERMISSION_DENIED"}})"});
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().regime == TipoSoggetto::ordinario && s->ricostruzioni() >= 2);
        QVERIFY(fx.backend.proxy->waitIdle());
        QVERIFY(s->quadro().datiMancanti);
        QVERIFY(s->corpo()
                    ->findChild<BvFascia*>(QStringLiteral("fasciaRicavi"))
                    ->text()
                    .startsWith(QStringLiteral("Per stimare IRPEF, addizionali e contributi")));
        QCOMPARE(s->tiles().size(), s->quadro().scadenze.size());
        QVERIFY(!s->tiles().isEmpty());
        // No snack and no dialog: the refused reads must not be reported to the user.
        QVERIFY(TestUi::overlays(s).isEmpty());
        fx.backend.proxy->clearScripts();
    }

    // The rows stand on both sides of the two borders. Thirty days is still amber and 31 is pink;
    // the day itself is amber and the day after is red.
    void flatRateTileColours_data()
    {
        QTest::addColumn<int>("giorniPrima");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<QColor>("colore");
        QTest::newRow("30 days: amber") << 30 << "tra 30 giorni" << QColor(BvColors::amber);
        QTest::newRow("31 days: pink") << 31 << "tra 31 giorni" << QColor(BvColors::pink);
        QTest::newRow("due today") << 0 << "oggi" << QColor(BvColors::amber);
        QTest::newRow("a day late") << -1 << "scaduta" << QColor(BvColors::red);
    }
    void flatRateTileColours()
    {
        QFETCH(int, giorniPrima);
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        // The first deadline with an amount from March on.
        Scadenza scelta;
        // Starting from March keeps the clock in 2026 for the longest row: 31 days before 1 March
        // is 29 January. A deadline in January would push it back into 2025.
        for (const Scadenza& x : s->quadro().scadenze)
            if (x.importo.value_or(0) > 0 && x.data >= QDate(2026, 3, 1)) {
                scelta = x;
                break;
            }
        // The loop may find nothing, and a default Scadenza has an invalid date that would make
        // the clock setting below meaningless.
        QVERIFY(scelta.data.isValid());
        // The row counts days before the deadline, so -1 gives addDays(1), the day after it.
        fx.backend.clock->setNow(QDateTime(scelta.data.addDays(-giorniPrima), QTime(10, 0)));
        // The screen reads the clock when it is built, so moving the clock calls for a new one.
        s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0 && tile(s, scelta.titolo));
        ScadenzaTile* t = tile(s, scelta.titolo);
        QTEST(t->testoDestra(), "stato");
        QTEST(t->coloreDestra(), "colore");
        QVERIFY(haFascia(s, QStringLiteral("fasciaForfettario")));
        QVERIFY(!haFascia(s, QStringLiteral("fasciaIva")));
        QVERIFY(!haFascia(s, QStringLiteral("fasciaRicavi")));
        QVERIFY(s->corpo()
                    ->findChild<BvFascia*>(QStringLiteral("fasciaForfettario"))
                    ->text()
                    .contains(QStringLiteral("1ª rata 50% entro il 20/7, 2ª rata 50% entro il 30/11")));
    }

    // The band says the shares the rates configuration gives, not fixed ones.
    void flatRateBandSaysTheConfiguredShares()
    {
        // A Firestore document written by hand: the opening with its name, the encoded fields,
        // then the closing brace. It holds one share, 0.4, and leaves the other rates unsaid.
        QByteArray body =
            "{\"name\":\"projects/demo-brivana/databases/(default)/documents/app_config/forfettario_rates\","
            "\"fields\":";
        FirestoreCodec::encodeFields(body, ValueMap{{"quotaPrimoAcconto", 0.4}}, QDateTime::currentDateTime());
        body += '}';
        fx.backend.proxy->script("GET", "app_config/forfettario_rates", RecordingProxy::Reply{200, body});
        // Loads the scripted rates before the screen exists and makes sure they were taken;
        // otherwise the band could be checked against the usual 50%.
        QCOMPARE(TestWait::waitFor(RatesService::instance().load()).quotaPrimoAcconto, 0.4);
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        const QString testo = s->corpo()->findChild<BvFascia*>(QStringLiteral("fasciaForfettario"))->text();
        // Put back before the check, because a failing QVERIFY2 returns at once and would leave
        // the 40% in the singleton.
        RatesService::instance().reimposta();
        // The configuration gives the first share alone; the second is the rest, 100 - 40 = 60%.
        QVERIFY2(testo.contains(QStringLiteral("1ª rata 40% entro il 20/7, 2ª rata 60% entro il 30/11")),
                 qPrintable(testo));
    }

    // Takes a tax deadline with an amount, enters a payment for it by hand and expects its tile to
    // turn to paid. A text that is no amount is tried first and must store nothing.
    void handEntryCoversADeadlineAndScreenshot()
    {
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        qsizetype i = -1;
        for (qsizetype k = 0; k < s->quadro().scadenze.size(); ++k)
            if (s->quadro().scadenze[k].tipo == TipoScadenza::imposta &&
                s->quadro().scadenze[k].importo.value_or(0) > 0) {
                i = k;
                break;
            }
        QVERIFY(i >= 0);
        // A copy, not a reference: the screen it comes from is deleted by the next call to
        // schermo().
        const Scadenza scad = s->quadro().scadenze[i];
        QVERIFY(tile(s, scad.titolo)->testoDestra() != QStringLiteral("pagata"));

        // Refused first: a text that is no amount.
        TestUi::clic(cartaF24(s)->aMano());
        BvDialog* d = dialogo(s, QStringLiteral("aggiungiAMano"));
        QVERIFY(d);
        TestUi::scrivi(d->findChild<BvCampo*>(QStringLiteral("importoVersato"))->edit(), QStringLiteral("12a"));
        TestUi::clic(d->findChild<QPushButton*>(QStringLiteral("registraAMano")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Inserisci un importo valido.")));
        QVERIFY(f24Salvati().isEmpty());

        // The taxes it was for, dated on the deadline, for its whole amount.
        fx.backend.clock->setNow(QDateTime(scad.data, QTime(10, 0)));
        // The clock now stands on the deadline's day, and a new screen is needed to pick that up.
        s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        TestUi::clic(cartaF24(s)->aMano());
        d = dialogo(s, QStringLiteral("aggiungiAMano"));
        QVERIFY(d);
        // Written with two decimals and a comma, as a user would type it. The extra 0.001 keeps
        // half a cent from rounding down: 812.345 becomes 812.346 and is typed as 812,35, so the
        // payment does not fall short.
        const QString importo = QString::number(*scad.importo + 0.001, 'f', 2).replace(u'.', u',');
        TestUi::scrivi(d->findChild<BvCampo*>(QStringLiteral("importoVersato"))->edit(), importo);
        auto* imposte = d->findChild<QRadioButton*>(QStringLiteral("categoria_imposta"));
        TestUi::clic(imposte, QPoint(8, imposte->height() / 2)); // on its round indicator
        QVERIFY(imposte->isChecked());
        TestUi::clic(d->findChild<QPushButton*>(QStringLiteral("registraAMano")));
        // The message shows the amount as typed, to the cent, so the expected one is read back
        // from the text rather than taken from the deadline.
        const double letto = F24Dialoghi::leggiImportoSemplice(importo).value();
        QVERIFY(
            TestUi::aspettaSnack(s, QStringLiteral("Versamento di ") + euro2(letto) + QStringLiteral(" registrato.")));
        const QList<ValueMap> salvati = f24Salvati();
        QCOMPARE(salvati.size(), 1);
        const F24Pagamento f = F24Pagamento::fromDoc(QString(), salvati.first());
        QVERIFY(f.pagato);
        QCOMPARE(f.tributi.size(), 1);
        // Picking taxes gives the form a single line in the Erario section, with a dash where an
        // imported form has its code.
        QCOMPARE(f.tributi[0].sezione, std::optional<QString>(QStringLiteral("Erario")));
        QCOMPARE(f.tributi[0].codice, QStringLiteral("—"));
        // The page may be built again when the payment arrives, so the tile is looked up anew at
        // each try and tested for null first.
        QTRY_VERIFY(tile(s, scad.titolo) && tile(s, scad.titolo)->testoDestra() == QStringLiteral("pagata"));
        QCOMPARE(tile(s, scad.titolo)->coloreDestra(), QColor(BvColors::green));
        QTRY_COMPARE(visibili<QWidget>(cartaF24(s), QStringLiteral("rigaF24Pagato")).size(), 1);
        fx.screenshot(QStringLiteral("scadenze_forfettario"));
    }

    void ordinaryUserBandsAndScreenshot_data()
    {
        QTest::addColumn<TipoSoggetto>("tipo");
        QTest::addColumn<QString>("inizio");
        QTest::addColumn<QString>("nome");
        QTest::newRow("ordinary") << TipoSoggetto::ordinario << "Per stimare IRPEF, addizionali e contributi"
                                  << "scadenze_ordinario";
        QTest::newRow("company") << TipoSoggetto::societa << "Per stimare IRES e IRAP"
                                 << "scadenze_societa";
    }
    // Saves a profile with no receipts and no balance sheet. The bands must then say what is
    // missing for that regime, and the summary button must not be there.
    void ordinaryUserBandsAndScreenshot()
    {
        QFETCH(TipoSoggetto, tipo);
        QFETCH(QString, inizio);
        profilo(tipo, PeriodicitaIva::trimestrale);
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().regime == tipo);
        QVERIFY(s->quadro().datiMancanti);
        auto* ricavi = s->corpo()->findChild<BvFascia*>(QStringLiteral("fasciaRicavi"));
        QVERIFY(ricavi);
        // The opening names the taxes of the regime: IRPEF with its additions for an ordinary
        // user, IRES and IRAP for a company.
        QVERIFY2(ricavi->text().startsWith(inizio), qPrintable(ricavi->text()));
        QVERIFY(ricavi->text().contains(QStringLiteral("carica il bilancio 2026")));
        QVERIFY(haFascia(s, QStringLiteral("fasciaIva")));
        QVERIFY(!haFascia(s, QStringLiteral("fasciaForfettario")));
        QVERIFY(!s->tiles().isEmpty());
        QVERIFY(!s->corpo()->findChild<BvBottoneTenue*>(QStringLiteral("scaricaProspetto")));
        QFETCH(QString, nome);
        fx.screenshot(nome);
    }

    // Follows one form through its life: imported as still to pay, stored with its due date,
    // marked as paid and moved to the paid list, then deleted. The card and the stored record are
    // checked along the way, since one could change without the other.
    void importedUnpaidFormIsPaidThenDeleted()
    {
        const QString file = m_dir.filePath(QStringLiteral("f24.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("%PDF-1.4 modello di prova");
        out.close();
        m_dialoghi->openAnswers = {file};
        const QDateTime scadenza(QDate(2026, 2, 16), QTime(0, 0));
        // What the reading of the file gives: one line of 300, the same total, and the due date as
        // ISO text.
        fx.backend.proxy->script(
            "POST", "parseF24",
            risultato(
                ValueMap{{"tributi", ValueList{ValueMap{{"codice", "1040"}, {"sezione", "Erario"}, {"importo", 300}}}},
                         {"totale", 300},
                         {"dataVersamento", scadenza.toString(Qt::ISODate)}}));
        ScadenzeScreen* s = schermo();
        TestUi::clic(cartaF24(s)->importa());
        BvDialog* d = dialogo(s, QStringLiteral("chiediSePagato"));
        QVERIFY(d);
        TestUi::clic(d->findChild<QWidget*>(QStringLiteral("sceltaDaPagare")));
        QVERIFY(finisciProgresso(fx, s));
        d = dialogo(s, QStringLiteral("confermaScadenza"));
        QVERIFY(d);
        auto* conferma = d->findChild<QPushButton*>(QStringLiteral("confermaScadenzaOk"));
        // The reply brought a date, so the deadline can be confirmed without typing one.
        QVERIFY(conferma->isEnabled());
        TestUi::clic(conferma);
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("F24 da pagare memorizzato: ") + euro2(300) +
                                            QStringLiteral(", scadenza 16 febbraio. Ti avviso il giorno prima e il "
                                                           "giorno stesso.")));
        QTRY_VERIFY(s->corpo()->findChild<F24DaPagareCard*>());
        auto* carta = s->corpo()->findChild<F24DaPagareCard*>();
        QVERIFY(!carta->inRitardo());
        // The test clock stands at 15 January: 16 days to the end of the month and 16 in February
        // make 32.
        QTRY_VERIFY(TestUi::testo(carta, QStringLiteral("Scade il 16 febbraio — fra 32 giorni")));
        QCOMPARE(carta->findChild<BvLabel*>(QStringLiteral("titoloDaPagare"))->text(),
                 QStringLiteral("Hai un F24 da pagare"));
        const F24Pagamento salvato = F24Pagamento::fromDoc(QString(), f24Salvati().first());
        QVERIFY(!salvato.pagato);
        // An imported form keeps the path of its file, unlike one entered by hand.
        QVERIFY(salvato.filePath);

        TestUi::clic(carta->findChild<QPushButton*>(QStringLiteral("segnaPagato")));
        d = dialogo(s, QStringLiteral("chiediDataVersamento"));
        QVERIFY(d);
        // The date offered is the form's due date, 16 February, and not the test clock's day in
        // January.
        QCOMPARE(d->findChild<QPushButton*>(QStringLiteral("versatoIl"))->text(),
                 QStringLiteral("Versato il 16 febbraio 2026"));
        TestUi::clic(d->findChild<QPushButton*>(QStringLiteral("confermaVersamento")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Segnato come pagato. Non ti avviso più per questo F24.")));
        // Once paid, the form must leave the card of forms to pay, which goes away with its last
        // one, and show up among the paid rows.
        QTRY_VERIFY(!s->corpo()->findChild<F24DaPagareCard*>());
        QTRY_COMPARE(visibili<QWidget>(cartaF24(s), QStringLiteral("rigaF24Pagato")).size(), 1);
        QVERIFY(F24Pagamento::fromDoc(QString(), f24Salvati().first()).pagato);

        // Deleting asks first: "Annulla" keeps it, "Elimina" removes it.
        TestUi::clic(cartaF24(s)->findChild<BvIconButton*>(QStringLiteral("eliminaF24")));
        d = dialogo(s, QStringLiteral("confermaElimina"));
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare questo F24?"));
        TestUi::clic(azione(d, QStringLiteral("Annulla")));
        // A delete sent in spite of "Annulla" would have reached the store by the time the proxy
        // is idle, so the count below would catch it.
        QVERIFY(fx.backend.proxy->waitIdle());
        QCOMPARE(f24Salvati().size(), 1);
        TestUi::clic(cartaF24(s)->findChild<BvIconButton*>(QStringLiteral("eliminaF24")));
        d = dialogo(s, QStringLiteral("confermaElimina"));
        TestUi::clic(azione(d, QStringLiteral("Elimina")));
        QTRY_VERIFY(f24Salvati().isEmpty());
        QTRY_COMPARE(visibili<QWidget>(cartaF24(s), QStringLiteral("rigaF24Pagato")).size(), 0);
    }

    void failedWriteSaysErrorAndKeepsTheList()
    {
        ScadenzeScreen* s = schermo();
        // The count of 1 lets the script answer a single POST, the one that saves the form.
        fx.backend.proxy->script(
            "POST", "/f24",
            RecordingProxy::Reply{503, R"({"error":{"code":503,"message":"giù","status":"UNAVAILABLE"}})"}, 1);
        TestUi::clic(cartaF24(s)->aMano());
        BvDialog* d = dialogo(s, QStringLiteral("aggiungiAMano"));
        QVERIFY(d);
        TestUi::scrivi(d->findChild<BvCampo*>(QStringLiteral("importoVersato"))->edit(), QStringLiteral("120,5"));
        TestUi::clic(d->findChild<QPushButton*>(QStringLiteral("registraAMano")));
        // The start of the message is enough here, because what follows depends on the error that
        // came back.
        QVERIFY(QTest::qWaitFor([&] { return TestUi::snack(s).startsWith(QStringLiteral("Errore: ")); }, 15000));
        QVERIFY(f24Salvati().isEmpty());
        QCOMPARE(visibili<QWidget>(cartaF24(s), QStringLiteral("rigaF24Pagato")).size(), 0);
    }

    // The button is there once the page has an estimate. The save dialog is answered with a path
    // in the temporary folder, and the file appearing there shows that the PDF was written.
    void summaryPdfFromTheButton()
    {
        incasso(30000, QDate(2026, 1, 10));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->quadro().stimato > 0);
        auto* pdf = s->corpo()->findChild<BvBottoneTenue*>(QStringLiteral("scaricaProspetto"));
        QVERIFY(pdf);
        const QString path = m_dir.filePath(QStringLiteral("prospetto_schermo.pdf"));
        m_dialoghi->saveAnswers = {path};
        TestUi::clic(pdf);
        QTRY_VERIFY(QFile::exists(path));
        // The name offered to the user carries the year on the page, 2026.
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("Brivana_prospetto_2026.pdf")});
        QVERIFY(TestUi::snack(s).isEmpty());
    }

    // The note explains a gap between the lines and the total. Lines of 1000 against 600 need it,
    // and so do 600 against 1000; a single cent, 600.01 against 600, counts as rounding and gets
    // none.
    void detailOfAHandEntryAndOfACompensatedForm_data()
    {
        QTest::addColumn<double>("righe");
        QTest::addColumn<double>("totale");
        QTest::addColumn<bool>("nota");
        QTest::newRow("hand entry") << 120.5 << 120.5 << false;
        QTest::newRow("credits offset") << 1000.0 << 600.0 << true;
        QTest::newRow("a cent apart") << 600.01 << 600.0 << false;
        // Credits only lower a total: a total above its lines is a line not read.
        QTest::newRow("total above the lines") << 600.0 << 1000.0 << true;
    }
    void detailOfAHandEntryAndOfACompensatedForm()
    {
        QFETCH(double, righe);
        QFETCH(double, totale);
        F24Pagamento f;
        f.data = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
        f.totale = totale;
        TributoF24 t;
        t.codice = QStringLiteral("—");
        t.descrizione = QStringLiteral("inserito a mano");
        t.sezione = QStringLiteral("Erario");
        t.importo = righe;
        f.tributi = {t};
        // Built directly from the form, with no parent and no screen behind it, so the text of the
        // detail is tested by itself.
        F24Dettaglio d(nullptr, f);
        QCOMPARE(d.findChildren<QWidget*>(QStringLiteral("rigaTributo")).size(), 1);
        bool descrizione = false, senzaFile = false;
        for (BvLabel* l : d.findChildren<BvLabel*>()) {
            descrizione = descrizione || l->text() == QStringLiteral("inserito a mano");
            senzaFile = senzaFile || l->text().startsWith(
                                         QStringLiteral("Di questo versamento Brivana ha i dati ma non il modello"));
        }
        QVERIFY(descrizione && senzaFile);
        // There is no file to open and the form is not waiting to be paid, so both buttons must be
        // missing.
        QVERIFY(!d.apriModello());
        QVERIFY(!d.segnaPagato());
        auto* nota = d.findChild<BvLabel*>(QStringLiteral("notaCompensazioneF24"));
        QTEST(nota != nullptr, "nota");
        // The expected sentences hold fixed figures, 1000, 600 and 400, that fit the one row
        // reaching each check. A new row with a note and other amounts would need them worked out.
        if (nota && righe > totale)
            QCOMPARE(nota->text(), QStringLiteral("Le righe sommano ") + euro2(1000) +
                                       QStringLiteral(", il totale del modello è ") + euro2(600) +
                                       QStringLiteral(": la differenza di ") + euro2(400) +
                                       QStringLiteral(" sono crediti portati in compensazione."));
        if (nota && totale > righe)
            QCOMPARE(nota->text(), QStringLiteral("Le righe sommano ") + euro2(600) +
                                       QStringLiteral(", il totale del modello è ") + euro2(1000) +
                                       QStringLiteral(": il totale supera le righe di ") + euro2(400) +
                                       QStringLiteral(", quindi qualche riga del modello manca o non è stata letta."));
    }

    // The two actions share one test, so a row names what differs: the HTTP method to refuse, the
    // button on the card, the dialog it opens and the button that confirms.
    void failedPaidMarkOrDeleteKeepsTheForm_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("pulsante");
        QTest::addColumn<QString>("dialogo");
        QTest::addColumn<QString>("conferma");
        QTest::newRow("paid mark") << QByteArray("PATCH") << "segnaPagato"
                                   << "chiediDataVersamento"
                                   << "confermaVersamento";
        QTest::newRow("delete") << QByteArray("DELETE") << "eliminaDaPagare"
                                << "confermaElimina"
                                << "confermaEliminaSi";
    }
    void failedPaidMarkOrDeleteKeepsTheForm()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QString, pulsante);
        QFETCH(QString, dialogo);
        QFETCH(QString, conferma);
        F24Pagamento f;
        f.data = QDateTime(QDate(2026, 2, 16), QTime(0, 0));
        f.totale = 250;
        f.pagato = false;
        // Stored before the failure is scripted, so the set-up itself goes through.
        TestWait::waitFor(F24Service::instance().add(f));
        ScadenzeScreen* s = schermo();
        QTRY_VERIFY(s->corpo()->findChild<F24DaPagareCard*>());
        // The slash after f24 is there because a change or a delete addresses one document inside
        // the collection, while adding a form posts to the collection itself.
        fx.backend.proxy->script(
            metodo, "/f24/",
            RecordingProxy::Reply{503, R"({"error":{"code":503,"message":"giù","status":"UNAVAILABLE"}})"}, 1);
        TestUi::clic(s->corpo()->findChild<F24DaPagareCard*>()->findChild<QWidget*>(pulsante));
        // The QString fetched above has the same name as the helper and hides it, so the call
        // needs the namespace.
        BvDialog* d = ScadenzeTest::dialogo(s, dialogo);
        QVERIFY(d);
        TestUi::clic(d->findChild<QPushButton*>(conferma));
        QVERIFY(QTest::qWaitFor([&] { return TestUi::snack(s).startsWith(QStringLiteral("Errore: ")); }, 15000));
        const QList<ValueMap> salvati = f24Salvati();
        QCOMPARE(salvati.size(), 1);
        // For both rows the form must still be there and still unpaid, in the store as well as on
        // the card.
        QVERIFY(!F24Pagamento::fromDoc(QString(), salvati.first()).pagato);
        QVERIFY(s->corpo()->findChild<F24DaPagareCard*>());
    }

    void paidImportSaysItsLines()
    {
        const QString file = m_dir.filePath(QStringLiteral("pagato.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("png di prova");
        out.close();
        m_dialoghi->openAnswers = {file};
        // The reply leaves out the total and the date on purpose, so the import has to work out
        // both by itself.
        fx.backend.proxy->script("POST", "parseF24",
                                 risultato(ValueMap{
                                     {"tributi",
                                      ValueList{ValueMap{{"codice", "CXX"}, {"sezione", "INPS"}, {"importo", 150}}}}}));
        ScadenzeScreen* s = schermo();
        TestUi::clic(cartaF24(s)->importa());
        BvDialog* d = dialogo(s, QStringLiteral("chiediSePagato"));
        QVERIFY(d);
        TestUi::clic(d->findChild<QWidget*>(QStringLiteral("sceltaPagato")));
        QVERIFY(finisciProgresso(fx, s));
        // With no total in the reply, the amount announced is the sum of the lines, here the
        // single one of 150.
        QVERIFY(
            TestUi::aspettaSnack(s, QStringLiteral("F24 importato: ") + euro2(150) + QStringLiteral(" (1 tributi)")));
        const F24Pagamento f = F24Pagamento::fromDoc(QString(), f24Salvati().first());
        QVERIFY(f.pagato);
        QCOMPARE(f.totale, 150.0);
        QCOMPARE(f.data, fx.backend.clock->now()); // no date read: the moment of the import
    }

    // The days count from 15 January, so -1 is the 14th, 1 the 16th and 10 the 25th. The last row
    // has -40 days but no known date: it must read as not given, and must not count as late.
    void dueTextOfAFormToPay_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<bool>("dataNota");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("scaduto");
        QTest::newRow("today") << 0 << true << "Scade OGGI" << false;
        QTest::newRow("yesterday") << -1 << true << "Scaduto il 14 gennaio — 1 giorni fa" << true;
        QTest::newRow("tomorrow") << 1 << true << "Scade domani, 16 gennaio" << false;
        QTest::newRow("in ten days") << 10 << true << "Scade il 25 gennaio — fra 10 giorni" << false;
        QTest::newRow("no date") << -40 << false << "Scadenza non indicata — apri l'F24 e inseriscila" << false;
    }
    void dueTextOfAFormToPay()
    {
        QFETCH(int, giorni);
        QFETCH(bool, dataNota);
        const QDate oggi(2026, 1, 15);
        F24Pagamento f;
        f.pagato = false;
        f.dataNota = dataNota;
        // A form without a date gets the value dataIgnota() stands for, and dataNota says that it
        // is not to be read as a real day.
        f.data = dataNota ? QDateTime(oggi.addDays(giorni), QTime(0, 0)) : F24Pagamento::dataIgnota();
        f.totale = 100;
        QTEST(F24DaPagareCard::quando(f, oggi), "testo");
        // The second form is due on 24 February, 40 days ahead. Next to it, one overdue form is
        // enough to make the card late, and without one the card is not late.
        F24Pagamento lontano = f;
        lontano.dataNota = true;
        lontano.data = QDateTime(oggi.addDays(40), QTime(0, 0));
        F24DaPagareCard carta(nullptr, {f, lontano}, oggi);
        QTEST(carta.inRitardo(), "scaduto");
        QCOMPARE(carta.findChild<BvLabel*>(QStringLiteral("titoloDaPagare"))->text(),
                 QStringLiteral("Hai 2 F24 da pagare"));
    }

    void compensationNoteAboveHalfAEuro_data()
    {
        QTest::addColumn<double>("righe");
        QTest::addColumn<bool>("nota");
        QTest::newRow("40 cents") << 1200.40 << false;
        QTest::newRow("one euro") << 1201.0 << true;
        QTest::newRow("lines a euro short of the total") << 1199.0 << true;
    }
    void compensationNoteAboveHalfAEuro()
    {
        QFETCH(double, righe);
        QuadroScadenze q;
        q.oggi = QDateTime(QDate(2026, 7, 1), QTime(10, 0));
        q.anno = 2026;
        Scadenza sc;
        sc.data = QDate(2026, 6, 30);
        sc.titolo = QStringLiteral("Saldo 2025 e 1° acconto");
        sc.importo = 5000;
        q.scadenze = {sc};
        // One entry for each deadline, at the same index. An empty one marks a deadline that is
        // not a VAT period.
        q.periodi = {std::nullopt};
        F24Pagamento f;
        f.data = QDateTime(QDate(2026, 6, 30), QTime(9, 0));
        TributoF24 t;
        t.codice = QStringLiteral("1792");
        t.sezione = QStringLiteral("Erario");
        t.importo = righe;
        f.tributi = {t};
        f.totale = 1200;
        q.pagati = {f};
        // The match between payments and deadlines is stored before riassumi() is called, since
        // that takes no arguments and has just the fields set so far to work from.
        q.copertura = abbinaF24AlleScadenze(q.pagati, q.scadenze);
        q.riassumi();
        ProspettoAnnoCard carta(q);
        auto* nota = carta.findChild<BvLabel*>(QStringLiteral("notaCompensazione"));
        QTEST(nota != nullptr, "nota");
        // Only lines above what left the account are credits offset.
        if (nota)
            QCOMPARE(nota->text().contains(QStringLiteral("crediti già tuoi")), righe > 1200);
        // A line in the Erario section has to be summed under the taxes heading of the summary.
        QVERIFY(carta.etichette().contains(QStringLiteral("Imposte")));
        QVERIFY(carta.etichette().contains(QStringLiteral("Totale versato o compensato nel 2026")));
    }
};

QTEST_MAIN(TestScadenzeScreen)
#include "test_scadenze_screen.moc"
