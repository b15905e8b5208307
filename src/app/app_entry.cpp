#include "app/app_entry.h"

#include "app/app_view.h"
#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "config/app_links.h"
#include "config/impostazioni_documenti.h"
#include "config/impostazioni_mappa.h"
#include "config/impostazioni_integrazioni.h"
#include "core/errors.h"
#include "core/fuso_orario.h"
#include "core/memoria_heap.h"
#include "screens/home/brivana_app.h"
#include "services/home/aggiornamenti_service.h"
#include "services/profilo/rates_service.h"
#include "theme/brivana_theme.h"
#include "widgets/glass_background.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QCoroTask>

namespace AppEntry {
namespace {

QStringList& plugins()
{
    static QStringList list;
    return list;
}

// The settings file: beside the program, else in the user's configuration folder.
QString fileImpostazioni()
{
    const QStringList candidati{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("backend.ini")),
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
            .filePath(QStringLiteral("Brivana/backend.ini")),
    };
    for (const QString& c : candidati)
        if (QFileInfo::exists(c))
            return c;
    return {};
}

QString traduzioni(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("translations"));
}

// Fonts, locale and theme, once, before the first widget of the application.
void preparaAspetto(const QString& dataDir)
{
    static bool fatto = false;
    if (fatto)
        return;
    fatto = true;
    BvTheme::loadFonts(QDir(dataDir).filePath(QStringLiteral("fonts")));
    BrivanaApp::preparaAspetto(traduzioni(dataDir));
}

// The stored session, then the rates it decides. A session that cannot be
// restored starts signed out, so this never fails.
QCoro::Task<> ripristina(QCoro::Task<> sessione)
{
    try {
        co_await std::move(sessione);
    } catch (const std::exception& e) {
        qInfo().noquote() << "[avvio] sessione non ripristinata: " + errorText(e);
    }
    co_await RatesService::instance().load();
}

// Each step waits for the one before; every step handles its own failures,
// so the application is always shown.
QCoro::Task<> avvia(QPointer<AppView> view, QString dataDir, QCoro::Task<> sessione)
{
    co_await ripristina(std::move(sessione));
    co_await AggiornamentiService::inizializza();
    if (!view)
        co_return;
    preparaAspetto(dataDir);
    view->setContent(new BrivanaApp(traduzioni(dataDir)));
}

} // namespace

bool start(const QStringList& arguments, const QString& dataDir, AppView& view)
{
    Q_UNUSED(arguments); // the application reads none
    MemoriaHeap::trattieni();
    FusoOrario::leggiUnaVolta();
    const QString impostazioni = fileImpostazioni();
    BackendSettings::setCurrent(BackendSettings::fromFile(impostazioni));
    AppLinks::setCurrent(AppLinks::fromFile(impostazioni));
    ImpostazioniDocumenti::setCurrent(ImpostazioniDocumenti::fromFile(impostazioni));
    ImpostazioniMappa::setCurrent(ImpostazioniMappa::fromFile(impostazioni));
    ImpostazioniIntegrazioni::setCurrent(ImpostazioniIntegrazioni::fromFile(impostazioni));
    // The first page stands on the full-view gradient, the costliest part of
    // its first frame: it is drawn on a worker thread in the meantime.
    GlassBackground::prepara(view.size(), view.devicePixelRatioF());
    if (!RestBackend::instance().auth().haSessioneSalvata()) {
        // Nobody signed in last time: the restore can only end signed out and
        // the rates, with no session, fall back to their defaults, so the login
        // is shown at once. The keychain's answer (and an old token it takes
        // over) comes after its first frame; a sign-in meanwhile wins.
        AggiornamentiService::inizializza(); // waits on nothing: done when it returns
        preparaAspetto(dataDir);
        view.setContent(new BrivanaApp(traduzioni(dataDir)));
        view.afterFirstFrame([] { ripristina(RestBackend::instance().init()); });
        return true;
    }
    // The stored session is asked of the keychain first. Its questions travel
    // over D-Bus from the event loop: the fonts and the theme load in the same
    // loop right after the first one is sent, while the answer is on its way.
    QCoro::Task<> sessione = RestBackend::instance().init();
    QTimer::singleShot(0, QCoreApplication::instance(), [dataDir] { preparaAspetto(dataDir); });
    avvia(&view, dataDir, std::move(sessione));
    return true;
}

void stop() {}

void pluginRegistered(const QString& name)
{
    plugins() << name;
    qDebug().noquote() << "[motore] plugin registrato:" << name;
}

QStringList registeredPlugins()
{
    return plugins();
}

} // namespace AppEntry
