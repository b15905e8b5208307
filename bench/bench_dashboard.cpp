// The home dashboard of each demo account (the demo year), against the real
// local backend on loopback, offscreen: the time from opening the page to its
// first paint with every list arrived and the dashboard built. Medians of a
// few runs; the goal is under 150 ms.
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

#include <algorithm>

namespace {

constexpr int kGiri = 7;

double mediana(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double ms(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    TestUi::installTheme();
    BackendFixture f;
    if (!f.start(LocalBackendProcess::demoSeedFile())) {
        out << "the local backend did not start: " << f.error << Qt::endl;
        return 1;
    }
    f.clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    out << "Home dashboard, demo year, median of " << kGiri << " runs (offscreen, loopback)" << Qt::endl;
    double peggiore = 0;
    for (const char* regime : {"forfettario", "ordinario", "societa"}) {
        const QString r = QString::fromLatin1(regime);
        TestWait::waitFor(RestBackend::instance().auth().signIn(r + QStringLiteral("@brivana.local"),
                                                               QStringLiteral("demo-%1-2026").arg(r)));
        QList<double> prima;
        QList<double> pittura;
        for (int giro = 0; giro < kGiri; ++giro) {
            QElapsedTimer t;
            t.start();
            auto* s = new DashboardScreen;
            auto finestra = TestUi::finestra(s, TestUi::kFinestra);
            // Every list in: the proxy is idle and the body has been built from them.
            if (!QTest::qWaitFor([&] { return !s->inAttesa() && s->body()->dashboard() && f.proxy->inFlight() == 0; },
                                 60000)) {
                out << "the dashboard did not load" << Qt::endl;
                return 1;
            }
            const double dati = ms(t);
            QCoreApplication::processEvents();
            s->repaint();
            prima << ms(t);
            pittura << ms(t) - dati;
        }
        const double m = mediana(prima);
        peggiore = std::max(peggiore, m);
        out << "  " << r << ": open to first full paint " << QString::number(m, 'f', 1) << " ms (of which the last paint "
            << QString::number(mediana(pittura), 'f', 1) << " ms)" << Qt::endl;
        TestWait::waitFor(RestBackend::instance().auth().signOut());
    }
    out << "slowest: " << QString::number(peggiore, 'f', 1) << " ms (goal under 150 ms)" << Qt::endl;
    f.stop();
    return 0;
}
