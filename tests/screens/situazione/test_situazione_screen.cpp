// The situation screen over the demo accounts of the three regimes: the seven
// tabs, the year choice, failures, the forecast's start balance and modes,
// and the map with a tile source of the test's own and with none; the analysis
// made ahead of the visit, and made anew after the application's own write.
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "config/impostazioni_mappa.h"
#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/preferences_store.h"
#include "screens/situazione/grafici_situazione.h"
#include "screens/situazione/mappa_province.h"
#include "screens/situazione/situazione_previsioni.h"
#include "screens/situazione/situazione_screen.h"
#include "screens/situazione/situazione_ui.h"
#include "services/comuni/anno_anticipato.h"
#include "services/scadenzario/scadenzario_service.h"
#include "services/situazione/situazione_service.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/ui_test.h"
#include "support/wait_for.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>

using namespace TestUi;

namespace {

// Upper limit in milliseconds for the retrying checks. They end as soon as their condition holds,
// so a larger value only makes a failing test slower.
constexpr int kAttesa = 20000;
// The fixed "now" that init() sets before each test. Its December 2026 is why the screen opens on
// year 2026 and the forecast's first month reads "dic".
const QDateTime kOra(QDate(2026, 12, 16), QTime(10, 0));

// Answers every request with one dark 256-pixel PNG and remembers what was asked.
class ServerTile : public QTcpServer
{
public:
    // The picture is encoded once into m_png and the same bytes answer each request. The
    // constructor doesn't listen; initTestCase() does that, and only then is serverPort() usable.
    ServerTile()
    {
        QImage img(256, 256, QImage::Format_RGB32);
        img.fill(QColor(0x22, 0x24, 0x33));
        QBuffer b(&m_png);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        // Drains the queue, since more than one connection may be pending by the time the slot
        // runs.
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection())
                segui(s);
        });
    }
    // Both lists keep growing while the server lives, and the server is shared by the whole class.
    // A test that looks at the first entry has to clear them before its own requests.
    QStringList percorsi;
    QStringList userAgent;

private:
    // Serves one request per connection: collect the header, note path and user agent, send the
    // picture, close.
    void segui(QTcpSocket* s)
    {
        // The server is the socket's parent and would keep it until its own end; this frees it as
        // soon as the connection closes.
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QTcpSocket::readyRead, s, [this, s] {
            // TCP may deliver the header in several pieces, so bytes pile up per socket until the
            // blank line that ends it arrives.
            m_buffer[s] += s->readAll();
            const QByteArray& dati = m_buffer[s];
            if (!dati.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> righe = dati.split('\n');
            // The path is the second word of the request line: "GET /dark_all/x.png HTTP/1.1"
            // gives "/dark_all/x.png". With value() a malformed line gives an empty string instead
            // of an out-of-range access.
            percorsi << QString::fromLatin1(righe.value(0).split(' ').value(1));
            // The header name is matched on a lower-cased copy, as HTTP ignores its case, while
            // the value comes from the original line. 11 is the length of "user-agent:", and
            // trimmed() also drops the "\r" that splitting at "\n" leaves.
            for (const QByteArray& r : righe)
                if (r.toLower().startsWith("user-agent:"))
                    userAgent << QString::fromLatin1(r.mid(11).trimmed());
            // dati refers to this hash entry and must not be used from here on; righe holds its
            // own list and is unaffected.
            m_buffer.remove(s);
            s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(m_png.size()) + "\r\n\r\n" + m_png);
            // Qt sends the bytes still waiting to be written before it closes, so the picture
            // isn't cut short.
            s->disconnectFromHost();
        });
    }
    QByteArray m_png;
    QHash<QTcpSocket*, QByteArray> m_buffer;
};

// The default settings with only the tile host and the application id replaced. An empty host
// stands for a map without a tile source, and the id is the text mappaTrascinaEZoom() expects in
// the user agent.
ImpostazioniMappa mappaSu(const QString& host)
{
    ImpostazioniMappa m = ImpostazioniMappa::defaults();
    m.tileHost = host;
    m.idApplicazione = QStringLiteral("it.brivana.test");
    return m;
}

// A port nothing listens on: taken, then given back.
QString hostChiuso()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    // listen() without a port lets the system pick a free one. It must be read before close(),
    // after which serverPort() returns 0.
    const quint16 porta = s.serverPort();
    s.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(porta);
}

// Finds a card by its accessible name and returns its shown value. When none matches, the returned
// text names the label, so the caller's QCOMPARE fails with a readable message and no null pointer
// is touched.
QString valoreKpi(QWidget* corpo, const QString& etichetta)
{
    for (KpiCard* c : corpo->findChildren<KpiCard*>())
        if (c->accessibleName() == etichetta)
            return c->valore();
    return QStringLiteral("<nessuna card %1>").arg(etichetta);
}

} // namespace

// The tests share one backend fixture and one tile server, started once. What a single test
// changes is put back by init() and cleanup(), which Qt Test runs around each data row too.
class TestSituazioneScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Owns the window of the screen under test. Each apri() replaces it, so a screen pointer from
    // an earlier apri() must not be used after the next one.
    std::unique_ptr<QWidget> m_finestra;
    std::unique_ptr<ServerTile> m_server;

    // Blocks until the sign-in has ended. Tests call it before apri(), because the screen starts
    // loading when it opens.
    void accedi(const QString& email, const QString& password)
    {
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));
    }
    SituazioneScreen* apri(QSize size = kFinestra)
    {
        auto* s = new SituazioneScreen;
        m_finestra = finestra(s, size);
        // The QVERIFY macros contain a bare return, which a function returning a pointer can't
        // have, so they sit in a void lambda. A failure there is recorded, but apri() still goes
        // on and returns the screen.
        [&] {
            // Either outcome ends the wait, ready or error; erroreEPoiAggiorna() depends on this.
            // Each test then checks which phase it expects.
            QTRY_VERIFY_WITH_TIMEOUT(s->fase() != SituazioneScreen::Fase::attesa, kAttesa);
            QVERIFY(f.proxy->waitIdle());
        }();
        settle();
        settleLayouts();
        return s;
    }
    // Switches tab by a click on its chip, as a user would. Callers ask for corpo() again
    // afterwards instead of keeping the earlier widget.
    void scegliTab(SituazioneScreen* s, int i)
    {
        clic(s->chipTab(i));
        settleLayouts();
    }
    // Works for a single step only, from the first entry to the second. With the years 2027 and
    // 2026 and 2027 selected, "Anno 2026" is at index 1 and one Down key reaches it; any other
    // position fails the check.
    void scegliAnno(SituazioneScreen* s, int anno)
    {
        QComboBox* combo = s->sceltaAnno()->combo();
        const int i = combo->findText(QStringLiteral("Anno ") + QString::number(anno));
        QVERIFY(i >= 0);
        QVERIFY(combo->currentIndex() == 0 && i == 1);
        // A key press makes the combo emit its user-driven signals such as activated(), which
        // setCurrentIndex() would not.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so none runs without the demo data or
    // the tile server.
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
        m_server = std::make_unique<ServerTile>();
        QVERIFY(m_server->listen(QHostAddress::LocalHost));
    }
    // Each test starts from a reset fixture, the fixed clock and no tile host. A test that needs
    // another time or a host sets it in its own body, before apri().
    void init()
    {
        f.reset();
        f.clock->setNow(kOra);
        ImpostazioniMappa::setCurrent(mappaSu(QString()));
    }
    // Runs after a failed test as well, so the window is gone before the next init() resets the
    // fixture beneath it.
    void cleanup() { m_finestra.reset(); }
    void cleanupTestCase()
    {
        // The current map settings are global to the process, so the defaults are put back at the
        // end.
        ImpostazioniMappa::setCurrent(ImpostazioniMappa::defaults());
        f.stop();
    }

    // One row for each demo account. The row name also becomes part of the screenshot names, which
    // keeps the three sets apart.
    void ogniSchedaDelleTreContabilita_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("forfettario") << "forfettario@brivana.local"
                                     << "demo-forfettario-2026";
        QTest::newRow("ordinario") << "ordinario@brivana.local"
                                   << "demo-ordinario-2026";
        QTest::newRow("societa") << "societa@brivana.local"
                                 << "demo-societa-2026";
    }
    void ogniSchedaDelleTreContabilita()
    {
        QFETCH(QString, email);
        const QString nome = QString::fromLatin1(QTest::currentDataTag());
        ImpostazioniMappa::setCurrent(mappaSu(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort())));
        QFETCH(QString, password);
        accedi(email, password);
        SituazioneScreen* s = apri();
        QCOMPARE(s->fase(), SituazioneScreen::Fase::pronta);
        QCOMPARE(s->anno(), 2026);
        // The list of years is waited for separately, as it may still be filling when the phase is
        // already ready.
        QTRY_VERIFY_WITH_TIMEOUT(s->anni().contains(2026), kAttesa);
        const SituazioneData& d = s->dati();
        // Rules out an empty analysis, where the comparisons below could match on zeros alone.
        QVERIFY(d.documentiEmessi > 0);
        QVERIFY(d.fatturatoNetto > 0);

        // The expected text comes from the same data and formatter, so this checks that the card
        // shows the analysis, not that the amount itself is right.
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("FATTURATO NETTO")), euro(d.fatturatoNetto));
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("DOCUMENTI")),
                 QStringLiteral("%1 / %2").arg(d.documentiEmessi).arg(d.documentiRicevuti));
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_0_riepilogo").arg(nome)));

        scegliTab(s, 1);
        QCOMPARE(s->tab(), 1);
        QVERIFY(s->chipTab(1)->isOn() && !s->chipTab(0)->isOn());
        QCOMPARE(s->corpo()->findChildren<QWidget*>(QStringLiteral("trimestreCard")).size(), 4);
        // At the default window size the two columns stand side by side; senzaAccesso() checks the
        // opposite at 880 pixels.
        QVERIFY(qobject_cast<DueColonne*>(s->corpo())->affiancate());
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_1_trimestrale").arg(nome)));

        scegliTab(s, 2);
        QVERIFY(s->previsioni());
        // The forecast covers twelve months counted from the clock's month, so here from December
        // 2026 to November 2027.
        QCOMPARE(s->previsioni()->mesi().size(), 12);
        QCOMPARE(s->previsioni()->mesi().first().etichetta, QStringLiteral("dic"));
        QCOMPARE(s->previsioni()->anello()->crediti(), d.creditiAperti);
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_2_previsioni").arg(nome)));

        scegliTab(s, 3);
        auto* mappa = s->corpo()->findChild<MappaProvince*>();
        QVERIFY(mappa);
        QVERIFY(!mappa->bolle().isEmpty());
        // Tiles arrive over the network after the tab opens. Waiting for the first, then for the
        // proxy and the layout to settle, keeps the screenshot from showing a bare map.
        QTRY_VERIFY_WITH_TIMEOUT(mappa->tileMostrati() > 0, kAttesa);
        QVERIFY(f.proxy->waitIdle());
        settle();
        QVERIFY(!mappa->senzaSfondo());
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_3_geografica").arg(nome)));

        scegliTab(s, 4);
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_4_prodotti").arg(nome)));
        scegliTab(s, 5);
        QCOMPARE(s->corpo()->findChildren<QWidget*>(QStringLiteral("tabella")).size(), 2);
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_5_clienti_fornitori").arg(nome)));
        scegliTab(s, 6);
        // A height above 100 shows that the card was really laid out and has not collapsed.
        QVERIFY(s->corpo()->findChild<QWidget*>(QStringLiteral("cardCrediti"))->height() > 100);
        QVERIFY(screenshot(s, QStringLiteral("situazione_%1_6_crediti_debiti").arg(nome)));
    }

    void sceltaDellAnnoTieneLaScheda()
    {
        accedi(QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"));
        // Moved past the year of the demo invoices before the screen opens: 2027 comes up empty
        // and 2026 is the other choice.
        f.clock->setNow(QDateTime(QDate(2027, 2, 1), QTime(9, 0)));
        SituazioneScreen* s = apri();
        QCOMPARE(s->anno(), 2027);
        // The order matters as well as the content: newest first is what lets scegliAnno() reach
        // 2026 with one Down key.
        QTRY_COMPARE_WITH_TIMEOUT(s->anni(), (QList<int>{2027, 2026}), kAttesa);
        QTRY_COMPARE(s->sceltaAnno()->combo()->count(), 2);
        QCOMPARE(s->dati().documentiEmessi, 0);
        scegliTab(s, 1);
        // Baseline taken after apri() has waited for the proxy to go idle, so the first load's
        // queries are not counted against the change of year.
        const int richieste = f.proxy->count("runQuery");
        scegliAnno(s, 2026);
        // The year is awaited before the phase, because the phase may still read ready from the
        // year before.
        QTRY_COMPARE(s->anno(), 2026);
        QTRY_COMPARE_WITH_TIMEOUT(s->fase(), SituazioneScreen::Fase::pronta, kAttesa);
        QCOMPARE(s->tab(), 1);
        QVERIFY(s->dati().documentiEmessi > 0);
        QTRY_VERIFY(testo(s, QStringLiteral("Anno di competenza 2026 · fatturato, costi e IVA")));
        // Nothing: the invoices of every year and the client registry are held since the first load.
        QCOMPARE(f.proxy->count("runQuery") - richieste, 0);
        // Changing tab reads nothing again.
        QVERIFY(f.proxy->waitIdle());
        // A fresh baseline taken once the proxy is idle, so a late query can't be blamed on the
        // change of tab.
        const int dopo = f.proxy->count("runQuery");
        scegliTab(s, 5);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count("runQuery"), dopo);
    }

    void analisiFattaInAnticipo_data()
    {
        QTest::addColumn<bool>("dallaHome");
        QTest::newRow("dal servizio") << false;
        QTest::newRow("dopo le letture della home") << true;
    }
    // Checks that an analysis prepared before the visit is the one shown, then that a write
    // replaces it. The two rows differ only in whether the home page's readings go first.
    void analisiFattaInAnticipo()
    {
        QFETCH(bool, dallaHome);
        accedi(QStringLiteral("ordinario@brivana.local"), QStringLiteral("demo-ordinario-2026"));
        if (dallaHome) {
            AnnoAnticipato::perLaHome();
            // As the shell asks: the rest of the ledger on its way, the analysis behind it.
            AnnoAnticipato::ilResto();
        }
        TestWait::waitFor(SituazioneService::instance().anticipa());
        QVERIFY(f.proxy->waitIdle());
        // Counted only after the preparation has finished and the proxy is idle; any later
        // increase would belong to the visit.
        const int richieste = f.proxy->count("runQuery");

        SituazioneScreen* s = apri();
        QCOMPARE(s->fase(), SituazioneScreen::Fase::pronta);
        QTRY_VERIFY_WITH_TIMEOUT(s->anni().contains(2026), kAttesa);
        // Nothing read for the visit, and what it shows is the analysis kept before it.
        QCOMPARE(f.proxy->count("runQuery"), richieste);
        const SituazioneData fatta = TestWait::waitFor(SituazioneService::instance().leggi(2026));
        // Compares buffer addresses, not contents. Copies of a QList share one buffer until
        // changed, so equal addresses mean the very same analysis, while a second computation with
        // equal figures would have its own.
        QCOMPARE(s->dati().daIncassare.constData(), fatta.daIncassare.constData());
        QCOMPARE(s->dati().topClienti.constData(), fatta.topClienti.constData());
        // Gives the address check its weight: two empty lists can both have a null buffer and
        // would compare equal without being the same analysis.
        QVERIFY(!fatta.daIncassare.isEmpty());
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("FATTURATO NETTO")), euro(fatta.fatturatoNetto));

        // The application's own write: the next visit shows the figures made anew.
        const ScadenzaFattura pagata = fatta.daIncassare.first();
        QVERIFY(pagata.residuo() > 0);
        TestWait::waitFor(ScadenzarioService::instance().segnaPagata(pagata, true));
        s = apri();
        QCOMPARE(s->fase(), SituazioneScreen::Fase::pronta);
        const SituazioneData& dopo = s->dati();
        QVERIFY(std::none_of(dopo.daIncassare.cbegin(), dopo.daIncassare.cend(),
                             [&](const ScadenzaFattura& x) { return x.id() == pagata.id(); }));
        // Credits must fall by exactly the amount still due on the paid entry: 1000.10 less 250.05
        // leaves 750.05. Half a cent of tolerance absorbs the rounding of doubles.
        QVERIFY(qAbs(dopo.creditiAperti - (fatta.creditiAperti - pagata.residuo())) < 0.005);
        scegliTab(s, 2);
        QVERIFY(s->previsioni());
        QCOMPARE(s->previsioni()->anello()->crediti(), dopo.creditiAperti);
    }

    // Without a sign-in the screen still gets to its tabs, with zeros and empty-state texts, and
    // offers only the clock's year. The 880-pixel width is there for the stacked columns checked
    // at the end.
    void senzaAccesso()
    {
        SituazioneScreen* s = apri(QSize(880, 800));
        QCOMPARE(s->anni(), QList<int>{2026});
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("INDICE REDDITIVITÀ")), QStringLiteral("0%"));
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("DOCUMENTI")), QStringLiteral("0 / 0"));
        QCOMPARE(valoreKpi(s->corpo(), QStringLiteral("IVA NETTA")), euro2(0));
        scegliTab(s, 1);
        QVERIFY(testo(s, QStringLiteral("Nessun dato per l'anno 2026.")));
        scegliTab(s, 3);
        QVERIFY(testo(s, QStringLiteral("Nessuna fattura emessa.")));
        scegliTab(s, 6);
        QVERIFY(testo(s, QStringLiteral("Nessun credito aperto. Tutto incassato!")));
        QVERIFY(testo(s, QStringLiteral("Nessun debito aperto.")));
        QVERIFY(!qobject_cast<DueColonne*>(s->corpo())->affiancate());
        QVERIFY(screenshot(s, QStringLiteral("situazione_vuota_6_crediti_debiti")));
    }

    void erroreEPoiAggiorna()
    {
        accedi(QStringLiteral("ordinario@brivana.local"), QStringLiteral("demo-ordinario-2026"));
        // Set before apri(), since the first load starts there and must meet the failure.
        f.proxy->script("POST", ":runQuery",
                        RecordingProxy::Reply{500, R"({"error":{"code":500,"message":"giù","status":"INTERNAL"}})"});
        SituazioneScreen* s = apri();
        QCOMPARE(s->fase(), SituazioneScreen::Fase::errore);
        QVERIFY(s->testoErrore().size() > 0);
        QVERIFY(testo(s, QStringLiteral("Errore: ") + s->testoErrore()));
        QCOMPARE(s->anni(), QList<int>{2026});
        QVERIFY(screenshot(s, QStringLiteral("situazione_errore")));
        // Changing tab neither hides the error nor starts a new load; the chosen tab is remembered
        // for the refresh below.
        scegliTab(s, 2);
        QCOMPARE(s->fase(), SituazioneScreen::Fase::errore);
        // The scripted reply has to go before the click, or the refresh would meet the same error.
        f.proxy->clearScripts();
        clic(s->aggiorna());
        // Checked without a retry: the click itself must put the screen into waiting, before any
        // reply is processed.
        QCOMPARE(s->fase(), SituazioneScreen::Fase::attesa);
        QTRY_COMPARE_WITH_TIMEOUT(s->fase(), SituazioneScreen::Fase::pronta, kAttesa);
        QCOMPARE(s->tab(), 2);
        QVERIFY(s->previsioni());
    }

    // Typed text, the number expected from it, and the text shown afterwards. A lone dot before
    // three digits groups thousands, so "1.500" is 1500, while "1500.50" is 1500.5. The field
    // comes back with a decimal comma and no grouping, and input without digits counts as zero and
    // shows empty.
    void saldoIniziale_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<double>("saldo");
        QTest::addColumn<QString>("mostrato");
        QTest::newRow("italiano") << "1.234,56" << 1234.56 << "1234,56";
        QTest::newRow("punto decimale") << "1500.50" << 1500.5 << "1500,50";
        QTest::newRow("migliaia col punto") << "1.500" << 1500.0 << "1500,00";
        QTest::newRow("negativo") << "-250" << -250.0 << "-250,00";
        QTest::newRow("senza cifre") << "-.," << 0.0 << "";
    }
    void saldoIniziale()
    {
        QFETCH(QString, digitato);
        QFETCH(double, saldo);
        QFETCH(QString, mostrato);
        // Stored before the screen opens, so that the forecast starts from a saved balance.
        f.prefs->setDouble(SituazioneScreen::kChiaveSaldo, 1234.5);
        SituazioneScreen* s = apri();
        scegliTab(s, 2);
        QLineEdit* campo = s->previsioni()->campoSaldo();
        QCOMPARE(campo->text(), QStringLiteral("1234,50"));
        // No account is signed in, so no invoice moves the balance and the last month still equals
        // the starting one. This lets the test compare months with the typed value directly.
        QCOMPARE(s->previsioni()->mesi().last().saldo, 1234.5);
        scrivi(campo, digitato);
        QTest::keyClick(campo, Qt::Key_Return);
        QTRY_COMPARE(s->saldoIniziale(), saldo);
        // The preference is an optional, so even the row without digits must store an explicit 0
        // and not leave the key missing.
        QCOMPARE(f.prefs->getDouble(SituazioneScreen::kChiaveSaldo), std::optional<double>(saldo));
        // The view may be rebuilt after the commit, so from here the test asks previsioni() for
        // the field again and no longer uses campo.
        QTRY_VERIFY(s->previsioni());
        QCOMPARE(s->previsioni()->mesi().first().saldo, saldo);
        QCOMPARE(s->previsioni()->campoSaldo()->text(), mostrato);
        // Confirmed unchanged, it stays.
        QTest::keyClick(s->previsioni()->campoSaldo(), Qt::Key_Return);
        settle();
        QCOMPARE(s->saldoIniziale(), saldo);
    }

    // Steps through the three ways of treating overdue entries, beginning at mode 2, the one
    // selected on opening.
    void modiDelleScadute()
    {
        accedi(QStringLiteral("societa@brivana.local"), QStringLiteral("demo-societa-2026"));
        SituazioneScreen* s = apri();
        scegliTab(s, 2);
        QCOMPARE(s->modoScadute(), 2);
        QVERIFY(s->previsioni()->chipModo(2)->isOn());
        const double primoEscluse = s->previsioni()->mesi().first().entrate;
        clic(s->previsioni()->chipModo(0));
        QTRY_COMPARE(s->modoScadute(), 0);
        QTRY_VERIFY(s->previsioni() && s->previsioni()->chipModo(0)->isOn());
        QVERIFY(!s->previsioni()->chipModo(2)->isOn());
        // Mode 2 leaves overdue amounts out, so switching to mode 0 may raise the first month's
        // income but not lower it. Equality is accepted, for data with nothing overdue to add.
        QVERIFY(s->previsioni()->mesi().first().entrate >= primoEscluse);
        clic(s->previsioni()->chipModo(1));
        QTRY_COMPARE(s->modoScadute(), 1);
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(s->fase(), SituazioneScreen::Fase::pronta);
    }

    // The two ways to have no background: no host configured, so nothing to ask, and a host that
    // refuses the connection.
    void mappaSenzaSfondo_data()
    {
        QTest::addColumn<bool>("conHost");
        QTest::newRow("nessun indirizzo") << false;
        QTest::newRow("server irraggiungibile") << true;
    }
    void mappaSenzaSfondo()
    {
        QFETCH(bool, conHost);
        ImpostazioniMappa::setCurrent(mappaSu(conHost ? hostChiuso() : QString()));
        accedi(QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"));
        SituazioneScreen* s = apri();
        scegliTab(s, 3);
        auto* mappa = s->corpo()->findChild<MappaProvince*>();
        QVERIFY(mappa);
        // Only a configured host can produce failed tiles. With an empty one the count would stay
        // at zero and this wait would run out.
        if (conHost)
            QTRY_VERIFY_WITH_TIMEOUT(mappa->tileFalliti() > 0, kAttesa);
        QVERIFY(mappa->senzaSfondo());
        QCOMPARE(mappa->tileMostrati(), 0);
        // The province bubbles come from the invoices and must be there even when no tile is.
        QVERIFY(!mappa->bolle().isEmpty());
        QVERIFY(screenshot(s, QStringLiteral("situazione_mappa_senza_sfondo_%1").arg(conHost ? "server" : "host")));
    }

    void mappaTrascinaEZoom()
    {
        ImpostazioniMappa::setCurrent(mappaSu(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort())));
        // Other tests use the same server, so without this the first entries could be theirs. The
        // host is set and the lists cleared before the map exists.
        m_server->percorsi.clear();
        m_server->userAgent.clear();
        accedi(QStringLiteral("forfettario@brivana.local"), QStringLiteral("demo-forfettario-2026"));
        SituazioneScreen* s = apri();
        scegliTab(s, 3);
        auto* mappa = s->corpo()->findChild<MappaProvince*>();
        QTRY_VERIFY_WITH_TIMEOUT(mappa->tileMostrati() > 0, kAttesa);
        QVERIFY(!m_server->percorsi.isEmpty());
        QVERIFY2(m_server->percorsi.first().startsWith(QStringLiteral("/dark_all/")),
                 qPrintable(m_server->percorsi.first()));
        QVERIFY(m_server->percorsi.first().endsWith(QStringLiteral(".png")));
        QVERIFY(m_server->userAgent.first().contains(QStringLiteral("it.brivana.test")));
        // Italy fits the first view.
        const QPointF mi = mappa->aSchermo(coordinateProvince().value("MI"));
        // Milan in the north and Agrigento in the south stand for the country's extent: with both
        // inside the widget, the opening zoom is wide enough.
        const QPointF ag = mappa->aSchermo(coordinateProvince().value("AG"));
        QVERIFY(mappa->rect().contains(mi.toPoint()) && mappa->rect().contains(ag.toPoint()));
        const double zoom = mappa->zoom();
        QTest::mousePress(mappa, Qt::LeftButton, {}, QPoint(300, 200));
        QTest::mouseMove(mappa, QPoint(360, 230));
        QTest::mouseRelease(mappa, Qt::LeftButton, {}, QPoint(360, 230));
        const QPointF spostato = mappa->aSchermo(coordinateProvince().value("MI"));
        // The drag goes from (300, 200) to (360, 230), so Milan must move by 60 and 30 pixels. The
        // 1.5-pixel margin allows for rounding in the projection.
        QVERIFY(qAbs(spostato.x() - mi.x() - 60) < 1.5 && qAbs(spostato.y() - mi.y() - 30) < 1.5);
        // One double click must raise the zoom by exactly one level from the value read before the
        // drag, which also shows that dragging leaves the zoom alone.
        QTest::mouseDClick(mappa, Qt::LeftButton, {}, QPoint(400, 220));
        QCOMPARE(mappa->zoom(), zoom + 1);
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSituazioneScreen)
#include "test_situazione_screen.moc"
