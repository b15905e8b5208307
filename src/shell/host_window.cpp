#include "shell/host_window.h"

#include "shell/host_plugins.h"

#include <QCloseEvent>
#include <QDebug>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr const char* kGeometriaChiave = "finestra/geometria";

// The window's size and place between runs, in the user's configuration folder.
QSettings hostImpostazioni()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Brivana"), QStringLiteral("finestra"));
}

} // namespace

HostWindow::HostWindow(const EngineLibrary& engine, const BvEngineProperties& project)
    : m_engine(engine), m_project(project)
{}

HostWindow::~HostWindow()
{
    destroyController();
}

bool HostWindow::createTopLevel(const QString& title, const HostRect& logical)
{
    const unsigned dpi = m_engine.dpiForMonitor(nullptr);
    const HostRect physical = scaleForDpi(logical, dpi);
    // Qt places windows in device-independent pixels: undo its own scale so
    // the window gets exactly the physical rectangle computed above.
    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    setWindowTitle(title);
    setGeometry(int(physical.x / ratio), int(physical.y / ratio), int(physical.width / ratio),
                int(physical.height / ratio));
    // Where the user left it last time; Qt moves it back onto a screen that is still there.
    const QByteArray salvata = hostImpostazioni().value(QLatin1String(kGeometriaChiave)).toByteArray();
    if (!salvata.isEmpty() && !restoreGeometry(salvata))
        qDebug().noquote() << "[host] geometria salvata non leggibile, uso quella iniziale";
    return onWindowCreated();
}

bool HostWindow::onWindowCreated()
{
    destroyController();
    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    m_controller = m_engine.controllerCreate(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)),
                                             m_engine.engineCreate(&m_project));
    if (!m_controller)
        return false;
    BvEngineRef engine = m_engine.controllerEngine(m_controller);
    BvViewRef view = m_engine.controllerView(m_controller);
    if (!engine || !view)
        return false;

    RegisterHostPlugins(engine, {m_engine.registrarFor, m_engine.registerWith});

    auto* content = static_cast<QWidget*>(m_engine.nativeWindow(view));
    if (!content)
        return false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    content->setFocus();

    m_engine.setNextFrameCallback(engine, &HostWindow::showOnFirstFrame, this);
    m_engine.forceRedraw(m_controller);
    return true;
}

void HostWindow::showOnFirstFrame(void* self)
{
    auto* w = static_cast<HostWindow*>(self);
    if (w->windowState() & Qt::WindowMaximized)
        w->showMaximized();
    else
        w->showNormal();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // The view goes with the window, as on Windows at WM_DESTROY.
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        hostImpostazioni().setValue(QLatin1String(kGeometriaChiave), saveGeometry());
        destroyController();
    }
}

void HostWindow::destroyController()
{
    if (!m_controller)
        return;
    BvViewControllerRef c = m_controller;
    m_controller = nullptr;
    m_engine.controllerDestroy(c);
}
