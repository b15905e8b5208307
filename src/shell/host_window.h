#pragma once

#include "shell/engine_library.h"
#include "shell/host_geometry.h"

#include <QWidget>
#include <string>
#include <vector>

// The one top-level window: it hosts the engine's view and becomes visible
// only once the engine has produced its first frame.
class HostWindow : public QWidget
{
public:
    HostWindow(const EngineLibrary& engine, const BvEngineProperties& project);
    ~HostWindow() override;

    // False when the engine or its view cannot be created.
    bool createTopLevel(const QString& title, const HostRect& logical);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool onWindowCreated();
    void destroyController();
    static void showOnFirstFrame(void* self);

    const EngineLibrary& m_engine;
    BvEngineProperties m_project;
    BvViewControllerRef m_controller = nullptr;
};
