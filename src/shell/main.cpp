// The Linux host: opens the window, loads the application library from the
// data folder beside the executable and hosts its view.
#include "shell/engine_library.h"
#include "shell/host_arguments.h"
#include "shell/host_window.h"

#include <QApplication>
#include <QDebug>
#include <QDir>

int main(int argc, char** argv)
{
    // Taken before QApplication strips its own options: every argument reaches the app.
    const std::vector<std::string> arguments = entryArguments(argc, argv);

    QApplication qapp(argc, argv);
    const QString data = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    const QByteArray assets = QDir(data).filePath(QStringLiteral("assets")).toUtf8();
    const QByteArray icu = QDir(data).filePath(QStringLiteral("icudtl.dat")).toUtf8();
    const QByteArray appLibrary = QDir(data).filePath(QStringLiteral("libapp.so")).toUtf8();

    QLibrary library(QString::fromUtf8(appLibrary));
    EngineLibrary engine;
    QString error;
    if (!engine.load(library, &error)) {
        qWarning().noquote() << "[host] libreria dell'applicazione non caricata:" << error;
        return 1;
    }

    std::vector<const char*> argvUtf8;
    for (const std::string& a : arguments)
        argvUtf8.push_back(a.c_str());
    BvEngineProperties project{};
    project.struct_size = sizeof(BvEngineProperties);
    project.assets_path = assets.constData();
    project.icu_data_path = icu.constData();
    project.aot_library_path = appLibrary.constData();
    project.entrypoint = "";
    project.entrypoint_argc = int(argvUtf8.size());
    project.entrypoint_argv = argvUtf8.data();

    int code = 0;
    {
        HostWindow window(engine, project);
        if (!window.createTopLevel(QString::fromLatin1(kHostWindowTitle), kHostWindowLogical)) {
            qWarning().noquote() << "[host] vista dell'applicazione non creata";
            return 1;
        }
        code = qapp.exec();
    }
    return code;
}
