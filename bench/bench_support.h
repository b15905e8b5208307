#pragma once

#include "support/backend_fixture.h"

#include <QList>
#include <QString>
#include <QTextStream>

#include <functional>
#include <memory>

class QApplication;
class QElapsedTimer;

// What the screen benchmarks share: an offscreen application with the theme,
// the local backend started on a seed, the sign-in, and their figures.
class BancoProva
{
public:
    BancoProva(int& argc, char** argv);
    ~BancoProva();

    QTextStream& out() { return m_out; }
    BackendFixture& fixture() { return m_f; }

    // Starts (or restarts) the local backend on `seme`; false, with a line printed, when it does not come up.
    bool avvia(const QString& seme);
    // The same for a seed too large to load within the fixture's start-up wait: a run of
    // the backend of its own loads it into the data folder, then the backend starts on that.
    bool avviaGrande(const QString& seme, int entroMs);
    // The application talks to the backend directly, as it does outside the tests:
    // the recording proxy would add its own time.
    void diretto();
    void accedi(const QString& email, const QString& password);
    void esci();
    // No exchange of the REST client is still on its way to or back from the backend.
    static bool reteFerma();
    // Runs the event loop until `fatto` holds, waking at each event as the
    // application's own loop does (QTest::qWaitFor sleeps 10 ms between looks,
    // which a timing would count); false after `entroMs`.
    static bool aspetta(const std::function<bool()>& fatto, int entroMs);

private:
    std::unique_ptr<QApplication> m_app;
    QTextStream m_out;
    BackendFixture m_f;
};

namespace BancoMisure {

double mediana(QList<double> v);
double ms(const QElapsedTimer& t);
// "12.3" with one decimal.
QString cifra(double ms);
// This process's resident memory (VmRSS), in MB.
double residenteMb();
// The machine's load average over 1, 5 and 15 minutes: the machine is shared.
QString caricoMacchina();
} // namespace BancoMisure
