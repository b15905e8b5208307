#pragma once

#include <QString>
#include <QStringList>

class AppView;

// The application's entry point, run when the host creates the view.
namespace AppEntry {

// False when the application cannot start in this process.
bool start(const QStringList& arguments, const QString& dataDir, AppView& view);
void stop();
void pluginRegistered(const QString& name);
// What the host registered, in order (for diagnostics and tests).
QStringList registeredPlugins();

} // namespace AppEntry
