/*
 * Prepares the process a screen benchmark runs in, gives it a backend and a session, and works out
 * its figures. Construction settles the heap and the platform first, then the application, the
 * time zone and the theme. avvia or avviaGrande comes next, because diretto takes the address and
 * the project from the fixture's backend. Both ways of starting stop the backend of the previous
 * seed, so one object can go through several seeds.
 */
#include "bench_support.h"

#include "backend/backend_settings.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_http.h"
#include "core/fuso_orario.h"
#include "core/memoria_heap.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

// Before the application exists: a chosen platform wins, and the heap is set
// before the toolkit starts its threads (each would keep an arena of its own).
int& primaDellApplicazione(int& argc)
{
    MemoriaHeap::trattieni();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

// The early setup hangs on the argument of QApplication because members are built before the body
// runs, where it would come too late. argc goes through by reference: QApplication needs the
// caller's variable for its whole life.
BancoProva::BancoProva(int& argc, char** argv)
    : m_app(std::make_unique<QApplication>(primaDellApplicazione(argc), argv)), m_out(stdout)
{
    // The time zone as the application keeps it.
    FusoOrario::leggiUnaVolta();
    TestUi::installTheme();
}

BancoProva::~BancoProva()
{
    m_f.stop();
}

bool BancoProva::avvia(const QString& seme)
{
    m_f.stop();
    if (m_f.start(seme))
        return true;
    m_out << "the local backend did not start: " << m_f.error << Qt::endl;
    return false;
}

bool BancoProva::avviaGrande(const QString& seme, int entroMs)
{
    m_f.stop();
    LocalBackendProcess& b = m_f.backend;
    QProcess carica;
    carica.setStandardErrorFile(b.logFile(), QIODevice::Append);
    // Same data folder and project as the fixture's backend, so the later start finds what this
    // run loaded.
    carica.start(LocalBackendProcess::executable(),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), b.dataDir(),
                  QStringLiteral("--project"), b.projectId(), QStringLiteral("--seed"), seme});
    QElapsedTimer t;
    t.start();
    bool pronto = false;
    // It listens once the seed is in.
    while (!pronto && carica.state() != QProcess::NotRunning && t.elapsed() < entroMs) {
        // Lines already buffered are taken first. The wait is cut to 500 ms so that the loop keeps
        // looking at the deadline and at whether the loader has ended.
        if (!carica.canReadLine())
            carica.waitForReadyRead(500);
        while (carica.canReadLine())
            pronto = pronto || carica.readLine().startsWith("listening on ");
    }
    carica.terminate();
    if (!carica.waitForFinished(30000))
        carica.kill();
    if (!pronto) {
        m_out << "the local backend did not load " << seme << " within " << entroMs / 1000 << " s: " << b.serverLog()
              << Qt::endl;
        return false;
    }
    return avvia(QString());
}

void BancoProva::diretto()
{
    BackendSettings::setCurrent(BackendSettings::forLocalBackend(m_f.backend.baseUrl().toString(),
                                                                 m_f.backend.projectId(),
                                                                 QString::fromLatin1(BackendFixture::kApiKey)));
}

void BancoProva::accedi(const QString& email, const QString& password)
{
    TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));
}

void BancoProva::esci()
{
    TestWait::waitFor(RestBackend::instance().auth().signOut());
}

bool BancoProva::reteFerma()
{
    return RestHttp::inFlight() == 0;
}

bool BancoProva::aspetta(const std::function<bool()>& fatto, int entroMs)
{
    QElapsedTimer t;
    t.start();
    // Only so a wait that nothing ends still sees its deadline.
    QTimer sveglia;
    sveglia.start(50);
    // The condition is tested before the deadline, so one that already holds gives true even with
    // `entroMs` at 0.
    while (!fatto()) {
        if (t.elapsed() > entroMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace BancoMisure {

// Sorts its own copy. An even count gives the upper of the two middle values, not their mean: 1,
// 2, 3, 4 gives v[2], which is 3.
double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// From nanoseconds, to keep the fraction: 1234567 ns gives 1.234567, where elapsed() would give 1.
double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

QString cifra(double ms)
{
    return QString::number(ms, 'f', 1);
}

double residenteMb()
{
    QFile stato(QStringLiteral("/proc/self/status"));
    if (!stato.open(QIODevice::ReadOnly))
        return 0;
    // The line reads like "VmRSS:   204800 kB": past the six characters of the label the first
    // word is 204800, and divided by 1024 it gives 200.
    for (const QByteArray& riga : stato.readAll().split('\n'))
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

QString caricoMacchina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

} // namespace BancoMisure
