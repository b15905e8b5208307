// Update check, AI consent, biometrics and the onboarding flag.
#include "config/app_links.h"
#include "platform/app_version.h"
#include "platform/device_auth.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/secure_store.h"
#include "services/accesso/biometric_service.h"
#include "services/accesso/onboarding_service.h"
#include "services/assistente/ai_consent_service.h"
#include "services/home/aggiornamenti_service.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QHttpServer>
#include <QTest>

namespace {
MemorySecureStore* g_secure = nullptr;
ScriptedDeviceAuth* g_device = nullptr;
} // namespace

class TestAppServices : public QObject
{
    Q_OBJECT

    QHttpServer m_server;
    quint16 m_port = 0;
    QByteArray m_manifest;
    int m_status = 200;
    int m_requests = 0;

private Q_SLOTS:
    void initTestCase()
    {
        m_server.route(QStringLiteral("/versione.json"), [this](const QHttpServerRequest&) {
            ++m_requests;
            return QHttpServerResponse("application/json", m_manifest, QHttpServerResponder::StatusCode(m_status));
        });
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(m_port != 0);
        AppLinks links = AppLinks::defaults();
        links.productSite = QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
        links.downloadPage = QStringLiteral("https://www.brivana.it/download");
        AppLinks::setCurrent(links);
    }

    void init()
    {
        Platform::installTestDoubles();
        auto secure = std::make_unique<MemorySecureStore>();
        g_secure = secure.get();
        Platform::install(std::unique_ptr<SecureStore>(std::move(secure)));
        auto device = std::make_unique<ScriptedDeviceAuth>();
        g_device = device.get();
        Platform::install(std::unique_ptr<DeviceAuth>(std::move(device)));
        AggiornamentiService::reimposta();
        m_status = 200;
        m_requests = 0;
    }

    void confronta_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("segno");
        QTest::newRow("build number ignored") << "1.0.25+80"
                                              << "1.0.25" << 0;
        QTest::newRow("patch newer") << "1.0.26"
                                     << "1.0.25" << 1;
        QTest::newRow("minor newer, fewer components") << "1.1"
                                                       << "1.0.25" << 1;
        QTest::newRow("fourth component ignored") << "1.0.25.9"
                                                  << "1.0.25" << 0;
        QTest::newRow("rc digits joined") << "1.0.26-rc1"
                                          << "1.0.25" << 1;
        QTest::newRow("older") << "1.0.9"
                               << "1.0.25" << -1;
        QTest::newRow("blank pieces are 0") << " 2..x"
                                            << "1.9.9" << 1;
    }
    void confronta()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, segno);
        const int r = AggiornamentiService::confronta(a, b);
        QCOMPARE((r > 0) - (r < 0), segno);
    }

    void pezziDropsNonDigits()
    {
        QCOMPARE(AggiornamentiService::pezzi(QStringLiteral("1.0.26-rc1")), (std::vector<int>{1, 0, 261}));
    }

    void manifesto_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("offerta");
        QTest::addColumn<bool>("blocco");
        QTest::addColumn<bool>("importante");
        QTest::addColumn<QString>("url");
        QTest::newRow("same version with build")
            << QByteArray("{\"versione\":\"1.0.25+80\"}") << false << false << false << "";
        QTest::newRow("newer without flag blocks")
            << QByteArray("{\"versione\":\"1.0.26\"}") << true << true << false << "https://www.brivana.it/download";
        QTest::newRow("only JSON false unblocks")
            << QByteArray("{\"versione\":\"1.0.26\",\"bloccoAttivo\":false,\"url\":\"https://x.it/d\"}") << true
            << false << false << "https://x.it/d";
        QTest::newRow("text false still blocks") << QByteArray("{\"versione\":\"1.0.26\",\"bloccoAttivo\":\"false\"}")
                                                 << true << true << false << "https://www.brivana.it/download";
        QTest::newRow("importante only when true")
            << QByteArray("{\"versione\":\"1.1\",\"importante\":true,\"bloccoAttivo\":false}") << true << false << true
            << "https://www.brivana.it/download";
        QTest::newRow("numeric version as text")
            << QByteArray("{\"versione\":2}") << true << true << false << "https://www.brivana.it/download";
        QTest::newRow("no version") << QByteArray("{\"note\":\"x\"}") << false << false << false << "";
        QTest::newRow("not an object") << QByteArray("[1]") << false << false << false << "";
    }
    void manifesto()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, offerta);
        QFETCH(bool, blocco);
        QFETCH(bool, importante);
        QFETCH(QString, url);
        const auto a = AggiornamentiService::daManifesto(json, QStringLiteral("1.0.25"),
                                                         QStringLiteral("https://www.brivana.it/download"));
        QCOMPARE(a.has_value(), offerta);
        if (a) {
            QCOMPARE(a->bloccoAttivo, blocco);
            QCOMPARE(a->importante, importante);
            QCOMPARE(a->url, url);
        }
    }

    void onlyHttpsDownloadsAreOpened_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("aperto");
        QTest::newRow("https") << "https://www.brivana.it/d/1.0.26.exe"
                               << "https://www.brivana.it/d/1.0.26.exe";
        QTest::newRow("http") << "http://evil.example/x.exe"
                              << "https://www.brivana.it/download";
        QTest::newRow("file") << "file:///C:/x.exe"
                              << "https://www.brivana.it/download";
        QTest::newRow("garbage") << "::"
                                 << "https://www.brivana.it/download";
    }
    void onlyHttpsDownloadsAreOpened()
    {
        QFETCH(QString, url);
        QFETCH(QString, aperto);
        Aggiornamento a;
        a.url = url;
        QCOMPARE(AggiornamentiService::indirizzoSicuro(a, QStringLiteral("https://www.brivana.it/download")), aperto);
    }

    void disponibileOverHttp()
    {
        TestWait::waitFor(AggiornamentiService::inizializza()); // the test doubles say 1.0.25
        QCOMPARE(AggiornamentiService::versioneCorrente(), QStringLiteral("1.0.25"));

        m_manifest = "{\"versione\":\"1.0.26\",\"note\":\"Novità\",\"bloccoAttivo\":false}";
        auto offerta = TestWait::waitFor(AggiornamentiService::disponibile());
        QVERIFY(offerta);
        QCOMPARE(offerta->note, QStringLiteral("Novità"));

        m_status = 404;
        QVERIFY(!TestWait::waitFor(AggiornamentiService::disponibile()));
        m_status = 200;
        m_manifest = "<html>";
        QVERIFY(!TestWait::waitFor(AggiornamentiService::disponibile()));
        QCOMPARE(m_requests, 3);
    }

    void unreachableManifestGivesNothing()
    {
        AppLinks links = AppLinks::current();
        const AppLinks saved = links;
        links.productSite = QStringLiteral("http://127.0.0.1:1");
        AppLinks::setCurrent(links);
        QVERIFY(!TestWait::waitFor(AggiornamentiService::disponibile()));
        AppLinks::setCurrent(saved);
    }

    void devVersionMakesNoRequest()
    {
        Platform::install(std::unique_ptr<AppVersionSource>(
            std::make_unique<FixedAppVersion>(AppVersionInfo{QStringLiteral("dev"), QString()})));
        TestWait::waitFor(AggiornamentiService::inizializza());
        QVERIFY(!TestWait::waitFor(AggiornamentiService::disponibile()));
        QCOMPARE(m_requests, 0);
    }

    void dismissedVersionIsRemembered()
    {
        QVERIFY(!TestWait::waitFor(AggiornamentiService::giaIgnorata(QStringLiteral("1.0.26"))));
        TestWait::waitFor(AggiornamentiService::ignora(QStringLiteral("1.0.26")));
        QVERIFY(TestWait::waitFor(AggiornamentiService::giaIgnorata(QStringLiteral("1.0.26"))));
        QVERIFY(!TestWait::waitFor(AggiornamentiService::giaIgnorata(QStringLiteral("1.0.27"))));
    }

    void consentIsStoredOnlyAsOne()
    {
        AiConsentService& s = AiConsentService::instance();
        int asked = 0;
        std::optional<bool> answer = false;
        const AiConsentService::Domanda domanda = [&]() -> QCoro::Task<std::optional<bool>> {
            ++asked;
            co_return answer;
        };

        QVERIFY(!TestWait::waitFor(s.assicuraConsenso(domanda))); // "Annulla"
        QVERIFY(!g_secure->values.contains(AiConsentService::kChiave));
        answer = std::nullopt; // closed another way, or its screen is gone
        QVERIFY(!TestWait::waitFor(s.assicuraConsenso(domanda)));
        answer = true;
        QVERIFY(TestWait::waitFor(s.assicuraConsenso(domanda)));
        QCOMPARE(g_secure->values.value(AiConsentService::kChiave), QStringLiteral("1"));
        QVERIFY(TestWait::waitFor(s.assicuraConsenso(domanda)));
        QCOMPARE(asked, 3); // no question once granted

        g_secure->values.insert(AiConsentService::kChiave, QStringLiteral("true"));
        QVERIFY(!TestWait::waitFor(s.giaConcesso())); // only "1" counts

        TestWait::waitFor(s.revoca());
        QVERIFY(!TestWait::waitFor(s.giaConcesso()));
    }

    void consentFailuresOfTheStore()
    {
        AiConsentService& s = AiConsentService::instance();
        int asked = 0;
        const AiConsentService::Domanda domanda = [&]() -> QCoro::Task<std::optional<bool>> {
            ++asked;
            co_return true;
        };
        g_secure->failWrites = true;
        QVERIFY(TestWait::waitFor(s.assicuraConsenso(domanda))); // runs this time
        QVERIFY(TestWait::waitFor(s.assicuraConsenso(domanda)));
        QCOMPARE(asked, 2); // and asks again next time

        g_secure->failReads = true;
        QVERIFY(!TestWait::waitFor(s.giaConcesso()));
    }

    void biometrics_data()
    {
        QTest::addColumn<bool>("supported");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("disponibile");
        QTest::addColumn<QString>("etichetta");
        QTest::newRow("no hardware") << false << QStringList() << false << "impronta";
        QTest::newRow("face only") << true << QStringList{QStringLiteral("face")} << true << "volto";
        QTest::newRow("face and finger") << true << QStringList{"face", "fingerprint"} << true << "impronta";
        QTest::newRow("nothing enrolled") << true << QStringList() << false << "impronta";
    }
    void biometrics()
    {
        QFETCH(bool, supported);
        QFETCH(QStringList, kinds);
        QFETCH(bool, disponibile);
        QFETCH(QString, etichetta);
        g_device->supported = supported;
        g_device->biometrics = kinds;
        BiometricService& b = BiometricService::instance();
        QCOMPARE(TestWait::waitFor(b.disponibile()), disponibile);
        QCOMPARE(TestWait::waitFor(b.etichetta()), etichetta);
        TestWait::waitFor(b.setLock(true));
        QCOMPARE(g_secure->values.value(BiometricService::kChiave), QStringLiteral("1"));
        QCOMPARE(TestWait::waitFor(b.lockAttivo()), disponibile);
        TestWait::waitFor(b.setLock(false));
        QCOMPARE(g_secure->values.value(BiometricService::kChiave), QStringLiteral("0"));
        QVERIFY(!TestWait::waitFor(b.lockAttivo()));
    }

    void onboardingFlag()
    {
        OnboardingService& o = OnboardingService::instance();
        QVERIFY(!TestWait::waitFor(o.fatturazioneGuidataVista()));
        TestWait::waitFor(o.segnaFatturazioneGuidata());
        QVERIFY(TestWait::waitFor(o.fatturazioneGuidataVista()));
        QCOMPARE(Platform::preferences().getString(OnboardingService::kChiave), std::optional<QString>("true"));
    }
};

QTEST_MAIN(TestAppServices)
#include "test_app_services.moc"
