// The cash book and the cost centres over each regime's demo year, seen from
// the demo's day; the pictures land in the build folder.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "platform/clock.h"
#include "screens/centri_costo/centri_costo_screen.h"
#include "screens/primanota/prima_nota_screen.h"
#include <QListView>

#include <QTest>

using namespace TestUi;

// Runs one body twice, once per demo account: it signs in, opens the cash book and then the cost
// centres, checks that each holds data and saves a picture named after the regime. The backend
// starts once from the demo seed, while init resets it and fixes the day before each run. The body
// ends with a sign-out, so the next run can sign in as the other account.
class TestContabilitaDemo : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }

    void init()
    {
        f.reset();
        // Set before any screen is built, so both load with 16 December 2026 as the current day.
        f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    }

    void schermate_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nome");
        QTest::newRow("flat rate") << "forfettario@brivana.local"
                                   << "demo-forfettario-2026"
                                   << "forfettario";
        QTest::newRow("ordinary") << "ordinario@brivana.local"
                                  << "demo-ordinario-2026"
                                  << "ordinario";
    }
    void schermate()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, nome);
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));

        auto* primaNota = new PrimaNotaScreen;
        m_window = finestra(primaNota, QSize(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(!primaNota->inCaricamento(), 30000);
        settle();
        QVERIFY(primaNota->lista() && primaNota->lista()->model()->rowCount() > 5);
        QVERIFY(testo(primaNota, QStringLiteral("Prima nota")));
        QVERIFY(screenshot(primaNota, QStringLiteral("demo_prima_nota_") + nome));

        auto* centri = new CentriCostoScreen;
        // Assigning the new window destroys the one that held the cash book, so primaNota must not
        // be used from here on.
        m_window = finestra(centri, QSize(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(!centri->inCaricamento(), 30000);
        settle();
        QVERIFY(!centri->voci().isEmpty());
        QVERIFY(screenshot(centri, QStringLiteral("demo_centri_costo_") + nome));
        // The window goes before the sign-out, so no screen stays open on a session that has
        // ended.
        m_window.reset();
        TestWait::waitFor(RestBackend::instance().auth().signOut());
    }
};

QTEST_MAIN(TestContabilitaDemo)
#include "test_contabilita_demo.moc"
