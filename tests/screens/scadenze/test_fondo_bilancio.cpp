// The tax fund card with its add sheet and delete confirmation, the revenue-limit
// card, and the balance-sheet screen's upload (a year read, a year asked for),
// offscreen over the local backend.
#include "scadenze_test_support.h"

#include "core/euro_format.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/secure_store.h"
#include "screens/bilancio/bilancio_screen.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenze/soglia_limite_card.h"
#include "screens/scadenze/versamento_sheet.h"
#include "services/assistente/ai_consent_service.h"
#include "services/scadenze/salvadanaio_service.h"
#include "widgets/bv_barra_progresso.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"

#include <QFile>
#include <QTemporaryDir>

using namespace ScadenzeTest;

// Works the tax fund card, the revenue-limit card and the balance-sheet screen through their
// widgets, then compares what they show with what the services stored. Before a test, init()
// resets the fixture and puts in scripted file dialogs, so an upload takes its file from
// fileBilancio() instead of a native picker. The fund tests save through the sheet that
// apriSheet() opens and read back with risparmi(). The balance-sheet tests script the
// parseBilancio reply, click upload, run the progress dialog to its end and then answer the year
// dialog if the reply had no year.
class TestFondoBilancio : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Borrowed: init() hands the object itself to Platform and puts a new one in for the next
    // test, so the pointer must not be kept from one test to another.
    ScriptedFileDialogs* m_dialoghi = nullptr;
    QTemporaryDir m_dir;

    // Reads the savings of 2026 from the service through a watch of its own, so a check on them
    // does not depend on what the card has drawn.
    QList<Versamento> risparmi()
    {
        auto s = SalvadanaioService::instance().watchAnno(2026);
        return primoValore(*s);
    }

    // Clicks the card's register button, then polls for up to ten seconds until the overlay is a
    // BvSheet holding a VersamentoSheet. It gives null on timeout, so the caller has to check.
    VersamentoSheet* apriSheet(FondoTasseCard* c)
    {
        TestUi::clic(c->registra());
        VersamentoSheet* v = nullptr;
        const bool aperto = QTest::qWaitFor(
            [&] {
                auto* sheet = TestUi::overlay<BvSheet>(c);
                v = sheet ? qobject_cast<VersamentoSheet*>(sheet->content()) : nullptr;
                return v != nullptr;
            },
            10000);
        return aperto ? v : nullptr;
    }

    // Writes a small file that starts like a PDF and queues its path as the answer to the open
    // dialog. The figures a test expects come from the scripted parseBilancio reply, not from this
    // text.
    void fileBilancio()
    {
        const QString file = m_dir.filePath(QStringLiteral("bilancio.pdf"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write("%PDF-1.4 bilancio di prova");
        out.close();
        m_dialoghi->openAnswers = {file};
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
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        m_dialoghi = d.get();
        Platform::install(std::unique_ptr<FileDialogs>(std::move(d)));
        fx.registra(false);
    }
    void cleanupTestCase() { fx.backend.stop(); }

    void sheetReadsAmountsAndRefusesOtherYears()
    {
        IngressiFondoTasse in;
        in.dovuto = 3000;
        auto* c = new FondoTasseCard(in);
        fx.mostra(c);
        // Nothing is set aside yet, so 0 of 3000 is 0% and the whole 3000 is missing.
        QCOMPARE(c->stato()->text(), QStringLiteral("Coperto il 0% · ti mancano ") + euro(3000) + u'.');
        VersamentoSheet* v = apriSheet(c);
        QVERIFY(v);
        QCOMPARE(v->data()->text(), QStringLiteral("15/01/2026"));
        TestUi::scrivi(v->importo()->edit(), QStringLiteral("12a"));
        TestUi::clic(v->aggiungi());
        QVERIFY(TestUi::aspettaSnack(c, QStringLiteral("Inserisci un importo valido")));
        // The last day before 2026, with an amount that is valid, so the year is the one thing
        // left to refuse.
        v->setData(QDateTime(QDate(2025, 12, 31), QTime(9, 0)));
        TestUi::scrivi(v->importo()->edit(), QStringLiteral("1250,50"));
        TestUi::clic(v->aggiungi());
        QVERIFY(TestUi::aspettaSnack(c, QStringLiteral("Il fondo tasse mostra un anno per volta: qui puoi registrare "
                                                       "solo versamenti del 2026.")));
        // Both refusals must have left the store untouched before the good entry is made.
        QVERIFY(risparmi().isEmpty());
        // The sheet is still open with 1250,50 typed in it, so correcting the date is enough for
        // the next click to save.
        v->setData(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
        // The spaces around the note must be gone once it is stored, as the check on "bonifico"
        // below shows.
        TestUi::scrivi(v->nota()->edit(), QStringLiteral("  bonifico  "));
        TestUi::clic(v->aggiungi());
        QTRY_VERIFY(!TestUi::overlay<BvSheet>(c));
        const QList<Versamento> salvati = risparmi();
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati[0].importo, 1250.5);
        QCOMPARE(salvati[0].nota, std::optional<QString>(QStringLiteral("bonifico")));
        QTRY_COMPARE(c->figure().accantonato, 1250.5);
        // 1250.5 of 3000 is 41.68%, shown as 42%, and 3000 - 1250.5 leaves 1749.5.
        QVERIFY(c->testi().contains(QStringLiteral("Coperto il 42% · ti mancano ") + euro(1749.5) + u'.'));
        fx.screenshot(QStringLiteral("fondo_tasse_card"));

        // Removal asks first.
        TestUi::clic(c->findChild<BvIconButton*>(QStringLiteral("eliminaVersamento")));
        BvDialog* d = dialogo(c, QStringLiteral("confermaElimina"));
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare il versamento?"));
        TestUi::clic(azione(d, QStringLiteral("Elimina")));
        QTRY_COMPARE(c->figure().accantonato, 0.0);
        QVERIFY(risparmi().isEmpty());
    }

    // An F24 of 1000 paid, partly out of the 600 set aside: the 1000 due is covered, once.
    void coveredFundReadsGreen()
    {
        Versamento v;
        v.importo = 600;
        v.data = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
        TestWait::waitFor(SalvadanaioService::instance().add(v));
        F24Pagamento f;
        f.data = QDateTime(QDate(2026, 1, 12), QTime(9, 0));
        f.totale = 1000;
        TestWait::waitFor(F24Service::instance().add(f));
        IngressiFondoTasse in;
        in.dovuto = 1000;
        auto* c = new FondoTasseCard(in);
        fx.mostra(c);
        QTRY_VERIFY(c->figure().coperto);
        QCOMPARE(c->stato()->text(), QStringLiteral("Sei coperto: hai messo da parte tutto il dovuto."));
        // The 600 set aside and the 1000 paid come to more than the 1000 due, yet the bar must
        // stop at exactly 1.0.
        QCOMPARE(c->barra()->value(), 1.0);
    }

    // The rows sit around a limit of 85000. Revenue equal to it is still amber with 0 left, 90000
    // is over and red, and 20000 is green with 85000 - 20000 = 65000 left.
    void revenueLimit_data()
    {
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<QColor>("colore");
        QTest::addColumn<QString>("nota");
        QTest::newRow("at the limit") << 85000.0 << QColor(BvColors::amber)
                                      << QStringLiteral("Ti restano ") + euro(0) + QStringLiteral(" prima del limite.");
        QTest::newRow("over") << 90000.0 << QColor(BvColors::red)
                              << QStringLiteral("Hai superato il limite di ") + euro(85000) +
                                     QStringLiteral(": oltre questa soglia esci dal forfettario e il conto cambia.");
        QTest::newRow("well below") << 20000.0 << QColor(BvColors::green)
                                    << QStringLiteral("Ti restano ") + euro(65000) +
                                           QStringLiteral(" prima del limite.");
    }
    void revenueLimit()
    {
        QFETCH(double, ricavi);
        // The card takes both figures in its constructor, so it is built on the stack and checked
        // without being shown.
        SogliaLimiteCard c(ricavi, 85000);
        QTEST(c.coloreBarra(), "colore");
        QTEST(c.nota()->text(), "nota");
    }

    void balanceSheetUpload_data()
    {
        QTest::addColumn<QString>("annoLetto"); // empty: none read
        QTest::addColumn<QString>("anno");
        // The reply may carry more than the bare year: "FY 2024" has to be saved and shown as
        // 2024.
        QTest::newRow("fiscal year read") << "FY 2024"
                                          << "2024";
        QTest::newRow("year asked") << QString() << "2023";
    }
    void balanceSheetUpload()
    {
        QFETCH(QString, annoLetto);
        QFETCH(QString, anno);
        // The test answers no consent question, so the value under the consent service's key is
        // stored before the upload starts.
        TestWait::waitFor(Platform::secureStore().write(AiConsentService::kChiave, QStringLiteral("1")));
        fileBilancio();
        ValueMap risposta{{"ricavi", 300000}, {"costi", 200000}};
        // Without the "anno" key the reply names no year, which is what makes the screen open the
        // year dialog further down.
        if (!annoLetto.isEmpty())
            risposta.insert(QStringLiteral("anno"), annoLetto);
        fx.backend.proxy->script("POST", "parseBilancio", risultato(risposta));
        auto* s = new BilancioScreen;
        fx.mostra(s);
        QVERIFY(TestUi::testo(s, QStringLiteral("Nessun bilancio caricato")));
        TestUi::clic(s->carica());
        QVERIFY(finisciProgresso(fx, s));
        if (annoLetto.isEmpty()) {
            BvDialog* d = dialogo(s, QStringLiteral("annoBilancio"));
            QVERIFY(d);
            auto* campo = d->findChild<BvCampo*>(QStringLiteral("campoAnnoBilancio"));
            // The field comes filled with the test clock's year, 2026. Typing 2023 over it shows
            // that the user's answer is the one saved.
            QCOMPARE(campo->text(), QStringLiteral("2026"));
            TestUi::scrivi(campo->edit(), anno);
            TestUi::clic(d->findChild<QPushButton*>(QStringLiteral("salvaAnnoBilancio")));
        }
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Bilancio ") + anno + QStringLiteral(" caricato")));
        QTRY_COMPARE(s->bilanci().size(), 1);
        QCOMPARE(s->bilanci()[0].anno, anno);
        QTRY_VERIFY(TestUi::testo(s, QStringLiteral("Bilancio ") + anno));
        // Revenue of 300000 less costs of 200000 leaves 100000, and the 27900 expected on the page
        // is 27.9% of that.
        QVERIFY(TestUi::testo(s, euro(27900)));
        fx.screenshot(QStringLiteral("bilancio_") + anno);

        TestUi::clic(s->findChild<BvIconButton*>(QStringLiteral("eliminaBilancio")));
        BvDialog* d = dialogo(s, QStringLiteral("confermaElimina"));
        QVERIFY(d);
        TestUi::clic(azione(d, QStringLiteral("Elimina")));
        QTRY_VERIFY(s->bilanci().isEmpty());
    }

    void yearDialogCancelledSavesNothing()
    {
        TestWait::waitFor(Platform::secureStore().write(AiConsentService::kChiave, QStringLiteral("1")));
        fileBilancio();
        fx.backend.proxy->script("POST", "parseBilancio", risultato(ValueMap{{"ricavi", 1000}}));
        auto* s = new BilancioScreen;
        fx.mostra(s);
        TestUi::clic(s->carica());
        QVERIFY(finisciProgresso(fx, s));
        BvDialog* d = dialogo(s, QStringLiteral("annoBilancio"));
        QVERIFY(d);
        TestUi::clic(azione(d, QStringLiteral("Annulla")));
        // Waits for the traffic to end first, so that a write set off by mistake would already be
        // in the store when it is read.
        QVERIFY(fx.backend.proxy->waitIdle());
        // The collection is queried directly: an empty list on the screen would not prove that
        // nothing was written.
        QVERIFY(
            TestWait::waitFor(fiscalDb().query(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/bilanci")))
                .isEmpty());
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TestFondoBilancio)
#include "test_fondo_bilancio.moc"
