// The application's own window on a real platform (xcb under a virtual X display; see
// bench/finestra_reale.sh) over a generated company year served by the local backend:
// the login screen signed into with keys, the time from the Return key to the painted
// home (first open), then each sidebar entry clicked in turn with the mouse, each step
// timed from the click to the new screen's data in and painted. A step is done when the
// screen says it has its data (where it can tell) and, in any case, when the REST client
// has nothing in flight over three idle turns of the event loop; then the window is
// repainted. The client talks to the backend through a recording proxy run in a process
// of its own (so neither its time on the event loop nor its buffers are the window's),
// which passes each answer on as its bytes come and counts them: the tour's bytes are set against the year's
// issued invoices and register read once each, the first open counted in the tour.
// Resident memory is taken right after the tour and again once the window has stayed on
// its last screen for twice the shell's wait before it gives the heap's free memory back
// (the goal is judged on the second). The tour: the home (the first open), the issued
// invoices, receivables, cash book, Panoramica, Situazione, cost centres, home again, then
// every other entry in sidebar order. The user is one returning to this
// machine (the first run's guided visit of the billing data already seen). Kit
// animations are off, as in every screen bench.
//
//   bench_finestra_reale [<invoices>] [--entro S] [--diretto]
//     <invoices>  the size of the year (default 10000)
//     --entro S   time-out of each step, in seconds (default 60; the load of the year 600)
//     --diretto   no proxy: the times without its hop, the bytes not counted
#include "metro.h"
#include "bench_support.h"

#include "backend/backend_settings.h"
#include "config/app_links.h"
#include "localbackend/seed/anno_azienda.h"
#include "platform/clock.h"
#include "screens/accesso/authed_gate.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "screens/anagrafica/numerazione_screen.h"
#include "screens/centri_costo/centri_costo_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/home/brivana_app.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/home/voce_sidebar.h"
#include "screens/incassi/incassi_screen.h"
#include "screens/primanota/prima_nota_screen.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "screens/situazione/situazione_screen.h"
#include "services/accesso/onboarding_service.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/registro_annuale.h"
#include "support/backend_fixture.h"
#include "support/recording_proxy.h"
#include "support/ui_test.h"
#include "support/wait_for.h"
#include "widgets/bv_campo.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <unistd.h>

using namespace BancoMisure;

namespace {

constexpr double kGoalPassoMs = 300;
constexpr double kGoalPrimaMs = 1000;
constexpr double kGoalRapportoByte = 1.2;
constexpr double kGoalMb = 150;
// The year the generated company's invoices fall in, and the day the clock shows.
constexpr int kAnno = 2026;

// The proxy's own process: forwards to `upstream`, prints "#proxy <url>" once and
// "#risposta <bytes> <status> <method> <target>" for each answer before its last byte
// goes on; ends when its standard input closes (the bench ended, however it ended).
int proxy(int argc, char** argv, const QUrl& upstream)
{
    QCoreApplication app(argc, argv);
    RecordingProxy p(upstream);
    p.setRelayAsItComes(true);
    QObject::connect(&p, &RecordingProxy::answered,
                     [&p](const QByteArray& method, const QByteArray& target, int status, qint64 bytes) {
                         p.requests.clear(); // only the count matters here
                         std::printf("#risposta %lld %d %s %s\n", static_cast<long long>(bytes), status,
                                     method.constData(), target.left(200).constData());
                         std::fflush(stdout);
                     });
    QSocketNotifier fine(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&fine, &QSocketNotifier::activated, [] {
        char c[64];
        if (::read(STDIN_FILENO, c, sizeof c) <= 0)
            QCoreApplication::quit();
    });
    std::printf("#proxy %s\n", p.baseUrl().toString().toUtf8().constData());
    std::fflush(stdout);
    return app.exec();
}

// The proxy seen from the bench: its answers' bytes, summed as its lines come in.
class Contatore
{
public:
    bool avvia(const QUrl& upstream, QTextStream& out)
    {
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--proxy"), upstream.toString()});
        QElapsedTimer t;
        t.start();
        while (m_url.isEmpty() && t.elapsed() < 15000 && m_p.state() != QProcess::NotRunning) {
            if (!m_p.canReadLine())
                m_p.waitForReadyRead(500);
            drena();
        }
        if (m_url.isEmpty()) {
            out << "the counting proxy did not start" << Qt::endl;
            return false;
        }
        QObject::connect(&m_p, &QProcess::readyReadStandardOutput, [this] { drena(); });
        return true;
    }
    ~Contatore()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.closeWriteChannel();
            if (!m_p.waitForFinished(5000))
                m_p.kill();
        }
    }
    // Reads what the proxy has printed so far: each answer is printed before it goes
    // on to the client, so once the client has it, its line is in the pipe.
    void drena()
    {
        while (m_p.canReadLine()) {
            const QByteArray riga = m_p.readLine().trimmed();
            const QList<QByteArray> parti = riga.split(' ');
            if (riga.startsWith("#proxy ") && parti.size() >= 2)
                m_url = QUrl(QString::fromLatin1(parti.at(1)));
            else if (riga.startsWith("#risposta ") && parti.size() >= 5) {
                m_byte += parti.at(1).toLongLong();
                ++m_risposte;
                // A document that does not exist yet answers 404: a read, not a failure.
                if (parti.at(2).toInt() == 404)
                    ++m_assenti;
                else if (parti.at(2).toInt() >= 400)
                    m_errori << QString::fromLatin1(parti.at(2) + ' ' + parti.at(3) + ' ' + parti.at(4).left(120));
            }
        }
    }
    QUrl url() const { return m_url; }
    qint64 byte()
    {
        m_p.waitForReadyRead(0);
        drena();
        return m_byte;
    }
    int risposte() const { return m_risposte; }
    int assenti() const { return m_assenti; }
    QStringList errori() const { return m_errori; }

private:
    QProcess m_p;
    QUrl m_url;
    qint64 m_byte = 0;
    int m_risposte = 0;
    int m_assenti = 0;
    QStringList m_errori;
};

template <typename T> const T* trova(QWidget* w)
{
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    return w->findChild<T*>();
}

// `tiene` of the screen of type T under a destination's content.
template <typename T> std::function<bool(QWidget*)> quando(bool (*tiene)(const T&))
{
    return [tiene](QWidget* w) {
        const T* s = trova<T>(w);
        return s && tiene(*s);
    };
}

// What a destination's screen says once its data are in; none for a screen that cannot tell
// (the step then ends on the network alone).
std::function<bool(QWidget*)> pronto(const QString& etichetta)
{
    if (etichetta == u"Salvadanaio")
        return quando<DashboardScreen>([](const DashboardScreen& s) { return s.completo() && s.body()->dashboard(); });
    if (etichetta == u"Fatture emesse" || etichetta == u"Fatture ricevute" || etichetta == u"Nota di credito")
        return quando<ListaDocumentiView>([](const ListaDocumentiView& s) { return s.caricato(); });
    if (etichetta == u"Scadenzario")
        return quando<ScadenzarioFattureScreen>([](const ScadenzarioFattureScreen& s) { return s.caricato(); });
    if (etichetta == u"Prima nota")
        return quando<PrimaNotaScreen>([](const PrimaNotaScreen& s) { return !s.inCaricamento(); });
    if (etichetta == u"Centri di costo")
        return quando<CentriCostoScreen>([](const CentriCostoScreen& s) { return !s.inCaricamento(); });
    if (etichetta == u"Incassi")
        return quando<IncassiScreen>([](const IncassiScreen& s) { return s.caricato(); });
    if (etichetta == u"Numerazione")
        return quando<NumerazioneScreen>([](const NumerazioneScreen& s) { return s.caricato(); });
    if (etichetta == u"Profilo fatturazione")
        return quando<ProfiloFatturazioneScreen>([](const ProfiloFatturazioneScreen& s) { return s.caricato(); });
    if (etichetta == u"Situazione")
        return quando<SituazioneScreen>(
            [](const SituazioneScreen& s) { return s.fase() != SituazioneScreen::Fase::attesa; });
    return {};
}

// Runs the event loop until `fatto` holds with the REST client idle over three turns in a
// row, each a zero timer (it fires once the window system's queue and what was posted
// before it are handled), started when the loop is about to sleep; false after `entroMs`.
bool quieto(const std::function<bool()>& fatto, int entroMs)
{
    QObject contesto;
    int turni = 0;
    bool finito = false;
    std::function<void()> guarda;
    guarda = [&] {
        if (finito)
            return;
        if (fatto() && BancoProva::reteFerma()) {
            if (++turni >= 3) {
                finito = true;
                return;
            }
            QTimer::singleShot(0, &contesto, guarda);
        } else {
            turni = 0;
        }
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &contesto, [&] {
        if (turni == 0)
            guarda();
    });
    QElapsedTimer t;
    t.start();
    // Only so a wait that nothing ends still sees its deadline.
    QTimer sveglia;
    sveglia.start(50);
    while (!finito) {
        if (t.elapsed() > entroMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// What the last answers resumed and the layouts they asked for, then the whole window painted.
void dipingi(QWidget* finestra)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    finestra->repaint();
}

struct Passo
{
    QString nome;
    double ms = -1; // -1: timed out, -2: not run
    qint64 byte = 0;
    int risposte = 0;
    QString nota;
};

// The tour: the screens the year is read for first, then home, then every other entry.
QStringList giro(const HomeShellDesktop* shell)
{
    QStringList g{QStringLiteral("Fatture emesse"), QStringLiteral("Scadenzario"), QStringLiteral("Prima nota"),
                  QStringLiteral("Panoramica"),     QStringLiteral("Situazione"),  QStringLiteral("Centri di costo"),
                  QStringLiteral("Salvadanaio")};
    for (const VoceSidebar* v : shell->voci())
        if (!g.contains(v->etichetta()))
            g << v->etichetta();
    return g;
}

VoceSidebar* voce(const HomeShellDesktop* shell, const QString& etichetta)
{
    for (VoceSidebar* v : shell->voci())
        if (v->etichetta() == etichetta)
            return v;
    return nullptr;
}

QString tempo(double ms)
{
    return ms == -2 ? QStringLiteral("not run")
           : ms < 0 ? QStringLiteral("timed out")
                    : cifra(ms) + QStringLiteral(" ms");
}

QString esito(bool ok)
{
    return ok ? QStringLiteral("PASS") : QStringLiteral("FAIL");
}

QString mb(qint64 byte)
{
    return QString::number(byte / 1e6, 'f', 1) + QStringLiteral(" MB");
}

// The machine is shared: its load beside the figures.
QString caricoMacchina()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

struct Opzioni
{
    int fatture = 10000;
    int entroS = 60;
    bool diretto = false;
};

int misura(BancoProva& banco, const Opzioni& o)
{
    QTextStream& out = banco.out();
    const int entroMs = o.entroS * 1000;
    out << "platform: " << QGuiApplication::platformName() << ", " << o.fatture << " invoices"
        << (o.diretto ? ", direct (bytes not counted)" : ", through the counting proxy") << Qt::endl;

    QTemporaryDir cartella;
    const QString seme = cartella.filePath(QStringLiteral("azienda.json"));
    QElapsedTimer t;
    t.start();
    QString errore;
    if (!AnnoAzienda::scrivi(o.fatture, seme, &errore)) {
        out << "the company year was not written: " << errore << Qt::endl;
        return 1;
    }
    out << "  year written in " << cifra(ms(t)) << " ms (" << mb(QFileInfo(seme).size()) << ")" << Qt::endl;
    ::malloc_trim(0);
    t.restart();
    if (!banco.avviaGrande(seme, 600 * 1000))
        return 1;
    out << "  loaded by the local backend in " << cifra(ms(t)) << " ms" << Qt::endl;

    LocalBackendProcess& b = banco.fixture().backend;
    Contatore contatore;
    if (o.diretto) {
        banco.diretto();
    } else {
        if (!contatore.avvia(b.baseUrl(), out))
            return 1;
        BackendSettings::setCurrent(BackendSettings::forLocalBackend(contatore.url().toString(), b.projectId(),
                                                                     QString::fromLatin1(BackendFixture::kApiKey)));
    }
    banco.fixture().clock->setNow(QDateTime(QDate(kAnno, 12, 16), QTime(10, 0)));
    // No product site here: the update check finds nothing and says nothing.
    AppLinks links = AppLinks::defaults();
    links.productSite = QStringLiteral("http://127.0.0.1:1");
    AppLinks::setCurrent(links);

    // A returning user of this machine: the guided visit of the billing data was seen on the first run.
    TestWait::waitFor(OnboardingService::instance().segnaFatturazioneGuidata());

    // The application's root, as the entry point makes it, in a window of its own.
    BrivanaApp app(QStringLiteral(BRIVANA_BIN_DIR "/data/translations"));
    app.resize(1280, 800);
    app.show();
    if (!QTest::qWaitForWindowExposed(&app, 10000)) {
        out << "FAIL: the window was not exposed within 10 s" << Qt::endl;
        return 1;
    }
    DesktopRestLogin* login = nullptr;
    if (!BancoProva::aspetta([&] { return (login = qobject_cast<DesktopRestLogin*>(app.gate()->corrente())); },
                             entroMs)) {
        out << "FAIL: no login screen within " << o.entroS << " s" << Qt::endl;
        return 1;
    }
    TestUi::settle();
    QTest::keyClicks(login->email()->edit(), QString::fromLatin1(AnnoAzienda::kEmail));
    QTest::keyClicks(login->password()->edit(), QString::fromLatin1(AnnoAzienda::kPassword));
    TestUi::settle();

    // First open: the Return key to the painted home.
    const double rssLogin = residenteMb();
    qint64 byte0 = contatore.byte();
    int risposte0 = contatore.risposte();
    QPointer<HomeShellDesktop> shell;
    t.restart();
    QTest::keyClick(login->password()->edit(), Qt::Key_Return);
    const auto aperta = [&] {
        auto* gate = qobject_cast<AuthedGate*>(app.gate()->corrente());
        if (!gate || gate->pagina() != AuthedGate::Pagina::Shell)
            return false;
        shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        return shell && pronto(QStringLiteral("Salvadanaio"))(shell->contenuto());
    };
    Passo prima;
    prima.nome = QStringLiteral("first open (sign-in to painted home)");
    if (quieto(aperta, entroMs)) {
        dipingi(&app);
        prima.ms = ms(t);
    } else {
        auto* gate = qobject_cast<AuthedGate*>(app.gate()->corrente());
        prima.nota = !gate ? QStringLiteral("still at the login")
                     : gate->pagina() != AuthedGate::Pagina::Shell
                         ? QStringLiteral("the signed-in gate shows page %1, not the shell").arg(int(gate->pagina()))
                         : QStringLiteral("the home's data never all came");
        out << "FAIL: first open timed out after " << o.entroS << " s: " << prima.nota << Qt::endl;
    }
    prima.byte = contatore.byte() - byte0;
    prima.risposte = contatore.risposte() - risposte0;
    out << "  " << prima.nome << ": " << tempo(prima.ms) << Qt::endl;

    // The tour, one real click on each entry.
    QList<Passo> passi;
    const QStringList nomi = shell ? giro(shell) : QStringList();
    // The tour's bytes count from the Return key: the home is its first screen.
    const qint64 byteGiro0 = byte0;
    const int risposteGiro0 = risposte0;
    for (const QString& nome : nomi) {
        Passo p;
        p.nome = nome;
        // A session lost on the way takes the shell with it.
        VoceSidebar* v = shell ? voce(shell, nome) : nullptr;
        if (!v) {
            p.ms = -2;
            p.nota = shell ? QStringLiteral("no such sidebar entry") : QStringLiteral("the shell is gone");
            passi << p;
            continue;
        }
        // The sidebar scrolls: the entry is brought into view first, as a user would.
        for (QWidget* su = v->parentWidget(); su; su = su->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(su)) {
                area->ensureWidgetVisible(v);
                break;
            }
        TestUi::settle();
        const std::function<bool(QWidget*)> dati = pronto(nome);
        const QPointer<QWidget> vecchio = shell->contenuto();
        const int indice = shell->voci().indexOf(v);
        byte0 = contatore.byte();
        risposte0 = contatore.risposte();
        t.restart();
        QTest::mouseClick(v, Qt::LeftButton);
        const bool ok = quieto(
            [&] {
                if (!shell)
                    return false;
                QWidget* c = shell->contenuto();
                return shell->selezionato() == indice && c && c != vecchio.data() && (!dati || dati(c));
            },
            entroMs);
        if (ok) {
            dipingi(&app);
            p.ms = ms(t);
        } else {
            p.nota = !shell                           ? QStringLiteral("the shell is gone")
                     : shell->selezionato() != indice ? QStringLiteral("the click did not change the screen")
                                                      : QStringLiteral("its data never all came");
            out << "FAIL: step " << nome << " timed out after " << o.entroS << " s: " << p.nota << Qt::endl;
        }
        p.byte = contatore.byte() - byte0;
        p.risposte = contatore.risposte() - risposte0;
        if (!dati && p.nota.isEmpty())
            p.nota = QStringLiteral("ends on the network");
        out << "  " << nome << ": " << tempo(p.ms) << (o.diretto ? QString() : QStringLiteral(", ") + mb(p.byte))
            << Qt::endl;
        passi << p;
    }
    const qint64 byteGiro = contatore.byte() - byteGiro0;
    const int risposteGiro = contatore.risposte() - risposteGiro0;
    const int assentiGiro = contatore.assenti();
    TestUi::settle();
    const double rssSubito = residenteMb();
    // The window left on its last screen a moment, as a user finds it: what the
    // shell gives back once the screens stop changing is counted.
    BancoProva::aspetta([] { return false; }, 2 * HomeShellDesktop::kRestituisciDopo);
    const double rss = residenteMb();

    // The yardstick of the bytes: the year's issued invoices and register, each read once.
    qint64 byteAnno = 0;
    QString anno;
    if (!o.diretto && shell) {
        // Asked again of the store, as the session's first read asks: the held year would answer from memory.
        AnnoTenuto::instance().rileggi(QStringLiteral("fatture_emesse"));
        AnnoTenuto::instance().rileggi(QStringLiteral("fatture"));
        const qint64 a0 = contatore.byte();
        const QList<ValueMap> emesse = TestWait::waitFor(
            RegistroAnnuale::righeAnno(QStringLiteral("fatture_emesse"), kAnno));
        const QList<ValueMap> registro = TestWait::waitFor(
            RegistroAnnuale::righeAnno(QStringLiteral("fatture"), kAnno));
        byteAnno = contatore.byte() - a0;
        anno = QStringLiteral("%1 issued + %2 register documents of %3, %4")
                   .arg(emesse.size())
                   .arg(registro.size())
                   .arg(kAnno)
                   .arg(mb(byteAnno));
    }

    // The table.
    out << Qt::endl
        << "Real window (" << QGuiApplication::platformName() << "), " << o.fatture << " invoices, load average "
        << caricoMacchina() << Qt::endl;
    out << QStringLiteral("%1%2%3%4  %5")
               .arg(QStringLiteral("step"), -42)
               .arg(QStringLiteral("time"), 14)
               .arg(QStringLiteral("goal"), 12)
               .arg(QStringLiteral("read"), 12)
               .arg(QStringLiteral("result"))
        << Qt::endl;
    bool tutti = true;
    const auto riga = [&](const Passo& p, double goal) {
        const bool ok = p.ms >= 0 && p.ms <= goal;
        tutti = tutti && ok;
        out << QStringLiteral("%1%2%3%4  %5%6")
                   .arg(p.nome, -42)
                   .arg(tempo(p.ms), 14)
                   .arg(QStringLiteral("≤ %1 ms").arg(goal), 12)
                   .arg(o.diretto ? QStringLiteral("-") : mb(p.byte), 12)
                   .arg(esito(ok))
                   .arg(p.nota.isEmpty() ? QString() : QStringLiteral(" (") + p.nota + u')')
            << Qt::endl;
    };
    riga(prima, kGoalPrimaMs);
    for (const Passo& p : passi)
        riga(p, kGoalPassoMs);
    if (o.diretto) {
        out << "bytes of the tour: not counted (--diretto)" << Qt::endl;
    } else {
        const double rapporto = byteAnno > 0 ? double(byteGiro) / byteAnno : -1;
        const bool ok = rapporto >= 0 && rapporto <= kGoalRapportoByte;
        tutti = tutti && ok;
        out << "bytes of the tour: " << mb(byteGiro) << " against the year's " << mb(byteAnno) << " ("
            << (rapporto < 0 ? QStringLiteral("-") : QString::number(rapporto, 'f', 2)) << "×; goal ≤ "
            << kGoalRapportoByte << "×): " << esito(ok) << Qt::endl;
        out << "  the year read once: " << anno << Qt::endl;
        out << "  the tour (first open included): " << risposteGiro << " answers, " << assentiGiro
            << " of them 404 (documents not there)" << Qt::endl;
        for (const QString& e : contatore.errori())
            out << "  FAIL: answer with an error: " << e << Qt::endl;
        tutti = tutti && contatore.errori().isEmpty();
    }
    const bool memOk = rss > 0 && rss <= kGoalMb;
    tutti = tutti && memOk;
    out << "resident memory after the tour, the window left " << 2 * HomeShellDesktop::kRestituisciDopo
        << " ms on its last screen: " << cifra(rss) << " MB (goal ≤ " << kGoalMb << " MB): " << esito(memOk)
        << "; right after the last step " << cifra(rssSubito) << " MB; at the login " << cifra(rssLogin) << " MB"
        << Qt::endl;
    out << "overall: " << esito(tutti) << Qt::endl;
    out << BancoMetro::riga() << Qt::endl;
    if (shell)
        banco.esci();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--proxy") == 0)
            return proxy(argc, argv, QUrl(QString::fromLocal8Bit(argv[i + 1])));
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    Opzioni o;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == u"--entro")
            o.entroS = std::max(1, args.value(++i).toInt());
        else if (a == u"--diretto")
            o.diretto = true;
        else if (a.toInt() >= AnnoAzienda::kMinimo)
            o.fatture = a.toInt();
        else {
            out << "usage: bench_finestra_reale [<invoices>] [--entro S] [--diretto]" << Qt::endl;
            return 2;
        }
    }
    return misura(banco, o);
}
