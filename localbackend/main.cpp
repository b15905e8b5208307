/*
 * Checks the command line, opens the backend on the data folder, then runs two HTTP servers on the
 * loopback address, one for the sandbox pages and one for the API, until a stop signal ends the
 * event loop. The pages server listens first, as its bound port goes into the sandbox's base URL.
 * The backend is declared before both servers and so outlives them. The exit code is 2 for a bad
 * argument, 1 for a port that cannot be bound or an exception, and otherwise the event loop's own.
 */
#include "localbackend/backend.h"
#include "localbackend/http_front_end.h"
#include "localbackend/request_origin.h"
#include "localbackend/sandbox_pages.h"
#include "localbackend/storage_api.h"

#include "core/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Joins the signal handler to the event loop: the handler writes to end 1 and the notifier reads
// from end 0.
int signalPipe[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed; quitting
// the application has to wait for the notifier.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so the database is closed cleanly.
void installStopSignals(QCoreApplication& app)
{
    // Without the pair no handler is installed, and the signals keep the action they had before.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char c;
        // The byte has to be taken out, or the socket would stay readable and the notifier would
        // fire again.
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        app.quit();
    });
    // The handlers go in last, once the pair and the notifier they depend on exist.
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever this process creates (SQLite's own side files included) is the owner's alone.
    ::umask(0077);
    // Answers of megabytes are built on several threads: a fixed threshold keeps
    // them in mappings of their own that go back when freed, where the moving
    // default would soon keep them in each thread's heap.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brivana-local-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Firebase protocols Brivana uses (identity, documents, functions, storage) on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on; 0 picks a free one."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder of the SQLite file and the outbox."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption project(QStringLiteral("project"), QStringLiteral("Project id."), QStringLiteral("ID"),
                                     QStringLiteral("demo-brivana"));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("JSON file of accounts and documents to load."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption sandboxPort(QStringLiteral("sandbox-port"),
                                         QStringLiteral(
                                             "Port of the sandbox pages (signing, payment); 0 picks a free one."),
                                         QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption storageQuota(QStringLiteral("storage-quota"),
                                          QStringLiteral("Megabytes one account may keep in storage."),
                                          QStringLiteral("MB"),
                                          QString::number(StorageApi::defaultQuotaBytes / (1024 * 1024)));
    parser.addOptions({port, data, project, seed, sandboxPort, storageQuota});
    // On --help or an unknown option process() ends the program itself, so the checks below see
    // only options that parsed.
    parser.process(app);

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    // The upper bound matters because the number is cast to quint16 later: 65536 would turn into 0
    // and silently pick a free port.
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "[localbackend] --port needs a number from 0 to 65535\n");
        return 2;
    }
    const uint sandboxPortNumber = parser.value(sandboxPort).toUInt(&portOk);
    if (!portOk || sandboxPortNumber > 65535) {
        std::fprintf(stderr, "[localbackend] --sandbox-port needs a number from 0 to 65535\n");
        return 2;
    }
    const qint64 quotaMb = parser.value(storageQuota).toLongLong(&portOk);
    // The limit of 2^30 megabytes keeps the conversion to bytes within qint64, as 2^30 * 2^20 is
    // 2^50. Zero is accepted.
    if (!portOk || quotaMb < 0 || quotaMb > qint64(1) << 30) {
        std::fprintf(stderr, "[localbackend] --storage-quota needs a number of megabytes\n");
        return 2;
    }
    if (!parser.isSet(data)) {
        std::fprintf(stderr, "[localbackend] --data DIR is required\n");
        return 2;
    }

    try {
        Backend backend(parser.value(data), parser.value(project));
        backend.setStorageQuota(quotaMb * 1024 * 1024);
        // Loaded before either server listens, so the first request already finds the seeded
        // accounts and documents.
        if (parser.isSet(seed))
            backend.loadSeed(parser.value(seed));

        // The pages a customer opens from a link: small forms, so small bodies.
        HttpFrontEnd pages([&backend](const ApiRequest& request) { return backend.sandbox().handle(request); },
                           64 * 1024);
        const quint16 pagesBound = pages.listen(QHostAddress::LocalHost, quint16(sandboxPortNumber));
        if (pagesBound == 0) {
            std::fprintf(stderr, "[localbackend] cannot listen on 127.0.0.1:%u for the sandbox pages\n",
                         sandboxPortNumber);
            return 1;
        }
        // With port 0 the system picks the number, so the URL is built from the port that was
        // bound, not from the one asked for.
        backend.sandbox().setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(pagesBound));

        HttpFrontEnd server(backend);
        const quint16 bound = server.listen(QHostAddress::LocalHost, quint16(portNumber));
        if (bound == 0) {
            std::fprintf(stderr, "[localbackend] cannot listen on 127.0.0.1:%u\n", portNumber);
            return 1;
        }
        RequestOrigin::addOwnPort(pagesBound);
        RequestOrigin::addOwnPort(bound);
        installStopSignals(app);
        // Before the API line: whoever waits for "listening on" has read this one already.
        std::printf("sandbox pages on http://127.0.0.1:%u\n", unsigned(pagesBound));
        std::printf("listening on http://127.0.0.1:%u\n", unsigned(bound));
        // Output to a pipe is buffered in full, so without the flush a process waiting for these
        // lines could wait as long as the server runs.
        std::fflush(stdout);
        const int rc = app.exec();
        std::fprintf(stderr, "[localbackend] stopped\n");
        return rc;
    } catch (const std::exception& e) {
        // Errors thrown while opening the backend or loading the seed end up here too, after the
        // objects built inside the try block have been destroyed.
        std::fprintf(stderr, "[localbackend] %s\n", qPrintable(errorText(e)));
        return 1;
    }
}
