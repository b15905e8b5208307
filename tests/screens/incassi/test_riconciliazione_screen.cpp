// The reconciliation page over the local backend: a statement file read, the
// proposals, a manual match, and the paid marks written on the movements' dates.
#include "screens/scadenze/scadenze_test_support.h"
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "core/euro_format.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/incassi/riconciliazione_screen.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace TestUi;

namespace {

// Both sides of the test use this path: voce() seeds invoices under it and the closing checks read
// the same documents back. It is rebuilt on each call because it depends on the user signed in at
// that moment.
QString registroPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture");
}

// Seeds one register entry straight into the backend, so the screen finds it as stored data.
// `emessa` tells an issued invoice, paid by a credit, from a received one, paid by a debit. Call
// it before the import, since the matches are made against what is stored.
void voce(const QString& id, bool emessa, const QString& nome, const QString& numero, double totale, const QDate& data,
          double acconto = 0)
{
    ValueMap m;
    // The key is left out when there is no deposit, so an unpaid entry has no `acconti` at all. A
    // deposit carries the invoice's own date.
    if (acconto > 0)
        m.append(QStringLiteral("acconti"), ValueList{ValueMap{{"importo", acconto}, {"data", data.startOfDay()}}});
    m.append(QStringLiteral("data"), data.startOfDay());
    m.append(QStringLiteral("imponibile"), totale);
    // With VAT at zero the taxable amount equals the total, so the amount to match is simply
    // `totale`.
    m.append(QStringLiteral("iva"), 0.0);
    m.append(QStringLiteral("importo"), totale);
    m.append(QStringLiteral("numero"), numero);
    m.append(QStringLiteral("emessa"), emessa);
    m.append(QStringLiteral("controparteNome"), nome);
    // Due 30 days after the invoice date: an invoice of 1 December falls due on 31 December.
    m.append(QStringLiteral("scadenza"), data.addDays(30).startOfDay());
    scriviDoc(registroPath() + u'/' + id, m, false);
}

} // namespace

// Drives the page as a user would. Each test builds a new screen in its own window, queues in
// m_dialogs the path the file dialog will answer, clicks the import button and waits for the
// result. Queue the answer before the click, because the click is what asks for it.
class TestRiconciliazioneScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Shared by the tests of the run; the directory and the statement in it are removed when this
    // object is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_window;
    // A plain pointer, set anew by each test; m_window is what cleanup() destroys, so do not use
    // it after that.
    RiconciliazioneScreen* m_screen = nullptr;
    // Not owned: init() hands the object to Platform and keeps this pointer just to queue answers.
    ScriptedFileDialogs* m_dialogs = nullptr;

    // Writes the statement under one fixed name and returns its path. A second call replaces the
    // first content, so a test can import only the latest one. The local QFile closes on return,
    // which flushes the bytes before the caller can use the path.
    QString estratto(const QByteArray& qif)
    {
        const QString path = m_dir.filePath(QStringLiteral("estratto.qif"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(qif);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    // Resets the backend and signs up before each test, then installs new scripted dialogs, so an
    // answer left unused by one test cannot reach the next.
    void init()
    {
        fx.reset();
        fx.registra(true);
        m_dialogs = new ScriptedFileDialogs;
        // Ownership passes to Platform here. m_dialogs is good until the next install replaces the
        // object.
        Platform::install(std::unique_ptr<FileDialogs>(m_dialogs));
    }

    void cleanup() { m_window.reset(); }

    // Before any import, the explanation shows all its lines at the smallest and the default window.
    void introIntera_data()
    {
        QTest::addColumn<QSize>("finestra");
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void introIntera()
    {
        QFETCH(QSize, finestra);
        m_screen = new RiconciliazioneScreen;
        m_window = TestUi::finestra(m_screen, finestra);
        // Heights mean something only after the layouts have run, so this must come before the
        // label is measured.
        settleLayouts();
        BvLabel* testo = nullptr;
        // The label is recognised by its opening words. If that wording changes, `testo` stays
        // null and the check below fails.
        for (BvLabel* l : m_screen->findChildren<BvLabel*>())
            if (l->text().startsWith(u"Scarica dalla banca l'estratto conto in QIF"))
                testo = l;
        QVERIFY(testo && testo->isVisible());
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // smaller real height would cut off lines.
        QVERIFY2(testo->height() >= testo->heightForWidth(testo->width()),
                 qPrintable(QStringLiteral("%1 < %2").arg(testo->height()).arg(testo->heightForWidth(testo->width()))));
        // The data tag goes into the name so that the picture of one size does not overwrite the
        // other.
        QVERIFY(screenshot(m_screen,
                           QStringLiteral("riconciliazione_vuota_") + QString::fromLatin1(QTest::currentDataTag())));
    }

    // Three invoices meet three movements: two pair up by themselves, the third is paired by hand,
    // and confirming marks them paid. The steps build on each other, so the counts in later checks
    // depend on the earlier ones.
    void importaAbbinaConferma()
    {
        // Last year keeps every date in the past whatever day the test runs, and makes the
        // movement's date differ from today's.
        const int anno = QDate::currentDate().year() - 1;
        // Two cents above the 1220.00 credit: matched with a tolerance of 0.02, dropped with 0.
        voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 1220.02,
             QDate(anno, 12, 1));
        // 542 less the 249.32 deposit leaves 292.68. Neither figure is near the 50.00 credit, so
        // this invoice stays free for the manual match.
        voce(QStringLiteral("em_2"), true, QStringLiteral("Panificio Rossi"), QStringLiteral("13"), 542,
             QDate(anno, 11, 1), 249.32);
        // A received invoice, so its 610 pairs with the debit of -610.00.
        voce(QStringLiteral("ric_1"), false, QStringLiteral("Tipografia Verdi"), QStringLiteral("A-77"), 610,
             QDate(anno, 12, 3));
        // QIF dates are written here as month/day/two-digit year, so 2025 gives 25. T is the
        // amount, P the payee, and ^ ends each record.
        m_dialogs->openAnswers << estratto("!Type:Bank\nD12/28/" + QByteArray::number(anno % 100) +
                                           "\nT1220.00\nPBonifico Ortofrutta Bianchi fatt 12\n^\n"
                                           "D12/20/" +
                                           QByteArray::number(anno % 100) +
                                           "\nT-610.00\nPTipografia Verdi\n^\n"
                                           "D12/22/" +
                                           QByteArray::number(anno % 100) + "\nT50.00\nPGiroconto\n^\n");
        m_screen = new RiconciliazioneScreen;
        m_window = finestra(m_screen, QSize(1280, 800));
        settle();
        clic(m_screen->bottoneImporta());
        // The statement is read under the progress dialog.
        QVERIFY(ScadenzeTest::finisciProgresso(fx, m_screen));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->importato(), 20000);
        // The matches are read only once the page is idle again.
        QTRY_VERIFY(!m_screen->occupato());
        QCOMPARE(m_screen->righe().size(), 3);
        QCOMPARE(m_screen->riepilogo(), QStringLiteral("2 abbinati · 3 movimenti"));
        QCOMPARE(m_screen->bottoneConferma()->text(), QStringLiteral("Conferma 2 abbinamenti"));
        // Rows keep the order of the file: the movements are dated 28, 20 and 22 December, which
        // is no sorted order, and row 2 is the 50.00 credit used later.
        QCOMPARE(m_screen->righe().at(0).fattura->id(), QStringLiteral("em_1"));
        QCOMPARE(m_screen->righe().at(1).fattura->id(), QStringLiteral("ric_1"));

        // The wheel passing over the rules changes neither them nor the matches; each entry shows whole.
        for (BvScelta* regola : {m_screen->sceltaTolleranza(), m_screen->sceltaFinestra()}) {
            QComboBox* combo = regola->combo();
            const QVariant prima = regola->value();
            const QPoint at = combo->rect().center();
            for (const int verso : {-120, 120}) {
                // Qt counts one wheel notch as 120, negative towards the user. The event goes to
                // the combo itself, as if the pointer were over it.
                QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, verso), Qt::NoButton, Qt::NoModifier,
                                  Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(combo, &wheel);
                settle();
            }
            QCOMPARE(regola->value(), prima);
            QCOMPARE(m_screen->riepilogo(), QStringLiteral("2 abbinati · 3 movimenti"));
            QVERIFY(!combo->hasFocus());
            QVERIFY2(combo->width() >= combo->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(combo->width()).arg(combo->sizeHint().width())));
            // Measured with the popup's own font, which may differ from the combo's. Each entry
            // needs its text width plus 24 pixels.
            const QFontMetrics lista(combo->view()->font());
            for (int i = 0; i < combo->count(); ++i)
                QVERIFY2(combo->view()->minimumWidth() >= lista.horizontalAdvance(combo->itemText(i)) + 24,
                         qPrintable(combo->itemText(i)));
        }

        // "Esatta" drops the match that is two cents off: chosen with the keys, as a user does.
        QComboBox* tolleranza = m_screen->sceltaTolleranza()->combo();
        tolleranza->setFocus(Qt::TabFocusReason);
        // One step up goes from 0.02 to 0. The difference of 1220.02 - 1220.00 is then too much,
        // while 610 against 610.00 still matches, so one pair is left.
        QTest::keyClick(tolleranza, Qt::Key_Up);
        QCOMPARE(m_screen->sceltaTolleranza()->value(), QVariant(0.0));
        QCOMPARE(m_screen->riepilogo(), QStringLiteral("1 abbinati · 3 movimenti"));
        QTest::keyClick(tolleranza, Qt::Key_Down);
        QCOMPARE(m_screen->sceltaTolleranza()->value(), QVariant(0.02));
        QCOMPARE(m_screen->riepilogo(), QStringLiteral("2 abbinati · 3 movimenti"));
        // The window moves with the keys too; both payments came within 30 days of their invoices.
        QComboBox* finestra = m_screen->sceltaFinestra()->combo();
        finestra->setFocus(Qt::TabFocusReason);
        // The payments came 27 days (1 to 28 December) and 17 days (3 to 20 December) after their
        // invoices.
        QTest::keyClick(finestra, Qt::Key_Up);
        QTest::keyClick(finestra, Qt::Key_Up);
        QCOMPARE(m_screen->sceltaFinestra()->value(), QVariant(30));
        QTest::keyClick(finestra, Qt::Key_Down);
        QTest::keyClick(finestra, Qt::Key_Down);
        QCOMPARE(m_screen->sceltaFinestra()->value(), QVariant(90));
        QCOMPARE(m_screen->riepilogo(), QStringLiteral("2 abbinati · 3 movimenti"));

        // The 50.00 credit is matched by hand to the only open issued invoice left.
        auto* abbina = m_screen->tabella()->cellWidget(2, 4)->findChild<QPushButton*>(QStringLiteral("abbina"));
        QVERIFY(abbina);
        clic(abbina);
        settle();
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        auto* lista = d->findChild<QListWidget*>(QStringLiteral("candidateAbbina"));
        // em_1 is already paired and ric_1 is a received invoice, which a credit cannot pay. That
        // leaves em_2.
        QCOMPARE(lista->count(), 1);
        // A part-paid invoice offers what is left of it, its total beside.
        QVERIFY2(lista->item(0)->text().endsWith(QStringLiteral("resta ") + euro2(292.68) + QStringLiteral(" di ") +
                                                 euro2(542)),
                 qPrintable(lista->item(0)->text()));
        QVERIFY(screenshot(m_screen, QStringLiteral("riconciliazione_abbina")));
        // A list item is not a widget, so the click goes to the viewport at the centre of the
        // item's rectangle.
        clic(lista->viewport(), lista->visualItemRect(lista->item(0)).center());
        // The row must be marked as matched by hand, which sets it apart from the two found by
        // amount and date.
        QTRY_VERIFY(m_screen->righe().at(2).manuale());
        QCOMPARE(m_screen->bottoneConferma()->text(), QStringLiteral("Conferma 3 abbinamenti"));
        QVERIFY(screenshot(m_screen, QStringLiteral("riconciliazione")));

        clic(m_screen->bottoneConferma());
        // Waiting for the message comes first: the documents are read back only after the page
        // reports its writes.
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("3 fatture riconciliate e segnate pagate ✓")));
        QCOMPARE(m_screen->righe().size(), 0);
        // The paid mark carries the movement's date, not today's.
        const ValueMap em1 = *leggiDoc(registroPath() + QStringLiteral("/em_1"));
        QVERIFY(em1.value(u"pagata").toBool());
        // A timestamp is an instant, so it is turned into local time before taking the date. East
        // of Greenwich, local midnight of the 28th is still the 27th in UTC.
        QCOMPARE(em1.value(u"dataPagamento").toTimestamp()->toDateTime().toLocalTime().date(), QDate(anno, 12, 28));
        QVERIFY(leggiDoc(registroPath() + QStringLiteral("/ric_1"))->value(u"pagata").toBool());
    }

    // Two imports that bring nothing, on the same screen: the cancelled one must leave the button
    // usable for the next.
    void fileAnnullatoOVuoto()
    {
        m_screen = new RiconciliazioneScreen;
        m_window = finestra(m_screen, QSize(1280, 800));
        settle();
        // No path stands for a dialog the user cancelled; the page returns to idle without a
        // progress dialog to finish.
        m_dialogs->openAnswers << std::nullopt;
        clic(m_screen->bottoneImporta());
        QTRY_VERIFY(!m_screen->occupato());
        QVERIFY(!m_screen->importato());
        // A valid header with no records: the file is read to the end, then reported as having no
        // movements.
        m_dialogs->openAnswers << estratto("!Type:Bank\n");
        clic(m_screen->bottoneImporta());
        QVERIFY(ScadenzeTest::finisciProgresso(fx, m_screen));
        QVERIFY(
            aspettaSnack(m_screen, QStringLiteral("Nessun movimento riconosciuto. Controlla il formato del file.")));
        QVERIFY(!m_screen->importato());
    }

    void fileTroppoGrande()
    {
        m_screen = new RiconciliazioneScreen;
        m_window = finestra(m_screen, QSize(1280, 800));
        settle();
        const QString path = estratto("!Type:Bank\n");
        // One byte over the limit, 20,971,521 bytes. Resizing extends the small file, so no large
        // content has to be built in memory.
        QVERIFY(QFile(path).resize(20 * 1024 * 1024 + 1));
        m_dialogs->openAnswers << path;
        clic(m_screen->bottoneImporta());
        QVERIFY(ScadenzeTest::finisciProgresso(fx, m_screen));
        QVERIFY(aspettaSnack(m_screen,
                             QStringLiteral("Import non riuscito: Il file supera i 20 MB: non sembra un estratto "
                                            "conto. Esporta un periodo più breve dal sito della banca e riprova.")));
        // A refused file must also clear the busy state, or the user could not try a shorter one.
        QTRY_VERIFY(!m_screen->occupato());
        QVERIFY(!m_screen->importato());
    }
};

QTEST_MAIN(TestRiconciliazioneScreen)
#include "test_riconciliazione_screen.moc"
