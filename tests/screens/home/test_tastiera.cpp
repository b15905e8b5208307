// Desktop keyboard habits: Escape closes a dialog or sheet, Alt+Left goes back
// one page, Ctrl+Q closes the application, Enter in the login moves on or
// submits, and the keyboard starts in the first field. Closing the window
// with unsaved changes on screen asks first.
#include "support/backend_fixture.h"
#include "support/ui_test.h"

#include "screens/accesso/desktop_rest_login.h"
#include "screens/home/scorciatoie_finestra.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/bv_sheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTest>

// A page with a form that says it holds unsaved changes.
class PaginaModificata : public QWidget
{
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object, so code that holds a plain QWidget can call
    // it by name. The tests set modificata to choose the answer; what is typed in a field has no
    // effect on it.
    Q_INVOKABLE bool modificheNonSalvate() const { return modificata; }
    bool modificata = true;
};

// Each test builds its own window and sends keys to the widget that would get them from a real
// keyboard. Focus, closing and deletion go through the event loop, so expected changes are awaited
// with the QTRY_ macros instead of being read at once.
class TestTastiera : public QObject
{
    Q_OBJECT

private:
    // One fixture serves the whole class: initTestCase starts it, init resets it before each test
    // or data row, cleanupTestCase stops it.
    BackendFixture fx;

    // Builds a bare page with one field named after it: "prima" holds "primaCampo". The page has
    // no modificheNonSalvate(), so leaving it should raise no question, and its field gives the
    // key events a target.
    static QWidget* pagina(const QString& nome)
    {
        auto* p = new QWidget;
        p->setObjectName(nome);
        auto* campo = new QLineEdit(p);
        campo->setObjectName(nome + QStringLiteral("Campo"));
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestUi::installTheme();
        // When this check fails Qt Test runs none of the test functions, and fx.error is printed
        // as the reason.
        QVERIFY2(fx.start(), qPrintable(fx.error));
    }
    void init() { fx.reset(); }
    void cleanupTestCase() { fx.stop(); }

    void escapeClosesTheOverlay_data()
    {
        QTest::addColumn<bool>("foglio");
        QTest::newRow("dialog") << false;
        QTest::newRow("sheet") << true;
    }
    void escapeClosesTheOverlay()
    {
        QFETCH(bool, foglio);
        auto win = TestUi::finestra(nullptr);
        BvOverlay* o = nullptr;
        if (foglio) {
            o = new BvSheet(win.get(), new QLineEdit);
        } else {
            auto* d = new BvDialog(win.get(), QStringLiteral("Titolo"), QStringLiteral("Testo"));
            d->addAction(QStringLiteral("OK"), 1);
            o = d;
        }
        // The overlay may be deleted once it closes, and the QPointer then turns null. The last
        // check tests it before calling isFinished(), so a deleted overlay and a finished one both
        // pass.
        QPointer<BvOverlay> aperto(o);
        o->open();
        // isAncestorOf() is false for the widget itself, so focus on the overlay needs the second
        // test. A key sent before the focus arrives would go to another widget.
        QTRY_VERIFY(o->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == o);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!aperto || aperto->isFinished());
    }

    void altLeftGoesBackOnePage()
    {
        auto win = TestUi::finestra(nullptr);
        ScorciatoieFinestra::installa(win.get());
        ScorciatoieFinestra::installa(win.get()); // a second call adds nothing
        // Two calls must still leave two shortcuts. The same key sequence twice in one window is
        // ambiguous to Qt, which then emits activatedAmbiguously instead of activated.
        QCOMPARE(win->findChildren<QShortcut*>().size(), 2);
        QWidget* prima = pagina(QStringLiteral("prima"));
        QWidget* seconda = pagina(QStringLiteral("seconda"));
        BvNavigator::push(win.get(), prima);
        BvNavigator::push(win.get(), seconda);
        // pages() gives only seconda although two pages were pushed; prima shows up in it again
        // once seconda is gone.
        QCOMPARE(BvNavigator::pages(win.get()), QList<QWidget*>{seconda});
        auto* campo = seconda->findChild<QLineEdit*>();
        campo->setFocus();
        QTRY_VERIFY(campo->hasFocus());

        // A dialog over the page takes the keys: the page stays.
        auto* d = new BvDialog(win.get(), QStringLiteral("Titolo"));
        d->addAction(QStringLiteral("OK"), 1);
        d->open();
        QTRY_VERIFY(d->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == d);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        // Nothing should change here, so a QTRY_ check would pass at once. Settling first gives a
        // wrongly accepted key the time to take effect.
        TestUi::settle();
        QCOMPARE(BvNavigator::pages(win.get()), QList<QWidget*>{seconda});
        d->done(1);
        TestUi::settle();

        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_Left, Qt::AltModifier);
        QTRY_COMPARE(BvNavigator::pages(win.get()), QList<QWidget*>{prima});
        // Each press takes one page away: the list goes from seconda to prima, then to empty.
        QTest::keyClick(prima->findChild<QLineEdit*>(), Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(BvNavigator::pages(win.get()).isEmpty());
        // Nothing left to go back to: the window stays as it is.
        QTest::keyClick(win.get(), Qt::Key_Left, Qt::AltModifier);
        QVERIFY(win->isVisible());
    }

    // Every way back from a page with unsaved changes asks; "Annulla" keeps the page and what was typed.
    void goingBackWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<QString>("via");
        QTest::addColumn<QString>("scelta");
        QTest::addColumn<bool>("esce");
        // Three ways times two answers give six rows, and addRow fills in the %s, as in "escape,
        // Annulla". The row after the loop makes seven.
        for (const char* via : {"freccia", "alt-sinistra", "escape"}) {
            QTest::addRow("%s, Annulla", via) << QString::fromLatin1(via) << "Annulla" << false;
            QTest::addRow("%s, esci", via) << QString::fromLatin1(via) << "Esci senza salvare" << true;
        }
        // An empty scelta stands for a form without changes: no question is looked for and the
        // page must leave directly.
        QTest::newRow("escape, nothing changed") << "escape" << QString() << true;
    }
    void goingBackWithUnsavedChangesAsks()
    {
        QFETCH(QString, via);
        QFETCH(QString, scelta);
        QFETCH(bool, esce);
        auto win = TestUi::finestra(nullptr);
        ScorciatoieFinestra::installa(win.get());
        auto* modulo = new PaginaModificata;
        modulo->modificata = !scelta.isEmpty();
        auto* campo = new QLineEdit(modulo);
        openBvPage(win.get(), QStringLiteral("Nuovo prodotto"), modulo);
        // value(0) gives null for an empty list and the cast gives null for a page of another
        // type, so both cases stop at the QVERIFY.
        auto* pagina = qobject_cast<BvPage*>(BvNavigator::pages(win.get()).value(0));
        QVERIFY(pagina);
        // Follows the deletion of the page: the rows that leave wait for null, so a page merely
        // hidden does not pass.
        QPointer<BvPage> aperta(pagina);
        campo->setFocus();
        QTest::keyClicks(campo, QStringLiteral("Consulenza"));
        if (via == QLatin1String("freccia"))
            TestUi::clic(pagina->backButton());
        else if (via == QLatin1String("alt-sinistra"))
            QTest::keyClick(campo, Qt::Key_Left, Qt::AltModifier);
        else
            QTest::keyClick(campo, Qt::Key_Escape);
        TestUi::settle();
        if (!scelta.isEmpty()) {
            auto* domanda = TestUi::overlay<BvDialog>(win.get());
            QVERIFY(domanda);
            QCOMPARE(domanda->title(), QStringLiteral("Modifiche non salvate"));
            TestUi::clic(TestUi::pulsante(domanda, scelta));
            TestUi::settle();
        }
        if (esce) {
            QTRY_VERIFY(!aperta);
            QVERIFY(BvNavigator::pages(win.get()).isEmpty());
        } else {
            // After "Annulla" the question must be gone, the very same page object must be on top,
            // and its field must still hold the text.
            QVERIFY(TestUi::overlays(win.get()).isEmpty());
            QCOMPARE(BvNavigator::pages(win.get()), QList<QWidget*>{pagina});
            QCOMPARE(campo->text(), QStringLiteral("Consulenza"));
        }
    }

    void ctrlQClosesTheWindow()
    {
        auto win = TestUi::finestra(nullptr);
        ScorciatoieFinestra::installa(win.get());
        BvNavigator::push(win.get(), pagina(QStringLiteral("pagina")));
        QTest::keyClick(win->findChild<QLineEdit*>(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!win->isVisible());
    }

    void closingWithUnsavedChangesAsksFirst()
    {
        auto* pagina = new PaginaModificata;
        auto* campo = new QLineEdit(pagina);
        auto win = TestUi::finestra(pagina);
        ScorciatoieFinestra::installa(win.get());
        campo->setFocus();

        // "Annulla" keeps the window and what was typed.
        QTest::keyClick(campo, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(TestUi::overlay<BvDialog>(win.get()));
        QVERIFY(TestUi::testo(win.get(), QStringLiteral("Modifiche non salvate")));
        TestUi::clic(TestUi::pulsante(win.get(), QStringLiteral("Annulla")));
        QTRY_VERIFY(!TestUi::overlay<BvDialog>(win.get()));
        QVERIFY(win->isVisible());

        // The window's own close asks too; leaving anyway closes it.
        QVERIFY(!win->close());
        // close() returned false because the close event was refused; the window goes only later,
        // when the dialog's button is clicked.
        QTRY_VERIFY(TestUi::overlay<BvDialog>(win.get()));
        QVERIFY(!win->close()); // one question at a time
        QCOMPARE(TestUi::overlays(win.get()).size(), 1);
        TestUi::clic(TestUi::pulsante(win.get(), QStringLiteral("Esci senza salvare")));
        QTRY_VERIFY(!win->isVisible());
    }

    void closingWithoutChangesAsksNothing()
    {
        auto* pagina = new PaginaModificata;
        pagina->modificata = false;
        auto win = TestUi::finestra(pagina);
        ScorciatoieFinestra::installa(win.get());
        // Without changes close() must succeed within the call itself, so there is nothing to wait
        // for.
        QVERIFY(win->close());
        QVERIFY(TestUi::overlays(win.get()).isEmpty());
    }

    void loginStartsInTheFirstField_data()
    {
        QTest::addColumn<bool>("registrazione");
        QTest::newRow("accesso") << false;
        QTest::newRow("registrazione") << true;
    }
    void loginStartsInTheFirstField()
    {
        QFETCH(bool, registrazione);
        auto* login = new DesktopRestLogin;
        auto win = TestUi::finestra(login);
        // The test never sets the focus: the login has to place it by itself, and the wait leaves
        // time for the window to become active.
        QTRY_VERIFY(login->email()->edit()->hasFocus());
        if (registrazione) {
            TestUi::clic(login->cambiaModo());
            // Registration puts nome before the e-mail, so the focus has to follow the change of
            // mode.
            QTRY_VERIFY(login->nome()->edit()->hasFocus());
        }
    }

    void enterMovesOnThenSubmits()
    {
        auto* login = new DesktopRestLogin;
        auto win = TestUi::finestra(login);
        QLineEdit* email = login->email()->edit();
        QLineEdit* password = login->password()->edit();
        QTRY_VERIFY(email->hasFocus());
        QTest::keyClicks(email, QStringLiteral("nessuno@example.com"));
        QTest::keyClick(email, Qt::Key_Return);
        // The password is still empty: Enter moves there and sends nothing.
        QVERIFY(password->hasFocus());
        QVERIFY(!login->occupato());
        // Lets the proxy finish a request already on its way; counting earlier could read 0 while
        // a sign-in was still being sent.
        QVERIFY(fx.proxy->waitIdle());
        QCOMPARE(fx.proxy->count("signInWithPassword"), 0);
        QTest::keyClicks(password, QStringLiteral("sbagliata-1"));
        // Every field filled: Enter in the e-mail field submits.
        email->setFocus();
        QTest::keyClick(email, Qt::Key_Return);
        // The error comes from a real round trip, hence the long wait. Once it is there the
        // request is over, and a count of one shows that the two Enter presses sent a single
        // sign-in.
        QTRY_VERIFY_WITH_TIMEOUT(login->errore().has_value(), 15000);
        QCOMPARE(fx.proxy->count("signInWithPassword"), 1);
    }
};

// The Q_OBJECT classes are declared in a .cpp, so their generated code has to be included after
// them.
QTEST_MAIN(TestTastiera)
#include "test_tastiera.moc"
