// A new user's first road end to end: registration, the first-run wizard with
// its billing step, the guided billing-data screen, and the desktop shell.
#include "screens/profilo/profilo_test_support.h"

#include "screens/accesso/authed_gate.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_setup_screen.h"
#include "services/accesso/onboarding_service.h"
#include "services/profilo/dati_pagamento_service.h"
#include "services/profilo/profilo_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/riga_interruttore.h"
#include "widgets/tessere_scelta.h"

#include <QPointer>

using namespace ProfiloTest;

class TestNuovoUtente : public QObject
{
    Q_OBJECT

private:
    BackendFixture fx;

    // Waits for a visible `T` in the window of `root`; false when none came.
    template <typename T> static bool trova(QWidget* root, T*& found)
    {
        found = nullptr;
        return QTest::qWaitFor(
            [&] {
                for (T* t : root->window()->findChildren<T*>())
                    if (t->isVisible())
                        found = t;
                return found != nullptr;
            },
            20000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        installaTema();
        QVERIFY2(fx.start(), qPrintable(fx.error));
        fx.reset();
    }
    void cleanupTestCase() { fx.stop(); }

    void registerWizardBillingShell()
    {
        auto* root = new DesktopRestGate;
        std::unique_ptr<QWidget> win(finestra(root));

        DesktopRestLogin* login = nullptr;
        QVERIFY(trova(root, login));
        clic(login->cambiaModo());
        QCOMPARE(login->modo(), DesktopRestLogin::Modo::Registrazione);
        QTest::keyClicks(login->nome()->edit(), QStringLiteral("Giulia Rossi"));
        QTest::keyClicks(login->email()->edit(), fx.newEmail());
        QTest::keyClicks(login->password()->edit(), QStringLiteral("segreta-1"));
        clic(login->principale());

        // The gate finds no profile: the wizard.
        ProfiloSetupScreen* wizard = nullptr;
        const bool wizardMostrato = trova(root, wizard);
        QVERIFY2(wizardMostrato, "the authenticated gate did not show the first-run wizard");
        clic(parte<TessereScelta>(wizard, QStringLiteral("tipi"))->tile(0));
        clic(parte(wizard, QStringLiteral("testataFatturazione")));
        QTest::keyClicks(parte<QLineEdit>(wizard, QStringLiteral("nomeFattura")), QStringLiteral("ROSSI GIULIA"));
        QTest::keyClicks(parte<QLineEdit>(wizard, QStringLiteral("indirizzo")),
                         QStringLiteral("Via Melchiorre Gioia 8"));
        screenshot(wizard, QStringLiteral("nuovo_utente_1_wizard"));
        clic(wizard->pulsanteContinua());

        // The billing step over the wizard: save it with one account.
        ProfiloFatturazioneScreen* passo = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (QWidget* p : BvNavigator::pages(root))
                    if ((passo = qobject_cast<ProfiloFatturazioneScreen*>(p)) && passo->caricato())
                        return true;
                return false;
            },
            20000));
        QCOMPARE(passo->campoBeneficiario()->text(), QStringLiteral("ROSSI GIULIA"));
        QVERIFY(passo->pulsanteSalta()->isVisible());
        screenshot(passo, QStringLiteral("nuovo_utente_2_passo_fatturazione"));
        clic(passo->pulsanteSalva());
        QTRY_VERIFY_WITH_TIMEOUT(BvNavigator::pages(root).isEmpty(), 20000);

        // The gate loads the new profile and goes to the shell: the billing data were just asked.
        QVERIFY(BvNavigator::pages(root).isEmpty());
        // The shell, and the guided visit counts as seen; no second billing screen came up.
        HomeShellDesktop* shell = nullptr;
        QVERIFY(trova(root, shell));
        for (auto* s : root->findChildren<ProfiloFatturazioneScreen*>())
            QVERIFY(!s->isVisible());
        screenshot(shell, QStringLiteral("nuovo_utente_4_shell"));
        QVERIFY(TestWait::waitFor(OnboardingService::instance().fatturazioneGuidataVista()));
        const auto profilo = TestWait::waitFor(ProfiloService::instance().loadOrThrow());
        QVERIFY(profilo);
        QCOMPARE(profilo->ragioneSociale, QStringLiteral("ROSSI GIULIA"));
        QCOMPARE(profilo->indirizzo, QStringLiteral("Via Melchiorre Gioia 8"));
        const auto pagamento = TestWait::waitFor(DatiPagamentoService::instance().datiPagamento());
        QVERIFY(pagamento);
        QCOMPARE(pagamento->value(u"beneficiario").toString(), QStringLiteral("ROSSI GIULIA"));
    }
};

QTEST_MAIN(TestNuovoUtente)
#include "test_nuovo_utente.moc"
