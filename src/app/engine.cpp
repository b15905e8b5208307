// The application's side of the engine embedding interface.
#include "shell/engine_api.h"

#include "app/app_entry.h"
#include "app/app_view.h"

#include <cmath>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>

struct BvPluginRegistrar_
{
    BvEngine_* engine = nullptr;
    QString name;
};

struct BvEngine_
{
    QStringList arguments;
    QString dataDir;
    QStringList registeredPlugins;
    std::vector<std::unique_ptr<BvPluginRegistrar_>> registrars;
    BvNextFrameCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
    AppView* view = nullptr;
};

struct BvView_
{
    QPointer<AppView> widget;
};

struct BvViewController_
{
    std::unique_ptr<BvEngine_> engine;
    BvView_ view;
};

extern "C" {

BvEngineRef BvEngineCreate(const BvEngineProperties* properties)
{
    if (!properties || properties->struct_size < sizeof(BvEngineProperties))
        return nullptr;
    auto engine = std::make_unique<BvEngine_>();
    for (int i = 0; i < properties->entrypoint_argc; ++i)
        engine->arguments << QString::fromUtf8(properties->entrypoint_argv[i]);
    if (properties->aot_library_path)
        engine->dataDir = QFileInfo(QString::fromUtf8(properties->aot_library_path)).absolutePath();
    return engine.release();
}

bool BvEngineDestroy(BvEngineRef engine)
{
    delete engine;
    return true;
}

BvViewControllerRef BvViewControllerCreate(int width, int height, BvEngineRef engine)
{
    auto controller = std::make_unique<BvViewController_>();
    controller->engine.reset(engine);
    if (!engine || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return controller.release(); // lacks its engine or its view: the host gives up

    auto* view = new AppView;
    const qreal ratio = view->devicePixelRatioF();
    view->resize(int(width / ratio), int(height / ratio));
    controller->view.widget = view;
    engine->view = view;
    if (!AppEntry::start(engine->arguments, engine->dataDir, *view)) {
        delete view;
        controller->view.widget = nullptr;
    }
    return controller.release();
}

void BvViewControllerDestroy(BvViewControllerRef controller)
{
    if (!controller)
        return;
    if (controller->view.widget)
        controller->view.widget->deleteLater();
    AppEntry::stop();
    delete controller;
}

BvEngineRef BvViewControllerGetEngine(BvViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

BvViewRef BvViewControllerGetView(BvViewControllerRef controller)
{
    return controller && controller->view.widget ? &controller->view : nullptr;
}

void BvViewControllerForceRedraw(BvViewControllerRef controller)
{
    if (controller && controller->view.widget)
        controller->view.widget->forceRedraw();
}

bool BvViewControllerHandleTopLevelWindowProc(BvViewControllerRef, void*, unsigned int, uintptr_t, intptr_t, intptr_t*)
{
    return false; // Qt delivers its own events on this platform
}

void* BvViewGetNativeWindow(BvViewRef view)
{
    return view ? static_cast<QWidget*>(view->widget.data()) : nullptr;
}

BvPluginRegistrarRef BvEngineGetRegistrarForPlugin(BvEngineRef engine, const char* pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    auto registrar = std::make_unique<BvPluginRegistrar_>();
    registrar->engine = engine;
    registrar->name = QString::fromUtf8(pluginName);
    engine->registrars.push_back(std::move(registrar));
    return engine->registrars.back().get();
}

void BvPluginRegistrarRegister(BvPluginRegistrarRef registrar)
{
    if (!registrar)
        return;
    registrar->engine->registeredPlugins << registrar->name;
    AppEntry::pluginRegistered(registrar->name);
}

void BvEngineSetNextFrameCallback(BvEngineRef engine, BvNextFrameCallback callback, void* userData)
{
    if (!engine)
        return;
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
    if (engine->view) {
        engine->view->setNextFrameCallback([callback, userData] {
            if (callback)
                callback(userData);
        });
    }
}

void BvEngineReloadSystemFonts(BvEngineRef) {}

unsigned int BvGetDpiForMonitor(void*)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    // Logical dpi is what the desktop's scale setting says; 96 means 100 %.
    return unsigned(std::lround(screen->logicalDotsPerInch() * screen->devicePixelRatio()));
}

void BvEngineResyncOutputStreams(void) {}

} // extern "C"
