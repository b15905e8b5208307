// The Linux host: opens the window, loads the application library from the
// data folder beside the executable and hosts its view.
#include "shell/engine_library.h"
#include "shell/first_frame_probe.h"
#include "shell/host_arguments.h"
#include "shell/host_window.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &c, 1);
}

// The desktop session ends programs with SIGTERM: treat it as a close
// request, so the window closes the normal way and the exit code is 0.
void closeOnTerminate(QWidget& window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char c;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &c, 1);
        window.close();
    });
    struct sigaction sa = {};
    sa.sa_handler = onTerminate;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Taken before QApplication strips its own options: every argument reaches the app.
    const std::vector<std::string> arguments = entryArguments(argc, argv);

    // One heap arena for every thread, as the application keeps its heap: this
    // holds only for threads started afterwards, and the toolkit starts its own
    // with QApplication. A thread left with an arena of its own keeps the free
    // top of it, which trimming never gives back.
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif

    // The library is loaded once the toolkit is up. Loading it on a second thread
    // meanwhile gained nothing: the dynamic loader lets one thread load at a
    // time, and the toolkit loads its display plugin in the same moments.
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
        closeOnTerminate(window);
        FirstFrameProbe::watch(window);
        code = qapp.exec();
    }
    return code;
}
