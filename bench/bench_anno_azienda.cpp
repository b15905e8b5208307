// A company's year of 1,000, 10,000 and 50,000 issued invoices, written by the demo-year
// writer and served by the local backend on loopback, offscreen, the application talking
// to it directly: for the issued-invoice list, the home dashboard, the receivables schedule
// and the cash book, the time from opening each to its first full paint (its data in, the
// visible rows or cards painted), medians of a few runs; and the process's resident memory
// after each is opened, the four kept open together. Each size runs in a process of its
// own, so the memory one size leaves behind is not counted in the next.
//
// Each screen is timed three ways: warm (the year held, the backend's answers to the
// same queries kept), cold (the year held, but a write just before the open, so the
// backend has no answer kept and makes each one afresh) and first (signed out and in
// again, a write, then the screen: the first one opened in a new session reads the
// year itself).
//
//   bench_anno_azienda [<invoices> ...] [--senza-50000] [--giri N] [--entro S]
//                      [--schermo lista,dashboard,scadenzario,primanota]
//   bench_anno_azienda --una <invoices> [--seme FILE] ...   one size in this process
//                                                          (what the profilers run)
//   bench_anno_azienda --una 10000 --cattura FILE            each screen opened once through
//                                                          the recording proxy, and the requests
//                                                          it sent written to FILE, the load
//                                                          bench's fixture
#include "metro.h"
#include "bench_support.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_firestore.h"
#include "core/json.h"
#include "support/recording_proxy.h"
#include "support/wait_for.h"

#include "localbackend/seed/anno_azienda.h"
#include "platform/clock.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/fatture/liste_fatture.h"
#include "screens/primanota/prima_nota_screen.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "support/backend_fixture.h"
#include "support/ui_test.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <memory>

using namespace BancoMisure;

namespace {

// The goals: at 10,000 invoices each screen and the memory of the four open, and how
// much any figure may grow from 10,000 to 50,000.
constexpr double kGoalMs = 300;
// The first screen of a session reads the year: the goal of the first open after sign-in.
constexpr double kGoalPrimoMs = 1000;
constexpr double kGoalMb = 150;
constexpr double kGoalCrescita = 5.5;

struct Schermo
{
    QString chiave;
    QString nome;
    std::function<QWidget*()> crea;
    // Its data are in and it has built what shows them.
    std::function<bool(QWidget*)> pronto;
};

QList<Schermo> schermi()
{
    return {
        {QStringLiteral("lista"), QStringLiteral("issued-invoice list"), [] { return ListeFatture::emesse(nullptr); },
         [](QWidget* w) { return static_cast<ListaDocumentiView*>(w)->caricato(); }},
        {QStringLiteral("dashboard"), QStringLiteral("home dashboard"), [] { return new DashboardScreen; },
         [](QWidget* w) {
             auto* s = static_cast<DashboardScreen*>(w);
             return s->completo() && s->body()->dashboard() && BancoProva::reteFerma();
         }},
        {QStringLiteral("scadenzario"), QStringLiteral("receivables schedule"),
         [] { return new ScadenzarioFattureScreen; },
         [](QWidget* w) { return static_cast<ScadenzarioFattureScreen*>(w)->caricato(); }},
        {QStringLiteral("primanota"), QStringLiteral("cash book"), [] { return new PrimaNotaScreen; },
         [](QWidget* w) { return !static_cast<PrimaNotaScreen*>(w)->inCaricamento(); }},
    };
}

// How a screen finds the session and the backend when it opens.
struct Modo
{
    QString nome;
    QString suffisso;           // of its figures' keys: "lista", "lista.freddo"
    bool scrivi = false;        // a write first: the backend keeps no answer
    bool nuovaSessione = false; // signed out and in first: nothing of the year held
};

QList<Modo> modi()
{
    return {
        {QStringLiteral("warm"), QString(), false, false},
        {QStringLiteral("cold"), QStringLiteral(".freddo"), true, false},
        {QStringLiteral("first in a new session"), QStringLiteral(".primo"), true, true},
    };
}

// A write of the user's that no screen reads: the backend drops every answer it keeps.
void svuotaRisposte(int n)
{
    const QString uid = RestBackend::instance().auth().uid().value_or(QString());
    TestWait::waitFor(
        RestBackend::instance().db().setDoc(QStringLiteral("users/") + uid + QStringLiteral("/banco/freddo"),
                                            ValueMap{{"n", qint64(n)}}, false));
    BancoProva::aspetta(&BancoProva::reteFerma, 30000);
}

struct Opzioni
{
    QList<int> dimensioni;
    int giri = 3;
    int entroS = 600;
    QString schermo; // empty: all four; else keys separated by commas
    QString seme;    // --una: a seed file written before
    QString cattura; // --una: where the requests of the screens are written

    bool misura(const Schermo& s) const { return schermo.isEmpty() || schermo.split(u',').contains(s.chiave); }
};

} // namespace

namespace BancoAnno {

// Opens `s` in a window of its own and waits for it: the time to its first full paint,
// -1 when its data did not come within `entroMs`, -2 when a read of it failed (a screen
// that shows its error or an empty list is no painted year).
double apri(const Schermo& s, std::unique_ptr<QWidget>& finestra, int entroMs)
{
    const qsizetype righe = BackendFixture::logLines().size();
    QElapsedTimer t;
    t.start();
    QWidget* w = s.crea();
    finestra = TestUi::finestra(w, TestUi::kFinestra);
    if (!BancoProva::aspetta([&] { return s.pronto(w); }, entroMs))
        return -1;
    // What the last answers resumed and the layouts they asked for, then the paint.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    finestra->repaint();
    const double fatto = ms(t);
    for (qsizetype i = righe; i < BackendFixture::logLines().size(); ++i)
        if (BackendFixture::logLines().at(i).contains(u"time-out"))
            return -2;
    return fatto;
}

} // namespace BancoAnno

namespace {

bool scriviAnno(int fatture, const QString& file, QTextStream& out)
{
    QElapsedTimer t;
    t.start();
    QString errore;
    if (!AnnoAzienda::scrivi(fatture, file, &errore)) {
        out << "the company year was not written: " << errore << Qt::endl;
        return false;
    }
    out << "  year of " << fatture << " invoices written in " << cifra(ms(t)) << " ms ("
        << QString::number(QFileInfo(file).size() / 1e6, 'f', 1) << " MB)" << Qt::endl;
    return true;
}

QString tempo(double ms)
{
    return ms == -2 ? QStringLiteral("failed (a read timed out)")
           : ms < 0 ? QStringLiteral("timed out")
                    : cifra(ms) + QStringLiteral(" ms");
}

// Each screen opened once, the client going through the recording proxy: the
// document reads and queries each sent, without their credentials, for the load bench.
int cattura(BancoProva& banco, int fatture, const Opzioni& o)
{
    QTextStream& out = banco.out();
    banco.fixture().clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    banco.accedi(QString::fromLatin1(AnnoAzienda::kEmail), QString::fromLatin1(AnnoAzienda::kPassword));
    RecordingProxy& proxy = *banco.fixture().proxy;
    ValueList schermate;
    for (const Schermo& s : schermi()) {
        if (!o.misura(s))
            continue;
        proxy.waitIdle();
        const qsizetype da = proxy.requests.size();
        std::unique_ptr<QWidget> finestra;
        const double t = BancoAnno::apri(s, finestra, o.entroS * 1000);
        proxy.waitIdle();
        finestra.reset();
        ValueList richieste;
        for (qsizetype i = da; i < proxy.requests.size(); ++i) {
            const RecordingProxy::Request& r = proxy.requests.at(i);
            if (!r.target.startsWith("/v1/projects/"))
                continue;
            richieste << ValueMap{{"method", QString::fromLatin1(r.method)},
                                  {"target", QString::fromUtf8(r.target)},
                                  {"body", QString::fromUtf8(r.body)}};
        }
        out << "  " << s.nome << ": " << richieste.size() << " requests (opened in " << tempo(t) << ")" << Qt::endl;
        schermate << ValueMap{{"chiave", s.chiave}, {"nome", s.nome}, {"richieste", richieste}};
    }
    QFile file(o.cattura);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out << "cannot write " << o.cattura << Qt::endl;
        return 1;
    }
    file.write(Json::write(ValueMap{{"fatture", qint64(fatture)}, {"schermate", schermate}}));
    file.write("\n");
    banco.esci();
    return 0;
}

// One size in this process: the year written and loaded, the memory with the screens
// opened one after another and kept open, then each screen's own runs.
int una(BancoProva& banco, int fatture, const Opzioni& o)
{
    QTextStream& out = banco.out();
    QTemporaryDir cartella;
    QString seme = o.seme;
    if (seme.isEmpty()) {
        seme = cartella.filePath(QStringLiteral("azienda.json"));
        if (!scriviAnno(fatture, seme, out))
            return 1;
        // What writing it took is no screen's.
        ::malloc_trim(0);
    }
    QElapsedTimer carico;
    carico.start();
    if (!banco.avviaGrande(seme, o.entroS * 1000))
        return 1;
    out << "  loaded by the local backend in " << cifra(ms(carico)) << " ms" << Qt::endl;
    if (!o.cattura.isEmpty())
        return cattura(banco, fatture, o);
    banco.diretto();
    banco.fixture().clock->setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    banco.accedi(QString::fromLatin1(AnnoAzienda::kEmail), QString::fromLatin1(AnnoAzienda::kPassword));

    QList<Schermo> elenco = schermi();
    if (!o.schermo.isEmpty())
        elenco.erase(std::remove_if(elenco.begin(), elenco.end(), [&](const Schermo& s) { return !o.misura(s); }),
                     elenco.end());
    const int entroMs = o.entroS * 1000;

    // Memory: the screens opened one after the other, all kept open.
    TestUi::settle();
    const double prima = residenteMb();
    out << "  resident memory before any screen: " << cifra(prima) << " MB" << Qt::endl;
    out << "#rss prima " << prima << Qt::endl;
    {
        std::vector<std::unique_ptr<QWidget>> aperti;
        for (const Schermo& s : elenco) {
            aperti.emplace_back();
            const double t = BancoAnno::apri(s, aperti.back(), entroMs);
            TestUi::settle();
            const double mb = residenteMb();
            out << "  resident memory with the " << s.nome << " open too: " << cifra(mb) << " MB (opened in "
                << tempo(t) << ")" << Qt::endl;
            out << "#rss " << s.chiave << ' ' << mb << Qt::endl;
        }
        TestUi::settle();
        const double tutti = residenteMb();
        out << "  resident memory, all open: " << cifra(tutti) << " MB" << Qt::endl;
        out << "#rss tutti " << tutti << Qt::endl;
    }
    TestUi::settle();

    // Time: each screen alone, a few runs of each way.
    int scritture = 0;
    for (const Modo& modo : modi()) {
        for (const Schermo& s : o.giri > 0 ? elenco : QList<Schermo>()) {
            QList<double> giri;
            for (int g = 0; g < o.giri; ++g) {
                if (modo.nuovaSessione) {
                    banco.esci();
                    banco.accedi(QString::fromLatin1(AnnoAzienda::kEmail), QString::fromLatin1(AnnoAzienda::kPassword));
                }
                if (modo.scrivi)
                    svuotaRisposte(++scritture);
                std::unique_ptr<QWidget> finestra;
                const double t = BancoAnno::apri(s, finestra, entroMs);
                finestra.reset();
                TestUi::settle();
                if (t < 0) {
                    giri = {t};
                    break;
                }
                giri << t;
            }
            const double m = giri.size() == 1 && giri.first() < 0 ? giri.first() : mediana(giri);
            QStringList tutti;
            for (double g : giri)
                tutti << (g < 0 ? tempo(g) : cifra(g));
            out << "  " << s.nome << ", " << modo.nome << ": open to first full paint " << tempo(m)
                << " (runs: " << tutti.join(QStringLiteral(", ")) << ")" << Qt::endl;
            out << "#ms " << s.chiave << modo.suffisso << ' ' << QString::number(m, 'f', 3) << Qt::endl;
        }
    }
    banco.esci();
    return 0;
}

// What a size's process printed for the table: "#ms lista 245.1", "#rss tutti 180.2".
struct Cifre
{
    QMap<QString, double> ms, mb;
};

int figlio(const QString& self, int fatture, const Opzioni& o, Cifre& c, QTextStream& out)
{
    QStringList args{QStringLiteral("--una"), QString::number(fatture),  QStringLiteral("--giri"),
                     QString::number(o.giri), QStringLiteral("--entro"), QString::number(o.entroS)};
    if (!o.schermo.isEmpty())
        args << QStringLiteral("--schermo") << o.schermo;
    out << fatture << " invoices:" << Qt::endl;
    // Written here, so the size's own process starts with nothing of it.
    QTemporaryDir cartella;
    const QString seme = cartella.filePath(QStringLiteral("azienda.json"));
    if (!scriviAnno(fatture, seme, out))
        return 1;
    args << QStringLiteral("--seme") << seme;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(self, args);
    if (!p.waitForStarted())
        return 1;
    while (p.state() != QProcess::NotRunning || p.canReadLine()) {
        if (!p.canReadLine() && !p.waitForReadyRead(1000))
            continue;
        while (p.canReadLine()) {
            QString riga = QString::fromUtf8(p.readLine());
            while (riga.endsWith(u'\n') || riga.endsWith(u'\r'))
                riga.chop(1);
            const QStringList parti = riga.split(u' ');
            if (parti.size() == 3 && parti.at(0) == u"#ms")
                c.ms.insert(parti.at(1), parti.at(2).toDouble());
            else if (parti.size() == 3 && parti.at(0) == u"#rss")
                c.mb.insert(parti.at(1), parti.at(2).toDouble());
            else
                out << riga << Qt::endl;
        }
    }
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
}

QString carico()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2) : QString();
}

void tabella(QTextStream& out, const QList<int>& dimensioni, const QMap<int, Cifre>& cifre, const Opzioni& o)
{
    out << Qt::endl
        << "Company year, medians of " << o.giri << " runs (offscreen, loopback, direct; load average " << carico()
        << ")" << Qt::endl;
    QString testa = QStringLiteral("%1").arg(QString(), -48);
    for (int n : dimensioni)
        testa += QStringLiteral("%1").arg(QStringLiteral("%1 inv.").arg(n), 14);
    testa += QStringLiteral("   goal at 10000   growth 10000→50000 (goal ≤ %1×)").arg(kGoalCrescita);
    out << testa << Qt::endl;
    const auto riga = [&](const QString& nome, const std::function<double(const Cifre&)>& valore, const QString& unita,
                          double goal) {
        QString r = QStringLiteral("%1").arg(nome, -48);
        for (int n : dimensioni) {
            const double v = valore(cifre.value(n));
            r += QStringLiteral("%1").arg(v == -2 ? QStringLiteral("failed")
                                          : v < 0 ? QStringLiteral("timed out")
                                                  : cifra(v) + u' ' + unita,
                                          14);
        }
        if (cifre.contains(10000)) {
            const double v = valore(cifre.value(10000));
            r += QStringLiteral("   ≤ %1 %2: %3")
                     .arg(goal)
                     .arg(unita, v >= 0 && v <= goal ? QStringLiteral("met ") : QStringLiteral("MISSED"));
            if (cifre.contains(50000)) {
                const double w = valore(cifre.value(50000));
                if (v > 0 && w >= 0)
                    r += QStringLiteral("   %1× %2")
                             .arg(w / v, 0, 'f', 1)
                             .arg(w / v <= kGoalCrescita ? QStringLiteral("met") : QStringLiteral("MISSED"));
                else
                    r += QStringLiteral("   not measured");
            }
        }
        out << r << Qt::endl;
    };
    for (const Modo& m : modi()) {
        for (const Schermo& s : schermi()) {
            if (!o.misura(s))
                continue;
            const QString chiave = s.chiave + m.suffisso;
            riga(
                s.nome + QStringLiteral(", ") + m.nome, [&](const Cifre& c) { return c.ms.value(chiave, -1); },
                QStringLiteral("ms"), m.nuovaSessione ? kGoalPrimoMs : kGoalMs);
        }
    }
    for (const Schermo& s : schermi()) {
        if (!o.misura(s))
            continue;
        riga(
            QStringLiteral("memory, up to the ") + s.nome + QStringLiteral(" open"),
            [&](const Cifre& c) { return c.mb.value(s.chiave, -1); }, QStringLiteral("MB"), kGoalMb);
    }
    riga(
        QStringLiteral("memory, all open"), [](const Cifre& c) { return c.mb.value(QStringLiteral("tutti"), -1); },
        QStringLiteral("MB"), kGoalMb);
}

} // namespace

int main(int argc, char** argv)
{
    BancoMetro::stampa();
    BancoProva banco(argc, argv);
    QTextStream& out = banco.out();
    Opzioni o;
    int sola = 0;
    bool senza50000 = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString dopo = args.value(i + 1);
        if (a == u"--giri")
            o.giri = std::max(0, dopo.toInt()), ++i; // 0: only the screens opened together
        else if (a == u"--entro")
            o.entroS = std::max(1, dopo.toInt()), ++i;
        else if (a == u"--schermo")
            o.schermo = dopo, ++i;
        else if (a == u"--seme")
            o.seme = dopo, ++i;
        else if (a == u"--cattura")
            o.cattura = dopo, ++i;
        else if (a == u"--una")
            sola = dopo.toInt(), ++i;
        else if (a == u"--senza-50000")
            senza50000 = true;
        else if (a.toInt() >= AnnoAzienda::kMinimo)
            o.dimensioni << a.toInt();
        else {
            out << "usage: bench_anno_azienda [<invoices> ...] [--senza-50000] [--giri N] [--entro S] "
                   "[--schermo lista,dashboard,scadenzario,primanota] [--una <invoices> [--seme FILE]]"
                << Qt::endl;
            return 2;
        }
    }
    if (sola > 0)
        return una(banco, sola, o);

    if (o.dimensioni.isEmpty())
        o.dimensioni = {1000, 10000, 50000};
    if (senza50000)
        o.dimensioni.removeAll(50000);
    QMap<int, Cifre> cifre;
    for (int n : o.dimensioni) {
        Cifre c;
        if (figlio(QCoreApplication::applicationFilePath(), n, o, c, out) != 0)
            out << "  (the run of " << n << " invoices failed)" << Qt::endl;
        cifre.insert(n, c);
    }
    tabella(out, o.dimensioni, cifre, o);
    return 0;
}
