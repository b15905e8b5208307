#include "support/screens_fixture.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "config/app_links.h"
#include "platform/app_version.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/preferences_store.h"
#include "platform/url_launcher.h"
#include "services/home/aggiornamenti_service.h"
#include "services/accesso/onboarding_service.h"
#include "support/wait_for.h"
#include "support/ui_test.h"

#include <QVBoxLayout>

bool ScreensFixture::start()
{
    if (!backend.start()) {
        error = backend.error;
        return false;
    }
    TestUi::installTheme();
    m_window = std::make_unique<QWidget>();
    m_window->resize(kFinestra);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_window->show();
    reset();
    return true;
}

void ScreensFixture::reset()
{
    if (m_window) {
        QList<QPointer<QWidget>> contenuto;
        for (QObject* c : m_window->children())
            if (auto* w = qobject_cast<QWidget*>(c))
                contenuto << w;
        for (const QPointer<QWidget>& w : contenuto)
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    backend.reset();
    Platform::install(std::unique_ptr<UrlLauncher>(std::make_unique<RecordingUrlLauncher>()));
    Platform::install(std::unique_ptr<Clipboard>(std::make_unique<MemoryClipboard>()));
    Platform::install(std::unique_ptr<AppVersionSource>(
        std::make_unique<FixedAppVersion>(AppVersionInfo{QStringLiteral("1.0.25"), QStringLiteral("71")})));
    TestWait::waitFor(AggiornamentiService::inizializza());
    AppLinks links = AppLinks::defaults();
    links.productSite = backend.proxy->baseUrl().toString() + QStringLiteral("/sito");
    AppLinks::setCurrent(links);
    manifestoAssente();
}

void ScreensFixture::mostra(QWidget* content)
{
    m_window->layout()->addWidget(content);
    content->show();
}

void ScreensFixture::manifesto(const QByteArray& json, int delayMs)
{
    RecordingProxy::Reply r;
    r.status = 200;
    r.body = json;
    r.delayMs = delayMs;
    backend.proxy->script("GET", "/sito/versione.json", r);
}

void ScreensFixture::manifestoAssente(int status)
{
    RecordingProxy::Reply r;
    r.status = status;
    r.body = "{}";
    backend.proxy->script("GET", "/sito/versione.json", r);
}

QString ScreensFixture::registra(bool conProfilo, const QString& ragioneSociale)
{
    const QString uid = backend.signUp();
    if (conProfilo)
        scriviDocumentoUtente(ValueMap{{"profilo", ValueMap{{"ragioneSociale", Value(ragioneSociale)}}}});
    return uid;
}

void ScreensFixture::scriviDocumentoUtente(const ValueMap& campi)
{
    const QString uid = RestBackend::instance().auth().uid().value_or(QString());
    TestWait::waitFor(RestBackend::instance().db().setDoc(QStringLiteral("users/") + uid, campi, true));
}

void ScreensFixture::segnaFatturazioneVista()
{
    TestWait::waitFor(OnboardingService::instance().segnaFatturazioneGuidata());
}

void ScreensFixture::screenshot(const QString& name) const
{
    TestUi::screenshot(m_window.get(), name);
}
