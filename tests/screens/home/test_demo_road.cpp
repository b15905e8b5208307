// The road of the demo run: the application as the entry point shows it, over
// the local backend with the demo seed; the demo account signs in from the
// login screen and reaches the shell through the first-run wizard.
#include "support/backend_fixture.h"
#include "support/ui_test.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "config/app_links.h"
#include "core/json.h"
#include "screens/accesso/authed_gate.h"
#include "screens/home/brivana_app.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_setup_screen.h"
#include "screens/home/voce_sidebar.h"
#include "screens/profilo/account_header.h"
#include "screens/home/aggiornamento_banner.h"
#include "widgets/bv_animazioni.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_navigator.h"
#include "theme/brivana_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using Pagina = AuthedGate::Pagina;

class TestDemoRoad : public QObject
{
    Q_OBJECT

    BackendFixture f;

    void salta(ProfiloFatturazioneScreen* screen)
    {
        QVERIFY(screen);
        QTRY_VERIFY(screen->caricato());
        QTRY_VERIFY(screen->pulsanteSalta()->isVisible());
        QTest::mouseClick(screen->pulsanteSalta(), Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
        // No manifest on this site: the update check finds nothing and says nothing.
        AppLinks links = AppLinks::defaults();
        links.productSite = QStringLiteral("http://127.0.0.1:1");
        AppLinks::setCurrent(links);
        BvTheme::loadFonts(QStringLiteral(BRIVANA_BIN_DIR "/data/fonts"));
        BvAnimazioni::disattiva();
    }

    void aTapOnNothingTakesTheFocusAway()
    {
        BrivanaApp app(QStringLiteral(BRIVANA_BIN_DIR "/data/translations"));
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        auto* login = qobject_cast<DesktopRestLogin*>(app.gate()->corrente());
        QLineEdit* email = login->email()->edit();
        QTest::mouseClick(email, Qt::LeftButton);
        QTRY_VERIFY(email->hasFocus());
        // The empty background beside the form takes no focus of its own.
        QWidget* sfondo = login->childAt(20, 20);
        QVERIFY(sfondo);
        QTest::mouseClick(sfondo, Qt::LeftButton, {}, sfondo->mapFrom(login, QPoint(20, 20)));
        QTRY_VERIFY(!email->hasFocus());
        // A control that takes the focus keeps its usual behaviour.
        QTest::mouseClick(login->password()->edit(), Qt::LeftButton);
        QTRY_VERIFY(login->password()->edit()->hasFocus());
    }

    void demoAccountReachesTheShell()
    {
        QFile seed(LocalBackendProcess::demoSeedFile());
        QVERIFY(seed.open(QIODevice::ReadOnly));
        const ValueMap account = Json::parseObject(seed.readAll()).value(u"accounts").toList().first().toMap();

        BrivanaApp app(QStringLiteral(BRIVANA_BIN_DIR "/data/translations"));
        app.resize(1280, 800);
        app.show();
        QCOMPARE(app.windowTitle(), QStringLiteral("Brivana"));
        auto* login = qobject_cast<DesktopRestLogin*>(app.gate()->corrente());
        QVERIFY(login);
        QTest::keyClicks(login->email()->edit(), account.value(u"email").toString());
        QTest::keyClicks(login->password()->edit(), account.value(u"password").toString());
        QTest::keyClick(login->password()->edit(), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthedGate*>(app.gate()->corrente()), 10000);
        auto* gate = qobject_cast<AuthedGate*>(app.gate()->corrente());
        // The demo account has no fiscal profile yet.
        QTRY_COMPARE_WITH_TIMEOUT(gate->pagina(), Pagina::Wizard, 10000);
        QTest::mouseClick(qobject_cast<ProfiloSetupScreen*>(gate->paginaCorrente())->pulsanteContinua(),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!BvNavigator::pages(gate).isEmpty(), 10000);
        salta(qobject_cast<ProfiloFatturazioneScreen*>(BvNavigator::pages(gate).last()));
        // The wizard's billing step was the guided visit: straight to the shell.
        QTRY_COMPARE_WITH_TIMEOUT(gate->pagina(), Pagina::Shell, 10000);

        auto* shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        QCOMPARE(shell->voci().size(), 20);
        QVERIFY(shell->findChild<QWidget*>(QStringLiteral("sidebar"))->isVisible());
        QTRY_VERIFY(shell->header()->caricato());
        QTRY_VERIFY(shell->banner()->controlloFinito());
        QTRY_COMPARE(shell->voci().first()->altezzaMarcatore(), VoceSidebar::kMarcatore);
        TestUi::screenshot(&app, QStringLiteral("demo_shell"));
    }
};

QTEST_MAIN(TestDemoRoad)
#include "test_demo_road.moc"
