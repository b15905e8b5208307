#include "support/ui_test.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "theme/bv_colors.h"
#include "widgets/bv_animazioni.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {
using Answer = std::shared_ptr<std::optional<std::optional<bool>>>;

QCoro::Task<> keep(QCoro::Task<std::optional<bool>> t, Answer into)
{
    *into = co_await std::move(t);
}

QCoro::Task<> keepBool(QCoro::Task<bool> t, Answer into)
{
    *into = std::optional<bool>(co_await std::move(t));
}

bool paintsIn(QWidget* w, const QColor& colour)
{
    const QImage img = w->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y).rgb() == colour.rgb())
                return true;
    return false;
}
// A form as the editors are: it says when what is typed differs from what it opened with.
class ModuloDiProva : public QWidget
{
    Q_OBJECT
public:
    ModuloDiProva()
    {
        auto* col = new QVBoxLayout(this);
        campo = new QLineEdit;
        col->addWidget(campo);
    }
    Q_INVOKABLE bool modificheNonSalvate() const { return !campo->text().isEmpty(); }
    QLineEdit* campo;
};
} // namespace

class TestBvOverlays : public QObject
{
    Q_OBJECT
private:
    TestUi::ClockedWindow m_fx;

    BvDialog* openDialog() const
    {
        const auto open = BvOverlay::openOver(m_fx.window.get());
        return open.isEmpty() ? nullptr : qobject_cast<BvDialog*>(open.last());
    }

    // A tap outside, Escape, or a click on the action named `how`.
    static void respond(BvDialog* d, const QString& how)
    {
        if (how == QLatin1String("outside")) {
            QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(d, Qt::Key_Escape);
        } else {
            for (QPushButton* b : d->actions())
                if (b->text() == how)
                    QTest::mouseClick(b, Qt::LeftButton);
        }
        TestUi::settle();
    }

private Q_SLOTS:
    void initTestCase() { TestUi::installTheme(); }

    void init() { QVERIFY(m_fx.start(QSize(1280, 800))); }
    void cleanup() { m_fx.stop(); }

    void confirmAnswers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // -1 none, 0 no, 1 yes
        QTest::newRow("yes") << "Esci" << 1;
        QTest::newRow("no") << "Annulla" << 0;
        QTest::newRow("tap outside") << "outside" << -1;
        QTest::newRow("escape") << "escape" << -1;
    }
    void confirmAnswers()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        auto result = std::make_shared<std::optional<std::optional<bool>>>();
        auto t = keep(BvDialog::conferma(m_fx.window.get(), QStringLiteral("Esci"),
                                         QStringLiteral("Vuoi uscire dal tuo account Brivana?"),
                                         QStringLiteral("Annulla"), QStringLiteral("Esci")),
                      result);
        BvDialog* d = openDialog();
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Esci"));
        respond(d, how);
        QVERIFY(*result);
        if (answer < 0)
            QCOMPARE(**result, std::nullopt);
        else
            QCOMPARE(**result, std::optional<bool>(answer == 1));
        QTRY_VERIFY(!openDialog());
    }

    // Only "Elimina", in red, deletes; any other way out keeps the record.
    void deleteConfirmationAnswersOnlyElimina_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("deletes");
        QTest::newRow("elimina") << "Elimina" << true;
        QTest::newRow("annulla") << "Annulla" << false;
        QTest::newRow("escape") << "escape" << false;
    }
    void deleteConfirmationAnswersOnlyElimina()
    {
        QFETCH(QString, how);
        QFETCH(bool, deletes);
        auto result = std::make_shared<std::optional<std::optional<bool>>>();
        auto t = keepBool(BvDialog::confermaElimina(m_fx.window.get(), QStringLiteral("Eliminare il prodotto?"),
                                                    QStringLiteral("Consulenza")),
                          result);
        BvDialog* d = openDialog();
        QVERIFY(d);
        QCOMPARE(d->objectName(), QStringLiteral("dialogoElimina"));
        auto* elimina = d->findChild<QPushButton*>(QStringLiteral("confermaElimina"));
        QVERIFY(elimina);
        QCOMPARE(elimina->text(), QStringLiteral("Elimina"));
        QVERIFY(paintsIn(elimina, BvColors::red));
        QVERIFY(!paintsIn(d->actions().first(), BvColors::red));
        respond(d, how);
        QVERIFY(*result);
        QCOMPARE(**result, std::optional<bool>(deletes));
        QTRY_VERIFY(!openDialog());
    }

    // Enter gives the dialog's default answer (its last action) from wherever the focus starts;
    // a button reached with Tab answers for itself; a disabled default does nothing.
    void enterConfirmsTheDefaultAction_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer"); // -2: still open
        QTest::newRow("as opened") << "opened" << 1;
        QTest::newRow("typing in a field") << "field" << 1;
        QTest::newRow("tabbed to Annulla") << "tab" << 0;
        QTest::newRow("typing, default disabled") << "disabled" << -2;
    }
    void enterConfirmsTheDefaultAction()
    {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QApplication::setActiveWindow(m_fx.window.get());
        auto* d = new BvDialog(m_fx.window.get(), QStringLiteral("Emettere la fattura?"),
                               QStringLiteral("Totale documento 1.220,00 €."));
        QLineEdit* campo = nullptr;
        if (how == QLatin1String("field") || how == QLatin1String("disabled")) {
            campo = new QLineEdit;
            d->setContent(campo);
        }
        QPushButton* annulla = d->addAction(QStringLiteral("Annulla"), 0);
        QPushButton* emetti = d->addAction(QStringLiteral("Emetti"), 1);
        QCOMPARE(d->defaultButton(), emetti);
        if (how == QLatin1String("disabled"))
            emetti->setEnabled(false);
        auto result = std::make_shared<std::optional<int>>();
        QObject::connect(d, &BvOverlay::finished, d, [result](int r) { *result = r; });
        d->open();
        if (campo) {
            QCOMPARE(d->focusWidget(), campo);
            QTest::keyClicks(campo, QStringLiteral("nota"));
        } else if (how == QLatin1String("tab")) {
            QCOMPARE(d->focusWidget(), emetti);
            QTest::keyClick(emetti, Qt::Key_Backtab);
            QCOMPARE(d->focusWidget(), annulla);
        }
        QWidget* focus = d->focusWidget();
        QVERIFY(focus && d->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Return);
        TestUi::settle();
        if (answer == -2) {
            QVERIFY(!*result);
            QVERIFY(openDialog() == d);
            d->done(0);
        } else {
            QCOMPARE(*result, std::optional<int>(answer));
        }
        QTRY_VERIFY(!openDialog());
    }

    // Escape or a tap beside a sheet with unsaved input asks first; "Annulla" keeps the input.
    void sheetWithUnsavedInputAsksBeforeClosing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("closed");
        QTest::newRow("escape, nothing typed") << "escape" << false << "" << true;
        QTest::newRow("escape, Annulla") << "escape" << true << "Annulla" << false;
        QTest::newRow("escape, Enter keeps") << "escape" << true << "enter" << false;
        QTest::newRow("escape, leave") << "escape" << true << "Esci senza salvare" << true;
        QTest::newRow("tap beside, Annulla") << "outside" << true << "Annulla" << false;
        QTest::newRow("tap beside, leave") << "outside" << true << "Esci senza salvare" << true;
    }
    void sheetWithUnsavedInputAsksBeforeClosing()
    {
        QFETCH(QString, how);
        QFETCH(bool, typed);
        QFETCH(QString, choice);
        QFETCH(bool, closed);
        QApplication::setActiveWindow(m_fx.window.get());
        auto* modulo = new ModuloDiProva;
        auto* sheet = new BvSheet(m_fx.window.get(), modulo);
        QPointer<BvSheet> aperto(sheet);
        sheet->open();
        modulo->campo->setFocus();
        if (typed)
            QTest::keyClicks(modulo->campo, QStringLiteral("Studio Rossi"));
        if (how == QLatin1String("escape"))
            QTest::keyClick(modulo->campo, Qt::Key_Escape);
        else
            QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(10, 10));
        TestUi::settle();
        if (typed) {
            BvDialog* domanda = openDialog();
            QVERIFY(domanda);
            QCOMPARE(domanda->title(), QStringLiteral("Modifiche non salvate"));
            if (choice == QLatin1String("enter"))
                QTest::keyClick(domanda->focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(TestUi::pulsante(domanda, choice), Qt::LeftButton);
            TestUi::settle();
        }
        if (closed) {
            QTRY_VERIFY(!aperto);
        } else {
            QVERIFY(aperto && !aperto->isFinished());
            QCOMPARE(modulo->campo->text(), QStringLiteral("Studio Rossi"));
            QCOMPARE(BvOverlay::openOver(m_fx.window.get()).size(), 1);
            sheet->done(0);
        }
    }

    void dialogCardIsCentredWithinItsWidths()
    {
        auto* d = new BvDialog(m_fx.window.get(), QStringLiteral("Reimposta password"),
                               QStringLiteral(
                                   "Inserisci la tua email: ti invieremo un link per reimpostare la password."));
        d->addAction(QStringLiteral("Annulla"), 0);
        d->addAction(QStringLiteral("Invia"), 1);
        d->open();
        const QRect card = d->panel()->geometry();
        QVERIFY(card.width() >= 280 && card.width() <= 560);
        QCOMPARE(card.center().x(), m_fx.window->rect().center().x());
        QCOMPARE(d->geometry(), m_fx.window->rect());
        d->done(0);
    }

    // With the kit's animations off a sheet is up as soon as it opens; with them on it rises.
    void sheetRisesAtOnceOnlyWithAnimationsOff_data()
    {
        QTest::addColumn<bool>("animazioni");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void sheetRisesAtOnceOnlyWithAnimationsOff()
    {
        QFETCH(bool, animazioni);
        BvAnimazioni::disattiva(!animazioni);
        m_fx.window->resize(800, 900);
        auto* sheet = new BvSheet(m_fx.window.get(), new BvLabel(QStringLiteral("Conto di accredito")));
        sheet->open();
        const int bottom = sheet->panel()->geometry().bottom();
        BvAnimazioni::disattiva();
        if (animazioni)
            QVERIFY2(bottom > 899, qPrintable(QString::number(bottom)));
        else
            QCOMPARE(bottom, 899);
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), 899);
        sheet->done(0);
        QTRY_VERIFY(BvOverlay::openOver(m_fx.window.get()).isEmpty());
    }

    void sheetIsNeverWiderThan640_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("sheetWidth");
        QTest::newRow("wide window") << 1600 << 640;
        QTest::newRow("narrow window") << 500 << 500;
    }
    void sheetIsNeverWiderThan640()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, sheetWidth);
        m_fx.window->resize(windowWidth, 900);
        auto* content = new BvLabel(QStringLiteral("Scegli il conto di accredito"));
        content->setMinimumHeight(200);
        auto* sheet = new BvSheet(m_fx.window.get(), content);
        sheet->open();
        QTRY_COMPARE(sheet->panel()->geometry().bottom(), 899); // risen to the bottom edge
        QCOMPARE(sheet->panel()->width(), sheetWidth);
        QCOMPARE(sheet->panel()->geometry().center().x(), m_fx.window->rect().center().x());
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(BvOverlay::openOver(m_fx.window.get()).isEmpty());
    }

    void snackFloatsAndGoesAfterItsDuration()
    {
        BvSnack* s = BvSnack::show(m_fx.window.get(), QStringLiteral("Sincronizzazione in corso…"), 30s);
        QVERIFY(s);
        QCOMPARE(BvSnack::current(m_fx.window.get()), s);
        // Floating: clear of the side and bottom edges.
        QCOMPARE(s->geometry().left(), 15);
        QCOMPARE(s->geometry().right(), m_fx.window->width() - 15 - 1);
        QCOMPARE(s->geometry().bottom(), m_fx.window->height() - 10 - 1);
        m_fx.clock->advance(29999ms);
        TestUi::settle();
        QCOMPARE(BvSnack::current(m_fx.window.get()), s);
        m_fx.clock->advance(1ms);
        TestUi::settle();
        QVERIFY(!BvSnack::current(m_fx.window.get()));
    }

    void aNewSnackReplacesTheShownOne()
    {
        BvSnack::show(m_fx.window.get(), QStringLiteral("Sincronizzazione in corso…"), 30s);
        QPointer<BvSnack> second = BvSnack::show(m_fx.window.get(), QStringLiteral("<b>2 fatture</b> importate"));
        TestUi::settle();
        int shown = 0;
        for (BvSnack* each : m_fx.window->findChildren<BvSnack*>())
            shown += each->isVisible() ? 1 : 0;
        QCOMPARE(shown, 1);
        QCOMPARE(BvSnack::current(m_fx.window.get())->text(), QStringLiteral("<b>2 fatture</b> importate"));
        QCOMPARE(second->findChild<QLabel*>()->textFormat(), Qt::PlainText);
        // The first one's timer ends later and takes nothing with it.
        m_fx.clock->advance(4s);
        TestUi::settle();
        QVERIFY(!BvSnack::current(m_fx.window.get()));
        BvSnack::show(m_fx.window.get(), QStringLiteral("x"));
        BvSnack::hideCurrent(m_fx.window.get());
        QVERIFY(!BvSnack::current(m_fx.window.get()));
    }
};

QTEST_MAIN(TestBvOverlays)
#include "test_bv_overlays.moc"
