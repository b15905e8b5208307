// The numbering screen over the local backend: loading, the next number while
// typing, saving the four series in order, refusals, failures and the rail.
#include "registry_support.h"

#include "support/backend_fixture.h"
#include "backend/rest_backend.h"
#include "support/service_test.h"
#include "screens/anagrafica/numerazione_screen.h"
#include "utils/foldable.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/duo_action_rail.h"

#include <QPointer>

using namespace RegistroTest;

namespace {

// Path of a document under the signed-in user's meta collection, with the uid read at each call.
// For the id fatture_2026 it gives users/<uid>/meta/fatture_2026. Tests that seed or read back
// counters sign up first, so that there is a uid to put in the path.
QString meta(const QString& id)
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/meta/") + id;
}

// Reads a counter back from the backend rather than from the screen. A document that was never
// written gives -1, which keeps "nothing saved" apart from a saved 0.
qint64 progressivo(const QString& id)
{
    return leggiDoc(meta(id)).value_or(ValueMap()).value(u"progressivo").toInt(-1);
}

// The order matters twice: scriviCampi pairs its values with these keys by position, and the save
// test expects the writes in this same sequence.
const QStringList kSerie = {QStringLiteral("fatture"), QStringLiteral("note_credito"), QStringLiteral("proforma"),
                            QStringLiteral("preventivi")};

} // namespace

// Drives the numbering screen through its fields and buttons, with the backend reached through a
// recording proxy. A test usually signs up, seeds counters, opens the screen with apri, types and
// clicks, then checks three places: the screen, the requests that the proxy recorded, and the
// documents read back. The fixture is shared by all the tests, so init resets it before each one
// and cleanup drops the window.
class TestNumerazioneScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;
    NumerazioneScreen* m_screen = nullptr;

    // Opens the screen in its own window and waits for the counters to be loaded. Documents must
    // be seeded before this call, because the load reads them. It does not suit a load that is
    // meant to fail, since caricato stays false then.
    void apri(QSize size = QSize(1100, 800))
    {
        m_screen = new NumerazioneScreen;
        m_window = finestra(m_screen, size);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 15000);
        settle();
    }

    // Names of the meta documents written so far, in the order the proxy saw them. Only PATCH
    // requests count, so loading leaves no trace here. The 6 skips the length of "/meta/" and the
    // split drops the query: a target ending in /meta/fatture_2026?x=1 gives fatture_2026.
    QList<QByteArray> scritture() const
    {
        QList<QByteArray> out;
        for (const RecordingProxy::Request& r : f.proxy->requests)
            if (r.method == "PATCH" && r.target.contains("/meta/"))
                out << r.target.mid(r.target.indexOf("/meta/") + 6).split('?').first();
        return out;
    }

    // Takes one value for each key of kSerie, in that order; a shorter list would be read past its
    // end.
    void scriviCampi(const QStringList& valori)
    {
        for (int i = 0; i < kSerie.size(); ++i)
            scrivi(m_screen->campo(kSerie[i]), valori[i]);
    }

private Q_SLOTS:
    // The theme goes in before any widget is built, and a backend that does not start fails here
    // with its own error text.
    void initTestCase()
    {
        TestUi::installTheme();
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    // The window goes first and the plain pointer is cleared after it, so that no test starts with
    // a pointer to a screen that is gone.
    void cleanup()
    {
        m_window.reset();
        m_screen = nullptr;
        settle();
    }
    void cleanupTestCase() { f.stop(); }

    // A counter belongs to one year through its document id. The stored 41 of 2026 shows as 41
    // with 42 next, while the proforma has only a 2025 document and so starts from 0 with 1 next.
    void showsTheCountersOfThisYear()
    {
        f.signUp();
        scriviDoc(meta("fatture_2026"), {{"progressivo", 41}, {"anno", 2026}});
        scriviDoc(meta("proforma_2025"), {{"progressivo", 9}, {"anno", 2025}});
        apri();
        QCOMPARE(m_screen->campo("fatture")->text(), QStringLiteral("41"));
        QCOMPARE(m_screen->prossimo("fatture"), QStringLiteral("Prossimo: n. 42"));
        // Last year's counter does not count for this one.
        QCOMPARE(m_screen->campo("proforma")->text(), QStringLiteral("0"));
        QCOMPARE(m_screen->prossimo("proforma"), QStringLiteral("Prossimo: n. 1"));
        // The texts are gathered once from every label on the screen, so the checks below do not
        // depend on where a label stands.
        const QStringList testi = [this] {
            QStringList t;
            for (const BvLabel* l : m_screen->findChildren<BvLabel*>())
                t << l->text();
            return t;
        }();
        QVERIFY(testi.contains(QStringLiteral("Scrivi il numero dell'ULTIMO documento emesso nel 2026 per ogni "
                                              "serie: il prossimo sarà quello + 1.")));
        QVERIFY(testi.contains(QStringLiteral("SERIE DI NUMERAZIONE")));
        QVERIFY(testi.contains(QStringLiteral("Preventivi / Offerte")));
    }

    // Each row gives the text typed, what the field keeps of it, and the label expected at the
    // end. Refused characters are dropped one by one and the rest still counts, so "4.5" becomes
    // 45 and not 4.
    void theNextNumberFollowsTyping_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("prossimo");
        QTest::newRow("a number") << "12"
                                  << "12"
                                  << "Prossimo: n. 13";
        // Blanks stay in the field but do not count in the number: the text keeps its spaces and
        // the next number is 7 + 1.
        QTest::newRow("blanks around") << "  7  "
                                       << "  7  "
                                       << "Prossimo: n. 8";
        QTest::newRow("letters are not taken") << "abc"
                                               << ""
                                               << "Prossimo: n. 1";
        QTest::newRow("digits among letters") << "1a2"
                                              << "12"
                                              << "Prossimo: n. 13";
        QTest::newRow("a minus is not taken") << "-3"
                                              << "3"
                                              << "Prossimo: n. 4";
        QTest::newRow("a decimal mark is not taken") << "4.5"
                                                     << "45"
                                                     << "Prossimo: n. 46";
        QTest::newRow("empty") << ""
                               << ""
                               << "Prossimo: n. 1";
    }
    // Every key press counts at once, before anything is saved.
    void theNextNumberFollowsTyping()
    {
        QFETCH(QString, testo);
        QFETCH(QString, campo);
        QFETCH(QString, prossimo);
        f.signUp();
        apri();
        QLineEdit* edit = m_screen->campo("note_credito");
        // The loaded field already holds "0", so it is emptied first. An empty field counts as 0
        // for the label, which then reads 1.
        scrivi(edit, QString());
        QCOMPARE(m_screen->prossimo("note_credito"), QStringLiteral("Prossimo: n. 1"));
        // Typing goes key by key to check the label at every step. With "1a2" it reads 2 after the
        // first key, still 2 after the refused letter, and 13 at the end.
        for (const QChar c : testo) {
            QTest::keyClicks(edit, QString(c));
            QCOMPARE(m_screen->prossimo("note_credito"),
                     QStringLiteral("Prossimo: n. ") +
                         QString::number(NumerazioneScreen::numeroDi(edit->text()).value_or(0) + 1));
        }
        // The loop takes its expected value from numeroDi, so these fixed strings are what pins
        // the final text and number independently of that function.
        QCOMPARE(edit->text(), campo);
        QCOMPARE(m_screen->prossimo("note_credito"), prossimo);
    }

    void savesTheFourSeriesInOrder()
    {
        f.signUp();
        apri();
        // Forgets the requests made while loading, so that what follows looks only at the save.
        f.proxy->requests.clear();
        // The value with blanks around it must be stored as a plain 7, and the 0 must be written
        // as a real counter, not skipped.
        scriviCampi({"41", " 7 ", "0", "27"});
        clic(m_screen->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Numerazione aggiornata ✓"), 15000);
        QCOMPARE(BvSnack::current(m_screen)->duration(), std::chrono::milliseconds(4000));
        // The comparison covers both the set of documents and their order, and it would also show
        // a series written twice.
        QCOMPARE(scritture(),
                 (QList<QByteArray>{"fatture_2026", "note_credito_2026", "proforma_2026", "preventivi_2026"}));
        QCOMPARE(progressivo("fatture_2026"), 41);
        QCOMPARE(progressivo("note_credito_2026"), 7);
        // A 0 here proves that the document was written, because a missing one would read as -1.
        QCOMPARE(progressivo("proforma_2026"), 0);
        QCOMPARE(progressivo("preventivi_2026"), 27);
        QVERIFY(m_screen->bottoneSalva()->isEnabled());
        QVERIFY(!m_screen->salvataggio());
    }

    // Saving an empty field as 0 would restart a series silently: it is refused
    // instead, with the message under that field until it is typed in again.
    void refusesWhatIsNotAWholeNumber_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::newRow("letters leave it empty") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("blanks only") << "   ";
    }
    // One bad field stops the whole save. The screen must put the message under that field alone,
    // give it the focus, and leave the button enabled for another try.
    void refusesWhatIsNotAWholeNumber()
    {
        QFETCH(QString, testo);
        f.signUp();
        // The stored 5 is there to be lost: if the refused field were saved as 0, the read at the
        // end would show it.
        scriviDoc(meta("note_credito_2026"), {{"progressivo", 5}, {"anno", 2026}});
        apri();
        f.proxy->requests.clear();
        scrivi(m_screen->campo("note_credito"), testo);
        clic(m_screen->bottoneSalva());
        settle();
        QCOMPARE(m_screen->errore("note_credito"),
                 QStringLiteral("Numero non valido per Note di credito: scrivi un numero intero, 0 o più."));
        QVERIFY(m_screen->errore("fatture").isEmpty());
        QVERIFY(m_screen->campo("note_credito")->hasFocus());
        // No write at all, not even for the invoices, which hold a valid 0 and come first in the
        // order. The check of all the fields therefore has to come before the first write.
        QVERIFY(scritture().isEmpty());
        QCOMPARE(progressivo("note_credito_2026"), 5);
        QVERIFY(m_screen->bottoneSalva()->isEnabled());
        // A single key press is enough to take the message away, without a new save.
        QTest::keyClicks(m_screen->campo("note_credito"), QStringLiteral("6"));
        QVERIFY(m_screen->errore("note_credito").isEmpty());
    }

    // Twenty nines are typed and eighteen stay. The next number is then a 1 followed by eighteen
    // zeros, which still fits in a signed 64-bit integer.
    void aTooLongNumberStopsAtEighteenDigits()
    {
        f.signUp();
        apri();
        scrivi(m_screen->campo("fatture"), QStringLiteral("99999999999999999999"));
        QCOMPARE(m_screen->campo("fatture")->text(), QStringLiteral("999999999999999999"));
        QCOMPARE(m_screen->prossimo("fatture"), QStringLiteral("Prossimo: n. 1000000000000000000"));
    }

    // The four writes are separate, so a refusal in the middle leaves the earlier ones in place.
    // The third is refused here: 10 and 2 are stored, the proforma keeps its old 3, and the quotes
    // are never reached.
    void aFailedWriteKeepsTheSeriesBeforeIt()
    {
        f.signUp();
        scriviDoc(meta("proforma_2026"), {{"progressivo", 3}, {"anno", 2026}});
        apri();
        scriviCampi({"10", "2", "8", "5"});
        f.proxy->script(
            "PATCH", "meta/proforma_2026",
            RecordingProxy::Reply{503, "{\"error\":{\"code\":503,\"status\":\"UNAVAILABLE\",\"message\":\"giù\"}}"});
        clic(m_screen->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen),
                                  QStringLiteral("Numerazione non salvata: il server ha rifiutato l'operazione. "
                                                 "Riprova tra poco."),
                                  15000);
        QCOMPARE(progressivo("fatture_2026"), 10);
        QCOMPARE(progressivo("note_credito_2026"), 2);
        QCOMPARE(progressivo("proforma_2026"), 3);
        // -1 means that no document exists: the save stopped at the refused series instead of
        // going on to the next.
        QCOMPARE(progressivo("preventivi_2026"), -1);
        // The same values can be saved again.
        QVERIFY(m_screen->bottoneSalva()->isEnabled());
        // With the script removed the same click saves all four again. Rewriting the first two is
        // harmless, since each write stores the typed number and adds nothing to it.
        f.proxy->clearScripts();
        clic(m_screen->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Numerazione aggiornata ✓"), 15000);
        QCOMPARE(progressivo("proforma_2026"), 8);
        QCOMPARE(progressivo("preventivi_2026"), 5);
    }

    void whileSavingTheButtonWaits()
    {
        f.signUp();
        apri();
        f.proxy->requests.clear();
        // The scripted reply to the first write holds the save open long enough for the checks
        // below to see it in progress.
        f.proxy->script("PATCH", "meta/fatture_2026", RecordingProxy::Reply{503, "{}", false, 1500}, 1);
        clic(m_screen->bottoneSalva());
        QTRY_VERIFY(m_screen->salvataggio());
        QVERIFY(!m_screen->bottoneSalva()->isEnabled());
        QCOMPARE(m_screen->bottoneSalva()->text(), QString());
        // A second click during the save must do nothing. The count at the end proves it: a single
        // write of the invoices counter went out.
        clic(m_screen->bottoneSalva());
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->salvataggio(), 15000);
        QCOMPARE(m_screen->bottoneSalva()->text(), QStringLiteral("Salva numerazione"));
        QCOMPARE(scritture().count("fatture_2026"), 1);
    }

    // One unreadable counter fails the whole load. The save button must stay hidden then, because
    // saving fields that were never loaded could overwrite good counters.
    void aFailedReadOffersARetry()
    {
        f.signUp();
        f.proxy->script("GET", "meta/note_credito", RecordingProxy::Reply{500, "{}"});
        // The screen is built by hand because apri waits for a load that cannot succeed here.
        m_screen = new NumerazioneScreen;
        m_window = finestra(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->bottoneRiprova()->isVisible(), 15000);
        QVERIFY(!m_screen->caricato());
        QVERIFY(!m_screen->bottoneSalva()->isVisible());
        // The script has to go before the retry is clicked, or the second read would meet the same
        // error.
        f.proxy->clearScripts();
        clic(m_screen->bottoneRiprova());
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 15000);
        QVERIFY(m_screen->bottoneSalva()->isVisible());
    }

    // No sign-up here, so there is no user to read or write for. The fields show 0, and a save
    // reports success without sending a single request.
    void signedOutShowsZeroAndWritesNothing()
    {
        apri();
        for (const QString& s : kSerie)
            QCOMPARE(m_screen->campo(s)->text(), QStringLiteral("0"));
        f.proxy->requests.clear();
        scrivi(m_screen->campo("fatture"), "12");
        clic(m_screen->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Numerazione aggiornata ✓"), 15000);
        QVERIFY(f.proxy->requests.isEmpty());
    }

    void thePushedScreenGoesBackAfterSaving()
    {
        f.signUp();
        // An empty window acts as the page underneath, so that the pushed screen has something to
        // go back to.
        m_window = finestra(nullptr);
        m_screen = new NumerazioneScreen;
        BvNavigator::push(m_window.get(), m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 15000);
        // QPointer becomes null when the screen is destroyed, which is how the test sees that it
        // has left and was deleted, not just hidden.
        QPointer<NumerazioneScreen> screen(m_screen);
        clic(m_screen->bottoneSalva());
        QTRY_VERIFY_WITH_TIMEOUT(!screen, 15000);
        // The screen no longer exists, so the plain pointer is cleared and the message is looked
        // for on the window that outlives it.
        m_screen = nullptr;
        QCOMPARE(snack(m_window.get()), QStringLiteral("Numerazione aggiornata ✓"));
    }

    void theClosedDualScreenUsesTheRail()
    {
        f.signUp();
        m_screen = new NumerazioneScreen;
        m_window = finestra(m_screen, QSize(500, 900));
        setWindowInsets(m_window.get(), QMarginsF(0, 0, 9, 0));
        // The width differs from the 500 of the start because Qt sends no resize event for an
        // unchanged size; this one arrives with the insets already set.
        m_window->resize(501, 900);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 15000);
        settle();
        // The save action must be in one place only: with the rail in use, the button in the page
        // is hidden and the rail carries the same action under the same name.
        QVERIFY(!m_screen->bottoneSalva()->isVisible());
        DuoActionRail* rail = m_screen->findChild<DuoActionRail*>();
        QVERIFY(rail);
        QCOMPARE(rail->buttons().size(), 1);
        QVERIFY(rail->buttons().first()->isPrimary());
        QCOMPARE(rail->buttons().first()->toolTip(), QStringLiteral("Salva numerazione"));
        scrivi(m_screen->campo("preventivi"), "4");
        clic(rail->buttons().first());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Numerazione aggiornata ✓"), 15000);
        QCOMPARE(progressivo("preventivi_2026"), 4);
    }

    void screenshotWithRealisticNumbers()
    {
        f.signUp();
        scriviDoc(meta("fatture_2026"), {{"progressivo", 41}, {"anno", 2026}});
        scriviDoc(meta("note_credito_2026"), {{"progressivo", 3}, {"anno", 2026}});
        scriviDoc(meta("proforma_2026"), {{"progressivo", 12}, {"anno", 2026}});
        scriviDoc(meta("preventivi_2026"), {{"progressivo", 27}, {"anno", 2026}});
        apri(QSize(1100, 820));
        // Stored 12 and typed 14 differ, so the picture shows a value not yet saved. The focus is
        // then cleared to keep the cursor out of it.
        scrivi(m_screen->campo("proforma"), "14");
        m_screen->campo("proforma")->clearFocus();
        QVERIFY(screenshot(m_screen, QStringLiteral("numerazione")));
    }
};

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(TestNumerazioneScreen)
#include "test_numerazione_screen.moc"
