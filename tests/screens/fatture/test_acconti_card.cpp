// The partial-payments card of an invoice: what it shows for each state, the
// dialog's reading of amounts, adding and deleting with real clicks, a save
// that fails, and a screenshot.
#include "screens/profilo/profilo_test_support.h"

#include "core/euro_format.h"
#include "screens/fatture/acconti_card.h"
#include "screens/fatture/dialogo_acconto.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"

#include <QCalendarWidget>

using namespace ProfiloTest;

namespace {

// Puts a path under the signed-in user's folder. Without a uid that segment is empty, so call it
// only after signUp() has run in init().
QString upCard(const QString& rest)
{
    return QStringLiteral("users/") + RestBackend::instance().auth().uid().value_or(QString()) + u'/' + rest;
}

// Reads the document back from the backend, so tests compare what was stored and not just what the
// card shows. Callers dereference the result directly and therefore rely on carta having written
// the document first.
std::optional<ValueMap> leggiCard(const QString& path)
{
    return TestWait::waitFor(RestBackend::instance().db().getDoc(path));
}

QDateTime giornoCard(int mese, int giorno)
{
    return QDateTime(QDate(2026, mese, giorno), QTime(9, 0));
}

// Gives the amounts successive days from 1 January and no note: {30, 69.996} becomes 30 on the 1st
// and 69.996 on the 2nd. More than 31 amounts would run past the end of the month.
QList<Acconto> accontiCard(const QList<double>& importi)
{
    QList<Acconto> out;
    int g = 1;
    for (double x : importi)
        out << Acconto{giornoCard(1, g++), x, std::nullopt};
    return out;
}

// The overlay of type T open over `w`, topmost.
template <typename T> T* apertoSu(QWidget* w)
{
    // Walks the list from its end to reach the topmost overlay first. Finished overlays are
    // skipped even if still listed, so a null result means no open overlay of that type is left,
    // which tests use to wait for a dialog to close.
    const QList<BvOverlay*> aperti = BvOverlay::openOver(w);
    for (auto it = aperti.rbegin(); it != aperti.rend(); ++it) {
        if (auto* t = qobject_cast<T*>(*it); t && !t->isFinished())
            return t;
    }
    return nullptr;
}

// Finds a dialog button by its exact text, and returns null if no action carries it.
QPushButton* azione(BvDialog* d, const QString& testo)
{
    for (QPushButton* b : d->actions()) {
        if (b->text() == testo)
            return b;
    }
    return nullptr;
}

} // namespace

// Each test stores an invoice, shows a card over it and works the card with real clicks and keys.
// Results are then checked in up to three places: the card, the callback's record in m_cambi and
// the stored document.
class TestAccontiCard : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // One entry for each list the card reports through its callback. Tests wait on its size to
    // know that a change went through, so init() has to empty it.
    QList<QList<Acconto>> m_cambi;
    // Owns the window that holds the current card. A new call to carta or the end of a test
    // destroys it, and card pointers from before are then dangling.
    std::unique_ptr<QWidget> m_finestra;

    // A card over a stored issued invoice of `totale` holding `acconti`.
    AccontiCard* carta(double totale, const QList<Acconto>& acconti, bool emessa = true, bool pagata = false)
    {
        // The same payments go into the stored document and into the card's constructor, so both
        // start out equal.
        ValueList salvati;
        for (const Acconto& a : acconti)
            salvati << a.toMap();
        // The write is awaited before the card exists, so a later save or read finds the invoice
        // in place.
        TestWait::waitFor(RestBackend::instance().db().setDoc(
            upCard(QStringLiteral("fatture_emesse/f1")),
            ValueMap{{"numero", "1"}, {"totale", totale}, {"pagata", pagata}, {"acconti", salvati}}, true));
        auto* c = new AccontiCard(QStringLiteral("f1"), false, totale, acconti, emessa, pagata,
                                  [this](const QList<Acconto>& l) { m_cambi << l; });
        c->setFixedWidth(460);
        m_finestra.reset(finestra(c, QSize(520, 640)));
        c->setGeometry(20, 20, 460, c->sizeHint().height() + 120);
        return c;
    }

    // Opens the payment dialog by clicking the add button, so it needs a card whose button is
    // enabled.
    DialogoAcconto* apriDialogo(AccontiCard* c)
    {
        clic(c->pulsanteAggiungi());
        DialogoAcconto* d = nullptr;
        // QTRY_VERIFY leaves its function with a bare return, which would not compile in one that
        // returns a pointer. Inside the lambda it leaves only the lambda; on a timeout the failure
        // is recorded and d is returned as null.
        [&] { QTRY_VERIFY((d = apertoSu<DialogoAcconto>(c)) != nullptr); }();
        return d;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installaTema();
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        // The order matters: the reset comes first, then a fresh user signs up, whose uid upCard
        // needs.
        f.reset();
        f.signUp();
        m_cambi.clear();
    }
    // Runs after each test function and data row, also when a check failed halfway, so no window
    // or open dialog carries over to the next.
    void cleanup() { m_finestra.reset(); }
    void cleanupTestCase() { f.stop(); }

    void shownState_data()
    {
        QTest::addColumn<double>("totale");
        QTest::addColumn<bool>("pagata");
        QTest::addColumn<bool>("emessa");
        QTest::addColumn<QList<double>>("importi");
        QTest::addColumn<QString>("versato");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<bool>("aggiungi");
        QTest::addColumn<double>("quota");
        // 30 + 69.996 = 99.996 leaves 0.004, less than half a cent, so the invoice counts as
        // settled and adding is off. The bar still shows the true share, 0.99996, and is not
        // rounded up to 1.
        QTest::newRow("residual within half a cent") << 100.0 << false << true << QList<double>{30, 69.996}
                                                     << "Incassato: " + euro2(99.996) << "Saldata" << false << 0.99996;
        QTest::newRow("partly collected") << 100.0 << false << true << QList<double>{30} << "Incassato: " + euro2(30)
                                          << "Residuo " + euro2(70) << true << 0.3;
        // With a total of 0 the share must be 0 and not the result of a division by zero. No
        // residual is left, yet the invoice is not shown as settled and adding stays possible.
        QTest::newRow("zero total") << 0.0 << false << true << QList<double>{} << "Incassato: " + euro2(0)
                                    << "Residuo " + euro2(0) << true << 0.0;
        // No payment is listed, but the paid mark alone makes the card show the whole total as
        // collected and fill the bar.
        QTest::newRow("marked paid by hand")
            << 100.0 << true << true << QList<double>{} << "Incassato: " + euro2(100) << "Saldata" << false << 1.0;
        // 80 + 50 = 130 against 100: the text shows the full 130 while the bar stops at 1. With
        // emessa false the label reads "Pagato" instead of "Incassato".
        QTest::newRow("overpaid payable")
            << 100.0 << false << false << QList<double>{80, 50} << "Pagato: " + euro2(130) << "Saldata" << false << 1.0;
    }
    void shownState()
    {
        QFETCH(double, totale);
        QFETCH(bool, pagata);
        QFETCH(bool, emessa);
        QFETCH(QList<double>, importi);
        AccontiCard* c = carta(totale, accontiCard(importi), emessa, pagata);
        QTEST(c->testoVersato()->text(), "versato");
        QTEST(c->testoStato()->text(), "stato");
        QTEST(c->pulsanteAggiungi()->isEnabled(), "aggiungi");
        QFETCH(double, quota);
        // An absolute tolerance also works for an expected 0. At 1e-6 it is still fine enough to
        // tell 0.99996 from 1.
        QVERIFY(qAbs(c->barra()->value() - quota) < 1e-6);
        QVERIFY(c->barra()->isVisible());
        QCOMPARE(c->pulsantiElimina().size(), importi.size());
    }

    void paidMarkFromTheDetailShowsAtOnce()
    {
        AccontiCard* c = carta(100, accontiCard({30}));
        // The card is updated in place, without being rebuilt. Only 30 of 100 has been collected,
        // so "Saldata" and the full bar can come only from the paid mark.
        c->setParametri(100, true, true);
        QCOMPARE(c->testoStato()->text(), QStringLiteral("Saldata"));
        QVERIFY(!c->pulsanteAggiungi()->isEnabled());
        QCOMPARE(c->barra()->value(), 1.0);
    }

    void dialogReadsAmounts_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("importo"); // 0: refused
        QTest::addColumn<QString>("errore");
        const QString invalido = QStringLiteral("Inserisci un importo valido.");
        // A point followed by three digits separates thousands, so "1.000" is 1000, while "1.5" is
        // one and a half.
        QTest::newRow("thousands") << "1.000" << 1000.0 << QString();
        QTest::newRow("comma decimal") << "1,5" << 1.5 << QString();
        QTest::newRow("point decimal") << "1.5" << 1.5 << QString();
        QTest::newRow("Italian form") << "1.234,56" << 1234.56 << QString();
        // Read as 2501, which is above the residual of 2500. Read as 2.501 it would have been
        // accepted, so the refusal shows which reading was used.
        QTest::newRow("three digits after the comma are thousands")
            << "2,501" << 0.0 << "L'importo supera il residuo di 2500.00 €.";
        // The whole text has to be a number: "12a" is refused and not cut down to 12.
        QTest::newRow("letters after digits") << "12a" << 0.0 << invalido;
        QTest::newRow("zero") << "0" << 0.0 << invalido;
        QTest::newRow("negative") << "-5" << 0.0 << invalido;
        QTest::newRow("words") << "dieci" << 0.0 << invalido;
        QTest::newRow("above the residual") << "2.500,01" << 0.0 << "L'importo supera il residuo di 2500.00 €.";
    }
    void dialogReadsAmounts()
    {
        QFETCH(QString, testo);
        QFETCH(double, importo);
        QFETCH(QString, errore);
        // 3000 less the 500 already paid leaves the residual of 2500 that the refusal messages
        // quote.
        AccontiCard* c = carta(3000, accontiCard({500}));
        DialogoAcconto* d = apriDialogo(c);
        QCOMPARE(d->findChild<BvLabel*>(QStringLiteral("residuoAttuale"))->text(),
                 QStringLiteral("Residuo attuale: ") + euro2(2500));
        QCOMPARE(QApplication::focusWidget(), d->campoImporto()->edit());
        scrivi(d->campoImporto()->edit(), testo);
        // A note made only of spaces must count as no note. The accepted rows check this at the
        // end, on the card and in the stored payment.
        scrivi(d->campoNota()->edit(), QStringLiteral("   "));
        clic(d->pulsanteRegistra());
        // On a refusal the dialog stays open with the typed text untouched, so the user can
        // correct it. Cancelling afterwards must leave the list at one payment and report no
        // change.
        if (importo == 0) {
            QCOMPARE(d->errore().value_or(QString()), errore);
            QVERIFY(d->findChild<BvLabel*>(QStringLiteral("erroreAcconto"))->isVisible());
            QVERIFY(!d->isFinished());
            QCOMPARE(d->campoImporto()->text(), testo);
            clic(d->pulsanteAnnulla());
            QTRY_VERIFY(!apertoSu<DialogoAcconto>(c));
            QCOMPARE(c->acconti().size(), 1);
            QVERIFY(m_cambi.isEmpty());
            return;
        }
        QTRY_COMPARE(m_cambi.size(), 1);
        QCOMPARE(c->acconti().size(), 2);
        QCOMPARE(c->acconti().last().importo, importo);
        // The date was not touched in the dialog, so the payment takes the current time of the
        // fixture's clock.
        QCOMPARE(c->acconti().last().data, f.clock->now());
        QCOMPARE(c->notaMostrata(1), QString());
        const ValueList salvati = leggiCard(upCard(QStringLiteral("fatture_emesse/f1")))->value(u"acconti").toList();
        QCOMPARE(salvati.size(), 2);
        QCOMPARE(salvati.last().toMap().value(u"importo").toDouble(), importo);
        // The key itself must be missing from the stored map; an empty string under "nota" would
        // fail here.
        QVERIFY(!salvati.last().toMap().contains(u"nota"));
    }

    // Enter registers from any field of "Acconto incassato", the note too.
    void enterRegisters()
    {
        AccontiCard* c = carta(3000, accontiCard({500}));
        DialogoAcconto* d = apriDialogo(c);
        QCOMPARE(d->title(), QStringLiteral("Acconto incassato"));
        scrivi(d->campoImporto()->edit(), QStringLiteral("100"));
        scrivi(d->campoNota()->edit(), QStringLiteral("bonifico"));
        // The key goes to the note field, not the amount field, so Enter has to work outside the
        // field that has focus on opening.
        QTest::keyClick(d->campoNota()->edit(), Qt::Key_Return);
        QTRY_COMPARE(m_cambi.size(), 1);
        QCOMPARE(c->acconti().size(), 2);
        QCOMPARE(c->acconti().last().importo, 100.0);
        QTRY_VERIFY(!apertoSu<DialogoAcconto>(c));
    }

    void addWithDateAndNoteThenDelete()
    {
        AccontiCard* c = carta(100, accontiCard({30}));
        DialogoAcconto* d = apriDialogo(c);
        // 30 already paid plus 70 makes exactly 100, so this payment settles the invoice.
        scrivi(d->campoImporto()->edit(), QStringLiteral("70"));
        // The spaces around the note are expected to be trimmed: "saldo" is what the card shows
        // and the document holds.
        scrivi(d->campoNota()->edit(), QStringLiteral("  saldo  "));
        clic(d->pulsanteData());
        BvDialog* calendario = nullptr;
        // The date picker opens over the payment dialog, so it is searched for over d and not over
        // the card. The null check comes first because the name is read through the pointer.
        QTRY_VERIFY((calendario = apertoSu<BvDialog>(d)) && calendario->objectName() == u"sceltaData");
        auto* cal = calendario->findChild<QCalendarWidget*>();
        QCOMPARE(cal->minimumDate(), QDate(2015, 1, 1));
        QCOMPARE(cal->maximumDate(), f.clock->now().addDays(365).date());
        cal->setSelectedDate(QDate(2026, 1, 10));
        clic(azione(calendario, QStringLiteral("OK")));
        QTRY_COMPARE(d->pulsanteData()->text(), QStringLiteral("10/01/2026"));
        clic(d->pulsanteRegistra());
        QTRY_COMPARE(m_cambi.size(), 1);
        QCOMPARE(c->acconti().size(), 2);
        // A picked day is stored as its first moment, unlike an untouched date, which keeps the
        // time of the clock.
        QCOMPARE(c->acconti().last().data, QDate(2026, 1, 10).startOfDay());
        QCOMPARE(c->notaMostrata(1), QStringLiteral("saldo"));
        QCOMPARE(c->testoStato()->text(), QStringLiteral("Saldata"));
        QVERIFY(!c->pulsanteAggiungi()->isEnabled());
        ValueMap stored = *leggiCard(upCard(QStringLiteral("fatture_emesse/f1")));
        // The save also updates the invoice's paid flag, which carta had stored as false.
        QCOMPARE(stored.value(u"pagata").toBool(), true);
        QCOMPARE(stored.value(u"acconti").toList().last().toMap().value(u"nota").toString(), QStringLiteral("saldo"));

        // "Annulla" keeps the line; "Elimina" deletes it and the invoice is open again.
        clic(c->pulsantiElimina().first());
        BvDialog* conferma = nullptr;
        QTRY_VERIFY((conferma = apertoSu<BvDialog>(c)) && conferma->objectName() == u"confermaEliminaAcconto");
        QCOMPARE(conferma->title(), QStringLiteral("Eliminare l'acconto?"));
        clic(azione(conferma, QStringLiteral("Annulla")));
        QTRY_VERIFY(!apertoSu<BvDialog>(c));
        QCOMPARE(c->acconti().size(), 2);
        clic(c->pulsantiElimina().first());
        QTRY_VERIFY((conferma = apertoSu<BvDialog>(c)) != nullptr);
        clic(azione(conferma, QStringLiteral("Elimina")));
        QTRY_COMPARE(m_cambi.size(), 2);
        QCOMPARE(c->acconti().size(), 1);
        QCOMPARE(c->acconti().first().importo, 70.0);
        QCOMPARE(c->testoStato()->text(), QStringLiteral("Residuo ") + euro2(30));
        stored = *leggiCard(upCard(QStringLiteral("fatture_emesse/f1")));
        // With 70 of 100 left the invoice is no longer settled, so deleting has to take the stored
        // paid flag back to false.
        QCOMPARE(stored.value(u"pagata").toBool(), false);
        QCOMPARE(stored.value(u"acconti").toList().size(), 1);
    }

    void residualRefusalOnTheCard()
    {
        AccontiCard* c = carta(100, accontiCard({30}));
        DialogoAcconto* d = apriDialogo(c);
        // One cent above the residual of 70 is refused. The same dialog then accepts exactly 70,
        // so the limit itself is allowed and a refusal does not block a second try.
        scrivi(d->campoImporto()->edit(), QStringLiteral("70,01"));
        QTest::keyClick(d->campoImporto()->edit(), Qt::Key_Return);
        QCOMPARE(d->errore().value_or(QString()), QStringLiteral("L'importo supera il residuo di 70.00 €."));
        scrivi(d->campoImporto()->edit(), QStringLiteral("70"));
        QTest::keyClick(d->campoImporto()->edit(), Qt::Key_Return);
        QTRY_COMPARE(m_cambi.size(), 1);
        QCOMPARE(c->testoStato()->text(), QStringLiteral("Saldata"));
    }

    void failedSaveKeepsTheList()
    {
        AccontiCard* c = carta(100, accontiCard({30}));
        // Read before the failure is set up, as the reference for the comparison at the end of the
        // test.
        const ValueMap prima = *leggiCard(upCard(QStringLiteral("fatture_emesse/f1")));
        // The proxy answers the card's PATCH with a 503, so the save fails although the amount is
        // valid: 10 is well below the residual of 70.
        f.proxy->script("PATCH", "fatture_emesse/f1",
                        RecordingProxy::Reply{503, "{\"error\":{\"status\":\"UNAVAILABLE\",\"message\":\"giù\"}}"});
        DialogoAcconto* d = apriDialogo(c);
        scrivi(d->campoImporto()->edit(), QStringLiteral("10"));
        clic(d->pulsanteRegistra());
        QTRY_VERIFY(snack(c).startsWith(QStringLiteral("Non salvato: ")));
        // After the failure the card must be usable again and show the old state: one payment, 70
        // still open, and no change passed to the callback.
        QVERIFY(!c->occupato());
        QCOMPARE(c->acconti().size(), 1);
        QCOMPARE(c->pulsantiElimina().size(), 1);
        QCOMPARE(c->testoStato()->text(), QStringLiteral("Residuo ") + euro2(70));
        QVERIFY(m_cambi.isEmpty());
        QVERIFY(c->pulsanteAggiungi()->isVisible());
        f.proxy->clearScripts();
        // Compares the whole document, so a partly written save would show up too, for example a
        // changed paid flag beside an unchanged list.
        QCOMPARE(*leggiCard(upCard(QStringLiteral("fatture_emesse/f1"))), prima);
    }

    void screenshotWithThreePayments()
    {
        // 400 + 350 + 250 = 1000 of 1220, so the screenshot shows a partly paid invoice. The
        // middle payment has no note, which puts lines with and without one side by side.
        QList<Acconto> tre{Acconto{giornoCard(1, 10), 400, QStringLiteral("Bonifico")},
                           Acconto{giornoCard(2, 10), 350, std::nullopt},
                           Acconto{giornoCard(3, 10), 250, QStringLiteral("Contanti")}};
        AccontiCard* c = carta(1220, tre);
        QCOMPARE(c->pulsantiElimina().size(), 3);
        // The index counts from 0, so 2 is the third payment.
        QCOMPARE(c->notaMostrata(2), QStringLiteral("Contanti"));
        screenshot(c, QStringLiteral("acconti_card_tre_acconti"));
        QVERIFY(QFile::exists(cartellaScreenshot() + QStringLiteral("/acconti_card_tre_acconti.png")));
    }
};

QTEST_MAIN(TestAccontiCard)
#include "test_acconti_card.moc"
