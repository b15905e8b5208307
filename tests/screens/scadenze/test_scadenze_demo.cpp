// The deadlines screen and the balance sheets over the demo year of each
// regime, seen from the demo's day; the pictures land in the build folder.
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/recording_proxy.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clock.h"
#include "screens/bilancio/bilancio_screen.h"
#include "screens/scadenze/scadenza_tile.h"
#include "screens/scadenze/scadenze_screen.h"

#include <QTest>

using namespace TestUi;

// Opens the deadlines screen and the balance-sheet screen on seeded demo accounts and checks how
// many records they show, then takes a picture of each. The backend starts once with the demo seed
// file; accedi() then resets the fixture, sets the clock to 16 December 2026 and signs the account
// in. The screen has to be built after that.
class TestScadenzeDemo : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Holds the window a test shows its screen in; cleanup() drops it after each data row, before
    // accedi() resets the backend for the next one.
    std::unique_ptr<QWidget> m_window;

    void accedi(const QString& nome)
    {
        f.reset();
        f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        TestWait::waitFor(
            RestBackend::instance().auth().signIn(nome + QStringLiteral("@brivana.local"),
                                                  QStringLiteral("demo-") + nome + QStringLiteral("-2026")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }

    void cleanup() { m_window.reset(); }

    void deadlinesOfTheYear_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("pagati");
        QTest::addColumn<int>("daPagare");
        QTest::newRow("flat rate") << "forfettario" << 4 << 0;
        QTest::newRow("ordinary") << "ordinario" << 7 << 0;
        QTest::newRow("company") << "societa" << 11 << 1;
    }
    void deadlinesOfTheYear()
    {
        QFETCH(QString, account);
        QFETCH(int, pagati);
        QFETCH(int, daPagare);
        accedi(account);
        auto* s = new ScadenzeScreen;
        m_window = finestra(s, QSize(1280, 900));
        // The paid forms and the estimate are awaited together, since having one does not mean the
        // other has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(s->quadro().pagati.size() == pagati && s->quadro().stimato > 0, 30000);
        // The unpaid forms are not part of the wait above, so they are counted once the traffic
        // has ended.
        QVERIFY(f.proxy->waitIdle(30000));
        QCOMPARE(s->quadro().daPagare.size(), daPagare);
        QVERIFY(!s->tiles().isEmpty());
        // The paid forms cover part of the year's deadlines.
        QVERIFY(s->quadro().copertura.totaleCoperto() > 0);
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_scadenze_") + account));
    }

    void companyBalanceSheets()
    {
        accedi(QStringLiteral("societa"));
        auto* s = new BilancioScreen;
        m_window = finestra(s, QSize(1280, 800));
        QTRY_COMPARE_WITH_TIMEOUT(s->bilanci().size(), 2, 30000);
        QVERIFY(f.proxy->waitIdle(30000));
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_bilanci_societa")));
    }
};

QTEST_MAIN(TestScadenzeDemo)
#include "test_scadenze_demo.moc"
