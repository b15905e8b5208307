// The root gate and the authenticated gate against the local backend: what a
// signed-in user is shown, by precedence, and the road back to the login.
#include "support/screens_fixture.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "config/app_links.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "screens/accesso/authed_gate.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/home/aggiornamento_banner.h"
#include "screens/home/aggiornamento_obbligatorio.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/profilo/account_header.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/profilo/profilo_setup_screen.h"
#include "services/accesso/onboarding_service.h"
#include "services/home/aggiornamenti_service.h"
#include "services/profilo/profilo_service.h"
#include "support/wait_for.h"
#include "theme/bv_colors.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_navigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;
using Pagina = AuthedGate::Pagina;

Q_DECLARE_METATYPE(AuthedGate::Pagina)

namespace {

// A preferences store whose guided-billing flag cannot be read.
class FlagIlleggibile : public MemoryPreferencesStore
{
public:
    std::optional<QString> getString(const QString& key) const override
    {
        if (key == OnboardingService::kChiave)
            throw std::runtime_error("preferenze non leggibili");
        return MemoryPreferencesStore::getString(key);
    }
};

} // namespace

class TestGates : public QObject
{
    Q_OBJECT

    ScreensFixture f;

    ManualClock* clock() const { return f.backend.clock; }
    RecordingProxy& proxy() { return *f.backend.proxy; }

    DesktopRestGate* apriGate()
    {
        auto* root = new DesktopRestGate;
        f.mostra(root);
        return root;
    }
    AuthedGate* authed(DesktopRestGate* root) const { return qobject_cast<AuthedGate*>(root->corrente()); }

    // "Salta per ora" of the billing-data screen, once it has read what is stored.
    void saltaFatturazione(ProfiloFatturazioneScreen* screen)
    {
        QVERIFY(screen);
        QTRY_VERIFY(screen->caricato());
        QTRY_VERIFY(screen->pulsanteSalta()->isVisible());
        QTest::mouseClick(screen->pulsanteSalta(), Qt::LeftButton);
    }

    // Profile reads of the signed-in user fail with a server error `times` times.
    void profiloIlleggibile(int times)
    {
        const QByteArray uid = RestBackend::instance().auth().uid().value_or(QString()).toUtf8();
        RecordingProxy::Reply r;
        r.status = 503;
        r.body =
            "{\"error\":{\"code\":503,\"message\":\"The service is currently unavailable.\",\"status\":\"UNAVAILABLE\"}}";
        proxy().script("GET", "/documents/users/" + uid, r, times);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    void init() { f.reset(); }

    void signedOutShowsLogin()
    {
        DesktopRestGate* root = apriGate();
        QVERIFY(root->mostraLogin());
        QVERIFY(qobject_cast<DesktopRestLogin*>(root->corrente()));
    }

    void restoredSessionWhoseRefreshFailedStillOpensTheGate()
    {
        f.registra(true);
        f.segnaFatturazioneVista();
        // A restart: the stored session is read again, and the token refresh is refused.
        RecordingProxy::Reply refused;
        refused.status = 400;
        refused.body = "{\"error\":{\"code\":400,\"message\":\"TOKEN_EXPIRED\"}}";
        proxy().script("POST", "/v1/token", refused);
        TestWait::waitFor(RestBackend::instance().init());
        QVERIFY(RestBackend::instance().auth().uid());

        DesktopRestGate* root = apriGate();
        QVERIFY(!root->mostraLogin());
        AuthedGate* gate = authed(root);
        QVERIFY(gate);
        QCOMPARE(gate->pagina(), Pagina::Attesa);
        // Without a fresh token the profile cannot be read: three attempts, 2 + 4 + 6 seconds of waiting.
        for (int fallimento = 1; fallimento <= 3; ++fallimento) {
            QTRY_COMPARE(clock()->sleepers(), 1);
            QCOMPARE(gate->pagina(), Pagina::Attesa);
            clock()->advance(std::chrono::seconds(AuthedGate::attesaDopo(fallimento)) - 1ms);
            QCOMPARE(clock()->sleepers(), 1);
            clock()->advance(1ms);
        }
        QTRY_COMPARE(gate->pagina(), Pagina::Errore);
        QCOMPARE(clock()->slept(), 12000ms);
        QVERIFY(TestUi::pulsante(gate->window(), QStringLiteral("RIPROVA")));
        QVERIFY(TestUi::pulsante(gate->window(), QStringLiteral("Esci")));
    }

    void threeFailedReadsShowTheErrorPageThenRetry()
    {
        f.registra(false);
        profiloIlleggibile(3);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(clock()->sleepers(), 1);
        f.screenshot(QStringLiteral("gate_attesa"));
        clock()->advance(2s);
        QTRY_COMPARE(clock()->sleepers(), 1);
        clock()->advance(4s);
        QTRY_COMPARE(clock()->sleepers(), 1);
        QCOMPARE(gate->pagina(), Pagina::Attesa);
        clock()->advance(6s);
        QTRY_COMPARE(gate->pagina(), Pagina::Errore);
        QVERIFY(TestUi::testo(gate, QStringLiteral("Non riesco a leggere il tuo profilo")));
        const QString dettaglio = gate->findChild<QLabel*>(QStringLiteral("dettaglio"))->text();
        QVERIFY2(dettaglio.startsWith(QStringLiteral("Dettaglio: RestFirestoreException(503")), qPrintable(dettaglio));
        f.screenshot(QStringLiteral("gate_errore"));

        // "RIPROVA": the progress indicator until the new attempts end; the read now finds no profile.
        QTest::mouseClick(TestUi::pulsante(gate->window(), QStringLiteral("RIPROVA")), Qt::LeftButton);
        QCOMPARE(gate->pagina(), Pagina::Attesa);
        QTRY_COMPARE(gate->pagina(), Pagina::Wizard);
        QVERIFY(!gate->erroreProfilo());
    }

    void signingOutFromTheErrorPageShowsAnEmptyLogin()
    {
        f.registra(true);
        profiloIlleggibile(3);
        DesktopRestGate* root = apriGate();
        AuthedGate* gate = authed(root);
        for (auto wait : {2s, 4s, 6s}) {
            QTRY_COMPARE(clock()->sleepers(), 1);
            clock()->advance(wait);
        }
        QTRY_COMPARE(gate->pagina(), Pagina::Errore);
        QTest::mouseClick(TestUi::pulsante(gate->window(), QStringLiteral("Esci")), Qt::LeftButton);
        QTRY_VERIFY(root->mostraLogin());
        QVERIFY(!RestBackend::instance().auth().uid());
        auto* login = qobject_cast<DesktopRestLogin*>(root->corrente());
        QVERIFY(login);
        QVERIFY(login->email()->text().isEmpty());
        QVERIFY(login->password()->text().isEmpty());
    }

    void oneFailureThenTheRightScreen()
    {
        f.registra(true);
        f.segnaFatturazioneVista();
        profiloIlleggibile(1);
        DesktopRestGate* root = apriGate();
        AuthedGate* gate = authed(root);
        QTRY_COMPARE(clock()->sleepers(), 1);
        QCOMPARE(gate->pagina(), Pagina::Attesa);
        clock()->advance(2s);
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        QVERIFY(qobject_cast<HomeShellDesktop*>(gate->paginaCorrente()));
    }

    void theHomesYearIsOnItsWayBeforeTheShell()
    {
        f.registra(true);
        f.segnaFatturazioneVista();
        profiloIlleggibile(1);
        proxy().requests.clear();
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(clock()->sleepers(), 1);
        QCOMPARE(gate->pagina(), Pagina::Attesa);
        // While the profile is read again, the issued year and the register are already asked, in that order.
        const auto lette = [this] {
            QStringList out;
            for (const RecordingProxy::Request& r : proxy().requests)
                if (r.target.contains(":runQuery"))
                    out << QString::fromUtf8(r.body.mid(r.body.indexOf("collectionId"))).section(u'"', 2, 2);
            return out;
        };
        QTRY_COMPARE(lette().mid(0, 2), (QStringList{"fatture_emesse", "fatture"}));
        clock()->advance(2s);
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        auto* shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        QVERIFY(shell);
        QTRY_VERIFY(shell->findChild<DashboardScreen*>() && shell->findChild<DashboardScreen*>()->completo());
        // The home found them on their way or in: neither is asked again.
        QCOMPARE(lette().count(QStringLiteral("fatture_emesse")), 1);
        QCOMPARE(lette().count(QStringLiteral("fatture")), 1);
    }

    void noProfileOpensTheWizard()
    {
        f.registra(false);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Wizard);
        QCOMPARE(clock()->sleepers(), 0);
    }

    void guidedBillingNotSeenShowsTheBillingScreenOnce()
    {
        f.registra(true);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Fatturazione);
        saltaFatturazione(qobject_cast<ProfiloFatturazioneScreen*>(gate->paginaCorrente()));
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        QVERIFY(TestWait::waitFor(OnboardingService::instance().fatturazioneGuidataVista()));

        // Later starts go straight to the shell.
        f.finestra()->findChild<DesktopRestGate*>()->deleteLater();
        QTRY_VERIFY(f.finestra()->findChildren<DesktopRestGate*>().isEmpty());
        gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
    }

    void unreadableFlagCountsAsSeen()
    {
        f.registra(true);
        auto prefs = std::make_unique<FlagIlleggibile>();
        prefs->values = f.backend.prefs->values;
        f.backend.prefs = prefs.get();
        Platform::install(std::unique_ptr<PreferencesStore>(std::move(prefs)));
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
    }

    void completingTheWizardGoesStraightToTheShell()
    {
        // A new user: the wizard and its billing step, then the shell; the billing data are not asked twice.
        f.registra(false);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Wizard);
        auto* wizard = qobject_cast<ProfiloSetupScreen*>(gate->paginaCorrente());
        QVERIFY(wizard);
        f.screenshot(QStringLiteral("gate_wizard"));
        QTest::mouseClick(wizard->pulsanteContinua(), Qt::LeftButton);
        QTRY_VERIFY(!BvNavigator::pages(gate).isEmpty());
        auto* passo = qobject_cast<ProfiloFatturazioneScreen*>(BvNavigator::pages(gate).last());
        QVERIFY(passo);
        const int letture = proxy().count("/documents/users/");
        saltaFatturazione(passo);
        // The wizard stays on screen while the new profile is read.
        QTRY_VERIFY(proxy().count("/documents/users/") > letture);
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        QVERIFY(TestWait::waitFor(ProfiloService::instance().loadOrThrow()).has_value());
        QVERIFY(TestWait::waitFor(OnboardingService::instance().fatturazioneGuidataVista()));
    }

    void manifest_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("conProfilo");
        QTest::addColumn<Pagina>("pagina");
        QTest::addColumn<QString>("banner"); // the banner's title, empty for none

        QTest::newRow("same version, build number ignored")
            << QByteArray("{\"versione\":\"1.0.25+80\"}") << true << Pagina::Shell << QString();
        QTest::newRow("only three components count")
            << QByteArray("{\"versione\":\"1.0.25.9\"}") << true << Pagina::Shell << QString();
        QTest::newRow("rc is newer and blocks without the flag")
            << QByteArray("{\"versione\":\"1.0.26-rc1\"}") << true << Pagina::Blocco << QString();
        QTest::newRow("text false still blocks") << QByteArray("{\"versione\":\"1.0.26\",\"bloccoAttivo\":\"false\"}")
                                                 << true << Pagina::Blocco << QString();
        QTest::newRow("blocks over the wizard")
            << QByteArray("{\"versione\":\"1.0.26\"}") << false << Pagina::Blocco << QString();
        QTest::newRow("1.1 is newer; JSON false leaves it to the banner")
            << QByteArray("{\"versione\":\"1.1\",\"bloccoAttivo\":false}") << true << Pagina::Shell
            << QStringLiteral("È disponibile Brivana 1.1");
        QTest::newRow("important offer") << QByteArray(
                                                "{\"versione\":\"1.0.26\",\"bloccoAttivo\":false,\"importante\":true}")
                                         << true << Pagina::Shell
                                         << QStringLiteral("Aggiornamento importante: Brivana 1.0.26");
    }
    void manifest()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, conProfilo);
        QFETCH(Pagina, pagina);
        QFETCH(QString, banner);
        f.registra(conProfilo);
        f.segnaFatturazioneVista();
        f.manifesto(json);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), pagina);
        if (pagina != Pagina::Shell)
            return;
        auto* shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        QTRY_VERIFY(shell->banner()->controlloFinito());
        QCOMPARE(shell->banner()->isVisible(), !banner.isEmpty());
        QCOMPARE(shell->banner()->titolo(), banner);
        // The gate's own check has ended too, and left the shell where it was.
        QTRY_VERIFY(gate->controlloVersioneFinito());
        QCOMPARE(gate->pagina(), Pagina::Shell);
    }

    void blockingOfferReplacesAnOpenShell()
    {
        f.registra(true);
        f.segnaFatturazioneVista();
        f.manifesto("{\"versione\":\"1.0.26\",\"note\":\"Correzioni importanti per la fattura elettronica.\","
                    "\"url\":\"http://download.example/brivana.exe\"}",
                    1500);
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        QTRY_COMPARE_WITH_TIMEOUT(gate->pagina(), Pagina::Blocco, 8000);
        auto* page = qobject_cast<AggiornamentoObbligatorio*>(gate->paginaCorrente());
        QVERIFY(page);
        QVERIFY(TestUi::testo(page, QStringLiteral("C'è una versione nuova")));
        QVERIFY(TestUi::testo(page, QStringLiteral("Correzioni importanti per la fattura elettronica.")));
        f.screenshot(QStringLiteral("aggiornamento_obbligatorio"));
        // Escape does not leave the page; a download address that is not https is not opened.
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(gate->pagina(), Pagina::Blocco);
        QTest::mouseClick(page->aggiorna(), Qt::LeftButton);
        auto& launcher = static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(AppLinks::current().downloadPage)});
    }

    void dismissedBannerStaysAwayUntilTheNextVersion()
    {
        f.registra(true, QStringLiteral("Studio Bianchi"));
        f.segnaFatturazioneVista();
        f.manifesto("{\"versione\":\"1.0.26\",\"bloccoAttivo\":false,\"note\":\"Nuovo scadenzario e correzioni.\","
                    "\"url\":\"https://www.brivana.it/download/1.0.26\"}");
        DesktopRestGate* root = apriGate();
        AuthedGate* gate = authed(root);
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        auto* shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        AggiornamentoBanner* banner = shell->banner();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->colore(), QColor(BvColors::indigo));
        QTRY_VERIFY(shell->header()->caricato());
        f.screenshot(QStringLiteral("shell_banner"));

        QTest::mouseClick(banner->scarica(), Qt::LeftButton);
        auto& launcher = static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://www.brivana.it/download/1.0.26"))});
        QVERIFY(banner->isVisible());

        QCOMPARE(banner->chiudi()->toolTip(), QStringLiteral("Ricordamelo alla prossima versione"));
        QTest::mouseClick(banner->chiudi(), Qt::LeftButton);
        QTRY_VERIFY(!banner->isVisible());
        QCOMPARE(Platform::preferences().getString(AggiornamentiService::kChiaveIgnorata), QStringLiteral("1.0.26"));

        // The next start: no banner for 1.0.26; 1.0.27 brings it back.
        for (const auto& [versione, visibile] : {std::pair{"1.0.26", false}, std::pair{"1.0.27", true}}) {
            root->deleteLater();
            QTRY_VERIFY(f.finestra()->findChildren<DesktopRestGate*>().isEmpty());
            f.manifesto("{\"versione\":\"" + QByteArray(versione) + "\",\"bloccoAttivo\":false}");
            root = apriGate();
            gate = authed(root);
            QTRY_COMPARE(gate->pagina(), Pagina::Shell);
            banner = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente())->banner();
            QTRY_VERIFY(banner->controlloFinito());
            QCOMPARE(banner->isVisible(), visibile);
        }
    }

    void importantOfferIgnoresTheDismissal()
    {
        f.registra(true);
        f.segnaFatturazioneVista();
        Platform::preferences().setString(AggiornamentiService::kChiaveIgnorata, QStringLiteral("1.0.26"));
        f.manifesto("{\"versione\":\"1.0.26\",\"bloccoAttivo\":false,\"importante\":true}");
        AuthedGate* gate = authed(apriGate());
        QTRY_COMPARE(gate->pagina(), Pagina::Shell);
        AggiornamentoBanner* banner = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente())->banner();
        QTRY_VERIFY(banner->isVisible());
        QCOMPARE(banner->colore(), QColor(BvColors::amber));
        QVERIFY(!banner->chiudi());
        // No address in the manifest: the download page.
        QTest::mouseClick(banner->scarica(), Qt::LeftButton);
        auto& launcher = static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
        QCOMPARE(launcher.opened, QList<QUrl>{QUrl(AppLinks::current().downloadPage)});
    }
};

QTEST_MAIN(TestGates)
#include "test_gates.moc"
