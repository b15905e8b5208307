// The home dashboards over the demo accounts of the three regimes: which one
// shows, its figures and cards, the tax fund's published summary, the typed
// figures that survive new data, the amount field's filters, the empty state.
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/dashboard/campo_precompilato.h"
#include "core/euro_format.h"
#include "platform/clock.h"
#include "screens/assistente/assistente_entry_card.h"
#include "screens/dashboard/dashboard_impresa.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/dashboard/dashboard_ui.h"
#include "screens/dashboard/forfettario_dashboard.h"
#include "screens/dashboard/hero_salvadanaio.h"
#include "screens/dashboard/posto_carta.h"
#include "screens/notifiche/notifiche_bell.h"
#include "screens/partner/conti_incassi_card.h"
#include "screens/partner/dove_mettere_card.h"
#include "screens/scadenze/fondo_tasse_card.h"
#include "screens/scadenze/soglia_limite_card.h"
#include "services/bilancio/bilancio_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "support/wait_for.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_hero.h"
#include "widgets/bv_label.h"
#include "widgets/bv_pillola.h"
#include "widgets/bv_vuoto.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>

using namespace TestUi;

namespace {

// In milliseconds, so 20 seconds. It is only a ceiling: the polling macros go on as soon as their
// condition holds, and only a failing run spends it all.
constexpr int kAttesa = 20000;
// The instant every test runs at. Its year has to match the balance sheet that ordinario() saves
// for 2026, and the tests that drive DashboardBody directly pass the same year.
const QDateTime kOra(QDate(2026, 12, 16), QTime(10, 0));

} // namespace

// The builds and figures of a page when its body first shows.
class PrimaVista : public QObject
{
public:
    // Keeps a plain pointer without owning the screen, which must still be alive when the body
    // first shows.
    explicit PrimaVista(DashboardScreen* s) : m_s(s) {}
    // Stays at -1 until the first Show, so a body that never showed can't be mistaken for one that
    // showed with 0 or 1 builds.
    int costruzioni = -1;
    DatiDashboard dati;
    // The revenue field of an ordinary or company dashboard, as it shows.
    std::optional<QString> ricavi;

protected:
    // Meant to be installed on the screen's body. A filter runs before the watched widget handles
    // the event, so the values taken are those at the very moment of showing.
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Only the first Show counts. A later one, after the body was hidden and shown again, must
        // not overwrite what was seen.
        if (e->type() == QEvent::Show && costruzioni < 0) {
            costruzioni = m_s->ricostruzioni();
            dati = m_s->dati();
            if (auto* d = qobject_cast<DashboardImpresa*>(m_s->body()->dashboard()))
                ricavi = d->campoRicavi()->text();
        }
        // False lets the Show go on to the body; true would swallow it.
        return false;
    }

private:
    DashboardScreen* m_s;
};

// The local backend is started once for the whole class, while the data and the clock are put back
// before each test and each data row. A test can therefore save profiles or balance sheets without
// disturbing the next one.
class TestDashboardScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Holds the window of the screen or body under test until cleanup(), so the widgets outlive
    // the test function that made them.
    std::unique_ptr<QWidget> m_finestra;

    // Has to come before the screen is made, because the page reads the data of whoever is signed
    // in at that time.
    void accedi(const QString& email, const QString& password)
    {
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));
    }
    // The regime word goes into both the e-mail and the password, so it must be spelled as in the
    // demo seed: forfettario, ordinario or societa.
    void accediDemo(const QString& regime)
    {
        accedi(regime + QStringLiteral("@brivana.local"), QStringLiteral("demo-%1-2026").arg(regime));
    }
    // The screen in a window, once every list has arrived.
    DashboardScreen* apri(QSize size = kFinestra)
    {
        auto* s = new DashboardScreen;
        m_finestra = finestra(s, size);
        // The check macros leave with a bare return, which would not compile in a function that
        // returns a pointer, hence the void lambda. A failure is recorded but ends only the
        // lambda, and apri() still goes on to return the screen.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!s->inAttesa() && s->body()->dashboard(), kAttesa); }();
        // Waits for the traffic to stop as well, so the tests that go through the recorded
        // requests see the cards' requests too and not just the page's own.
        [&] { QVERIFY(f.proxy->waitIdle()); }();
        settle();
        settleLayouts();
        return s;
    }
    // Gives null when another kind of dashboard is showing, so the same call serves as a type
    // check, as access to the figures, and as a condition to poll while the regime changes.
    template <typename T> static T* dashboard(DashboardScreen* s) { return qobject_cast<T*>(s->body()->dashboard()); }
    // With no hero of that name it returns a marker text. The comparison then fails with a
    // readable message instead of crashing on a null pointer.
    static QString valoreHero(QWidget* root, const QString& nome)
    {
        auto* h = root->findChild<BvHero*>(nome);
        return h ? h->value() : QStringLiteral("<nessun hero>");
    }

private Q_SLOTS:
    // If the backend doesn't start, the failure here makes Qt Test skip all the tests, and the
    // reason is printed from the fixture's error.
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }
    // Qt Test calls this before each test function and each data row. The clock is set after the
    // reset, so the fixed date holds whatever the reset does to it.
    void init()
    {
        f.reset();
        f.clock->setNow(kOra);
    }
    // Runs after a failed test too. The window goes before the next init(), so no old screen is
    // left listening while the backend is reset.
    void cleanup() { m_finestra.reset(); }
    void cleanupTestCase() { f.stop(); }

    void forfettario()
    {
        accediDemo(QStringLiteral("forfettario"));
        DashboardScreen* s = apri();
        auto* d = dashboard<ForfettarioDashboard>(s);
        QVERIFY(d);
        const FigureForfettario& fig = d->figure();
        // Checked before the comparison below, which would also pass with zero on both sides.
        QVERIFY(s->dati().ricaviForfettario > 0);
        QCOMPARE(fig.esito.ricavi, s->dati().ricaviForfettario);
        // The expected text is worked out from the same revenue and the configured limit, so a
        // change of the limit in the rates doesn't break the test.
        QCOMPARE(d->findChild<StatusPill*>(QStringLiteral("pillolaLimite"))->text(),
                 PillolaLimite::per(s->dati().ricaviForfettario, RatesService::instance().config().limiteRicavi).testo);
        QVERIFY(testo(d, QStringLiteral("Il tuo salvadanaio").toUpper()));
        QVERIFY(testo(d, euro(fig.esito.ricavi)));
        QVERIFY(testo(d, fig.accantoni()));
        QVERIFY(d->findChild<SogliaLimiteCard*>());
        QVERIFY(d->findChild<AssistenteEntryCard*>());
        QVERIFY(d->findChild<NotificheBell*>());
        QVERIFY(d->findChild<DoveMettereCard*>());
        QVERIFY(d->findChild<ContiIncassiCard*>());
        QVERIFY(d->findChild<QWidget*>(QStringLiteral("sezioneProiezione")));
        auto* fondo = d->findChild<FondoTasseCard*>();
        QVERIFY(fondo);
        // The card gets its savings from its own reading, which may end after the page's lists are
        // in, so the figure is polled.
        QTRY_VERIFY_WITH_TIMEOUT(fondo->figure().accantonato > 0, kAttesa);

        // The hero counts the demo savings and paid forms, and publishes what it shows.
        auto* hero = d->findChild<HeroSalvadanaio*>();
        QTRY_VERIFY_WITH_TIMEOUT(hero->figure().accantonato > 0, kAttesa);
        QCOMPARE(valoreHero(d, QStringLiteral("heroFondo")), euro(hero->figure().residuo));
        // The hero settles what the fund card does: a paid form is not counted again as saved.
        QTRY_COMPARE_WITH_TIMEOUT(hero->figure().sistemato, fondo->figure().sistemato, kAttesa);
        // If a paid form were simply added to the savings, the settled amount would be the plain
        // sum. With 1000 saved and 400 paid that is 1400, and the check asks for less than 1399.
        // The margin of one euro keeps a rounding difference from passing as a real one.
        QVERIFY(hero->figure().sistemato < hero->figure().accantonato + fondo->figure().pagatoF24 - 1);
        // The summary is written to the user's document some time after the hero shows. While the
        // document or the field is missing, the fallback to an empty map keeps the poll going
        // instead of reading an empty optional.
        QTRY_VERIFY_WITH_TIMEOUT(leggiDoc(QStringLiteral("users/") + uidCorrente())
                                     .value_or(ValueMap())
                                     .value(QStringLiteral("fondoTasse"))
                                     .toMap()
                                     .contains(QStringLiteral("residuo")),
                                 kAttesa);
        // The document can be dereferenced here only because the poll above has just found the
        // field in it.
        const ValueMap pubblicato =
            leggiDoc(QStringLiteral("users/") + uidCorrente())->value(QStringLiteral("fondoTasse")).toMap();
        // QCOMPARE on doubles allows a tiny relative difference, so the trip through the stored
        // document doesn't have to keep every last bit.
        QCOMPARE(pubblicato.value(QStringLiteral("residuo")).toDouble(), hero->figure().residuo);
        QCOMPARE(pubblicato.value(QStringLiteral("dovuto")).toDouble(), fig.esito.totale);
        QVERIFY(screenshot(s, QStringLiteral("dashboard_forfettario")));
    }

    // The page and its cards ask for each list once, however many of them show it.
    void unaLetturaPerLista_data()
    {
        // These three rows also feed unaCostruzionePerApertura(), so a regime added here is run by
        // both tests.
        QTest::addColumn<QString>("regime");
        QTest::newRow("flat rate") << "forfettario";
        QTest::newRow("ordinary") << "ordinario";
        QTest::newRow("company") << "societa";
    }
    void unaLetturaPerLista()
    {
        QFETCH(QString, regime);
        accediDemo(regime);
        // Done after the sign-in and before the page opens, so the requests of the sign-in are not
        // counted as the page's.
        f.proxy->requests.clear();
        apri();
        QSet<QByteArray> viste;
        for (const RecordingProxy::Request& r : f.proxy->requests) {
            // The body has to be part of the key: queries on different collections can go to the
            // same address with the same method and differ only in what they ask for.
            const QByteArray chiave = r.method + ' ' + r.target + ' ' + r.body;
            // The repeated request is itself the failure message, which tells which list was read
            // twice.
            QVERIFY2(!viste.contains(chiave), chiave.constData());
            viste.insert(chiave);
        }
    }

    // The collections give only the flat-rate revenue: the other regimes do not read them.
    void incassiSoloForfettario_data()
    {
        QTest::addColumn<QString>("regime");
        QTest::addColumn<bool>("letti");
        QTest::newRow("flat rate") << "forfettario" << true;
        QTest::newRow("ordinary") << "ordinario" << false;
        QTest::newRow("company") << "societa" << false;
    }
    void incassiSoloForfettario()
    {
        QFETCH(QString, regime);
        accediDemo(regime);
        f.proxy->requests.clear();
        apri();
        // A request counts only if it is a query and its body names the collection, so queries on
        // other lists leave this false.
        bool letti = false;
        for (const RecordingProxy::Request& r : f.proxy->requests)
            letti = letti || (r.target.contains(":runQuery") && r.body.contains("\"collectionId\":\"incassi\""));
        QTEST(letti, "letti");
    }

    // The page shows up once, built from every list of it, not first half-built and then again per list.
    void unaCostruzionePerApertura_data() { unaLetturaPerLista_data(); }
    void unaCostruzionePerApertura()
    {
        QFETCH(QString, regime);
        accediDemo(regime);
        // The screen is made by hand here because apri() shows it at once, and the filter must be
        // on the body before that.
        auto* s = new DashboardScreen;
        // What the page holds at the moment it first shows.
        PrimaVista vista(s);
        // Must come before finestra(), or the first Show could be missed. The filter object dies
        // at the end of the test while the screen lives until cleanup(); Qt drops a destroyed
        // filter by itself.
        s->body()->installEventFilter(&vista);
        m_finestra = finestra(s, kFinestra);
        QTRY_VERIFY_WITH_TIMEOUT(s->completo() && s->body()->dashboard(), kAttesa);
        QVERIFY(f.proxy->waitIdle());
        // 0 would mean that the body showed before its figures were in, 2 that it was built again
        // before showing, and -1 that it never showed.
        QCOMPARE(vista.costruzioni, 1);
        // One of the two revenues must be there, whichever the regime uses; otherwise the
        // comparisons below could match zeros with zeros.
        QVERIFY(s->dati().ricavi > 0 || s->dati().ricaviForfettario > 0);
        QCOMPARE(vista.dati.ricavi, s->dati().ricavi);
        QCOMPARE(vista.dati.costi, s->dati().costi);
        QCOMPARE(vista.dati.ricaviForfettario, s->dati().ricaviForfettario);
        // The dashboard shows with its figures already in, not with those of a page made ahead.
        if (regime != u"forfettario")
            QCOMPARE(vista.ricavi, std::optional<QString>(CampoPrecompilato::testoPer(s->dati().ricavi)));
    }

    // The regime's dashboard is made while the lists are on their way, out of sight behind the
    // spinner; once they are in, that same dashboard shows with their figures.
    void fattaMentreArrivano()
    {
        accediDemo(QStringLiteral("societa"));
        // Read before the queries are made to hang, so the expected title doesn't depend on the
        // script below.
        const ProfiloFiscale p = *TestWait::waitFor(ProfiloService::instance().load());
        RecordingProxy::Reply sospesa;
        sospesa.hang = true;
        // Only the list queries are left without an answer. The other requests go through, so the
        // screen can still learn the regime and make its dashboard.
        f.proxy->script("POST", ":runQuery", sospesa);
        auto* s = new DashboardScreen;
        m_finestra = finestra(s, kFinestra);
        QTRY_VERIFY_WITH_TIMEOUT(dashboard<SocietaDashboard>(s), kAttesa);
        // A QPointer turns null if the widget is deleted, so a new dashboard that happened to get
        // the same address could not pass for the old one.
        const QPointer<QWidget> fatta = s->body()->dashboard();
        QVERIFY(!s->completo());
        QVERIFY(!s->body()->isVisible());
        // The dashboard made ahead is not counted as a build; the count goes to 1 only when the
        // figures come in.
        QCOMPARE(s->ricostruzioni(), 0);
        // The script goes first and the waiting queries are answered after it. The other way
        // round, a query sent in reply to those answers would hang again.
        f.proxy->clearScripts();
        f.proxy->answerSilences(200, "[]");
        QTRY_VERIFY_WITH_TIMEOUT(s->completo(), kAttesa);
        QVERIFY(f.proxy->waitIdle());
        settle();
        QCOMPARE(s->ricostruzioni(), 1);
        QVERIFY(s->body()->isVisible());
        auto* d = dashboard<SocietaDashboard>(s);
        QVERIFY(d);
        QCOMPARE(d, fatta.data());
        QVERIFY(testo(d, FigureSocieta::titolo(p.ragioneSociale)));
        QCOMPARE(d->campoRicavi()->text(), CampoPrecompilato::testoPer(s->dati().ricavi));
    }

    // A dashboard made ahead for one profile is made again when the figures come with another.
    void preparataPerUnAltroProfilo_data()
    {
        // An empty name means the profile keeps the one it has. "stessa" tells whether the
        // dashboard made ahead must survive.
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("ordinario");
        QTest::addColumn<bool>("stessa");
        QTest::newRow("same profile") << QString() << false << true;
        QTest::newRow("other company name") << QStringLiteral("Officina Rinnovata S.r.l.") << false << false;
        QTest::newRow("other regime") << QString() << true << false;
    }
    void preparataPerUnAltroProfilo()
    {
        QFETCH(QString, nome);
        QFETCH(bool, ordinario);
        QFETCH(bool, stessa);
        accediDemo(QStringLiteral("societa"));
        const ProfiloFiscale prima = *TestWait::waitFor(ProfiloService::instance().load());
        ProfiloFiscale dopo = prima;
        if (!nome.isEmpty())
            dopo.ragioneSociale = nome;
        if (ordinario)
            dopo.tipo = TipoSoggetto::ordinario;
        // The body is used without its screen, so the test can hand it one profile to prepare and
        // a different one with the figures.
        auto* body = new DashboardBody;
        m_finestra = finestra(body, kFinestra);
        body->prepara(prima, kOra.date().year());
        const QPointer<QWidget> fatta = body->dashboard();
        QVERIFY(qobject_cast<SocietaDashboard*>(fatta.data()));
        DatiDashboard dati;
        dati.ricavi = 150000;
        dati.costi = 90000;
        body->imposta(dopo, dati, kOra.date().year(), true);
        // If the prepared dashboard was deleted, the QPointer is null and differs from the new
        // one, which is what the two changed rows expect.
        QCOMPARE(body->dashboard() == fatta.data(), stessa);
        // The title with the company name and the cast that follow hold only for a company, so the
        // ordinary row ends here.
        if (ordinario) {
            QVERIFY(qobject_cast<OrdinarioDashboard*>(body->dashboard()));
            // Lets the requests of the cards finish before cleanup() destroys them and the next
            // init() resets the backend.
            QVERIFY(f.proxy->waitIdle());
            return;
        }
        auto* d = qobject_cast<SocietaDashboard*>(body->dashboard());
        QVERIFY(d);
        QVERIFY(testo(d, FigureSocieta::titolo(dopo.ragioneSociale)));
        QCOMPARE(d->campoRicavi()->text(), CampoPrecompilato::testoPer(dati.ricavi));
        QVERIFY(f.proxy->waitIdle());
    }

    // The figures that come to a page made ahead, and each typed key, change the amounts of
    // "Come ci arrivo" in place: the section stays the one made, with the new amounts.
    void comeCiArrivoSulPosto()
    {
        accediDemo(QStringLiteral("societa"));
        const ProfiloFiscale p = *TestWait::waitFor(ProfiloService::instance().load());
        auto* body = new DashboardBody;
        m_finestra = finestra(body, kFinestra);
        body->prepara(p, kOra.date().year());
        auto* d = qobject_cast<SocietaDashboard*>(body->dashboard());
        QVERIFY(d);
        auto* posto = d->findChild<PostoCarta*>(QStringLiteral("comeCiArrivo"));
        QVERIFY(posto && posto->carta());
        const QPointer<QWidget> sezione = posto->carta();
        // Reads the labels afresh at each call, through the card now in its place. Since lists are
        // compared, the order of the rows counts as well as their texts.
        const auto importi = [&] {
            QStringList out;
            for (const BvLabel* l : posto->carta()->findChildren<BvLabel*>(QStringLiteral("importoRiga")))
                out << l->text();
            return out;
        };
        // Worked out from the dashboard's current figures at each call, so the same comparison
        // serves before the figures come, after them and after typing.
        const auto attesi = [&] {
            const EsitoSocieta& e = d->figure().esito;
            return QStringList{euro(e.ricavi), euro(e.costi),  euro(e.utileAnteImposte), euro(e.ires),
                               euro(e.irap),   euro(e.totale), euro(e.utileNetto)};
        };
        QCOMPARE(importi(), attesi());
        DatiDashboard dati;
        dati.ricavi = 150000;
        dati.costi = 90000;
        body->imposta(p, dati, kOra.date().year(), true);
        QCOMPARE(body->dashboard(), d);
        // The amounts alone would also match in a section built anew; comparing the pointer proves
        // that the labels were changed in place.
        QCOMPARE(posto->carta(), sezione.data());
        QCOMPARE(d->figure().esito.ricavi, 150000.0);
        QCOMPARE(importi(), attesi());
        // Shows that the new revenue really reached the labels, on top of the match between labels
        // and figures.
        QVERIFY(importi().contains(euro(150000)));
        clic(d->campoRicavi());
        scrivi(d->campoRicavi(), QStringLiteral("80.000"));
        QCOMPARE(d->figure().esito.ricavi, 80000.0);
        QCOMPARE(posto->carta(), sezione.data());
        QCOMPARE(importi(), attesi());
        QVERIFY(f.proxy->waitIdle());
    }

    // A portrait window stacks the side cards under the main ones.
    void colonne_data()
    {
        QTest::addColumn<QSize>("finestra");
        QTest::addColumn<bool>("affiancate");
        QTest::newRow("landscape") << kFinestra << true;
        QTest::newRow("portrait") << QSize(700, 1000) << false;
        // This window is wider than it is tall, yet it stacks: its short side is 560, under the
        // 600 that the row's name gives.
        QTest::newRow("short side under 600") << QSize(900, 560) << false;
    }
    void colonne()
    {
        accediDemo(QStringLiteral("forfettario"));
        QFETCH(QSize, finestra);
        DashboardScreen* s = apri(finestra);
        auto* c = s->findChild<ColonneDashboard*>();
        QVERIFY(c);
        QTEST(c->affiancate(), "affiancate");
        auto* hero = s->findChild<HeroSalvadanaio*>();
        auto* fondo = s->findChild<FondoTasseCard*>();
        QFETCH(bool, affiancate);
        // The two cards may have different parents, so their corners are both brought to the
        // screen's coordinates before they are compared.
        const QPoint h = hero->mapTo(s, QPoint(0, 0));
        const QPoint t = fondo->mapTo(s, QPoint(0, 0));
        // Side by side, the fund card must start further right than the hero; stacked, it must
        // start lower down.
        QVERIFY(affiancate ? t.x() > h.x() : t.y() > h.y());
        if (!affiancate)
            QVERIFY(screenshot(s, QStringLiteral("dashboard_forfettario_") +
                                      QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')));
    }

    void ordinario()
    {
        accediDemo(QStringLiteral("ordinario"));
        DashboardScreen* s = apri();
        auto* d = dashboard<OrdinarioDashboard>(s);
        QVERIFY(d);
        // A copy, so it keeps the figures from the opening of the page. The caption check after
        // typing needs those first costs.
        const DatiDashboard dati = s->dati();
        QVERIFY(dati.ricavi > 0);
        QCOMPARE(d->campoRicavi()->text(), CampoPrecompilato::testoPer(dati.ricavi));
        QCOMPARE(d->campoCosti()->text(), CampoPrecompilato::testoPer(dati.costi));
        QVERIFY(d->fasciaPrecompilato()->isVisible());
        // The strip names the source of the figures; when the data has none, the expected text is
        // made from an empty one.
        QCOMPARE(d->fasciaPrecompilato()->text(), testoPrecompilato(dati.fonte.value_or(QString())));
        QVERIFY(testo(d, QStringLiteral("Regime ordinario")));
        QCOMPARE(valoreHero(d, QStringLiteral("heroImposte")), euro(d->figure().esito.totale));
        QVERIFY(d->findChild<FondoTasseCard*>());
        QVERIFY(d->findChild<AssistenteEntryCard*>() && d->findChild<NotificheBell*>());
        QVERIFY(screenshot(s, QStringLiteral("dashboard_ordinario")));

        // Typing recomputes at every key.
        clic(d->campoRicavi());
        scrivi(d->campoRicavi(), QStringLiteral("80.000"));
        QCOMPARE(d->figure().ricavi, 80000.0);
        QCOMPARE(valoreHero(d, QStringLiteral("heroImposte")), euro(d->figure().esito.totale));
        // Only the revenue was typed, so the income is 80000 less the costs filled in at the
        // opening: with costs of 30000 the caption would say 50000.
        QCOMPARE(d->figure().didascalia(), QStringLiteral("su un reddito di ") + euro(80000 - dati.costi) +
                                               QStringLiteral(" (") + QString::number(d->figure().percentuale) +
                                               QStringLiteral("% dei ricavi)"));

        // A new balance sheet of the year: the typed revenue stays, the untouched costs follow,
        // and the cards that read their own data stay as they are.
        auto* fondo = d->findChild<FondoTasseCard*>();
        auto* campanella = d->findChild<NotificheBell*>();
        // Both amounts differ from what the fields show, which separates the two cases: 150000
        // must not replace the typed 80.000, while 42000 must appear as 42.000 in the costs.
        Bilancio b;
        b.anno = QStringLiteral("2026");
        b.ricavi = 150000;
        b.costi = 42000;
        TestWait::waitFor(BilancioService::instance().salva(b));
        // Nothing tells the page to reload. The saved sheet has to reach it through the service,
        // so the field is polled, and the checks below are made once it has changed.
        QTRY_COMPARE_WITH_TIMEOUT(d->campoCosti()->text(), QStringLiteral("42.000"), kAttesa);
        QCOMPARE(dashboard<OrdinarioDashboard>(s), d);
        QCOMPARE(d->campoRicavi()->text(), QStringLiteral("80.000"));
        QCOMPARE(d->fasciaPrecompilato()->text(), testoPrecompilato(QStringLiteral("bilancio 2026")));
        QCOMPARE(d->figure().costi, 42000.0);
        // The same pointers as before the save: the cards were neither removed nor made again.
        QCOMPARE(d->findChild<FondoTasseCard*>(), fondo);
        QCOMPARE(d->findChild<NotificheBell*>(), campanella);
        QCOMPARE(valoreHero(d, QStringLiteral("heroImposte")), euro(d->figure().esito.totale));
    }

    void campoImporto_data()
    {
        // What is typed, what the field must then show, and the number the dashboard must read
        // from it. Text and number are checked apart because a text can be kept as typed and still
        // be read in another way.
        QTest::addColumn<QString>("tasti");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("letto");
        QTest::newRow("thousands mark") << "1.500"
                                        << "1.500" << 1500.0;
        // One digit after the comma makes it a decimal mark, so this reads as one and a half.
        QTest::newRow("decimal comma") << "1,5"
                                       << "1,5" << 1.5;
        QTest::newRow("second comma refused") << "1,5,"
                                              << "1,5" << 1.5;
        QTest::newRow("thousands points before the comma") << "1.234,5"
                                                           << "1.234,5" << 1234.5;
        // A lone comma with exactly three digits after it is read as a thousands mark, not a
        // decimal one: the text stays 12,345 and the amount is 12345.
        QTest::newRow("three digits after the comma") << "12,345"
                                                      << "12,345" << 12345.0;
        QTest::newRow("euro sign and spaces dropped") << "€ 1 500"
                                                      << "1500" << 1500.0;
        QTest::newRow("letters dropped") << "12a3"
                                         << "123" << 123.0;
        // An empty field counts as zero.
        QTest::newRow("emptied") << ""
                                 << "" << 0.0;
    }
    void campoImporto()
    {
        accediDemo(QStringLiteral("societa"));
        DashboardScreen* s = apri();
        auto* d = dashboard<SocietaDashboard>(s);
        QVERIFY(d);
        QFETCH(QString, tasti);
        // The field may already hold the costs of the demo account. The expected text has only the
        // typed characters, so whatever was there must be gone.
        clic(d->campoCosti());
        scrivi(d->campoCosti(), tasti);
        QTEST(d->campoCosti()->text(), "testo");
        QTEST(d->figure().esito.costi, "letto");
    }

    // Pasting two decimal commas is refused as a whole; the Italian form goes in.
    void incollaRifiutato()
    {
        accediDemo(QStringLiteral("societa"));
        DashboardScreen* s = apri();
        auto* d = dashboard<SocietaDashboard>(s);
        QLineEdit* campo = d->campoRicavi();
        // Kept because a refused paste must leave the field exactly as it was, even though all its
        // text was selected to be replaced.
        const QString prima = campo->text();
        QGuiApplication::clipboard()->setText(QStringLiteral("1,234,56"));
        clic(campo);
        campo->selectAll();
        // Pasted with the keys, so the text goes in the way a user's paste does.
        QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(campo->text(), prima);
        QGuiApplication::clipboard()->setText(QStringLiteral("1.234,56"));
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(campo->text(), QStringLiteral("1.234,56"));
        // The point is dropped as a thousands mark and the comma becomes the decimal one, which
        // gives 1234.56.
        QCOMPARE(d->figure().esito.ricavi, 1234.56);
    }

    void societa()
    {
        accediDemo(QStringLiteral("societa"));
        DashboardScreen* s = apri();
        auto* d = dashboard<SocietaDashboard>(s);
        QVERIFY(d);
        // The expected title and subtitle come from the saved profile, so the test holds no demo
        // company name of its own.
        const ProfiloFiscale p = *TestWait::waitFor(ProfiloService::instance().load());
        QVERIFY(testo(d, FigureSocieta::titolo(p.ragioneSociale)));
        QVERIFY(testo(d, FigureSocieta::sottotitolo(p.formaSocietaria)));
        QCOMPARE(d->campoRicavi()->text(), CampoPrecompilato::testoPer(s->dati().ricavi));
        QCOMPARE(valoreHero(d, QStringLiteral("heroImposte")), euro(d->figure().esito.totale));
        QVERIFY(d->findChild<BvFascia*>(QStringLiteral("notaStima")));
        QVERIFY(screenshot(s, QStringLiteral("dashboard_societa")));
    }

    // Other income already taxed adds its row, changes the IRPEF label and lengthens the note.
    void altriRedditi_data()
    {
        QTest::addColumn<double>("altri");
        QTest::addColumn<QString>("irpef");
        QTest::addColumn<QString>("inizioNota");
        QTest::newRow("none") << 0.0 << "IRPEF (scaglioni)"
                              << "Stima: IRPEF a scaglioni";
        QTest::newRow("other income") << 20000.0 << "IRPEF sulla partita IVA"
                                      << "Gli importi sono la sola quota";
    }
    void altriRedditi()
    {
        // A new account has no balance sheet or collections, so nothing fills the fields in, and
        // the only revenue is the one typed below.
        f.signUp();
        QFETCH(double, altri);
        ProfiloFiscale p;
        p.tipo = TipoSoggetto::ordinario;
        p.altriRedditi = altri;
        // Saved before the page opens, so the first dashboard already knows the regime and the
        // other income.
        TestWait::waitFor(ProfiloService::instance().salva(p));
        DashboardScreen* s = apri();
        auto* d = dashboard<OrdinarioDashboard>(s);
        QVERIFY(d);
        QVERIFY(d->campoRicavi()->text().isEmpty());
        QVERIFY(!d->fasciaPrecompilato()->isVisible());
        scrivi(d->campoRicavi(), QStringLiteral("50000"));
        // Both sides are booleans, so the row must be present with 20000 of other income and
        // absent with none.
        QCOMPARE(testo(d, QStringLiteral("Altri redditi già tassati")), altri > 0);
        QFETCH(QString, irpef);
        QVERIFY(testo(d, irpef));
        QFETCH(QString, inizioNota);
        // Only the start is compared, as that is where the two notes differ; the rest of the
        // wording can change freely.
        QVERIFY(d->findChild<BvFascia*>(QStringLiteral("notaStima"))->text().startsWith(inizioNota));
    }

    void senzaProfilo()
    {
        f.signUp();
        DashboardScreen* s = apri();
        // The empty state sits in the place of a dashboard, so the wait in apri() ends for an
        // account without a profile too.
        QVERIFY(qobject_cast<BvVuoto*>(s->body()->dashboard()));
        QVERIFY(testo(s, QStringLiteral("Imposta il tuo profilo fiscale")));
    }

    // A new regime brings a new dashboard, with the cards of the other areas in it.
    void cambioDiRegime()
    {
        accediDemo(QStringLiteral("forfettario"));
        DashboardScreen* s = apri();
        QVERIFY(dashboard<ForfettarioDashboard>(s));
        // Starts from the saved profile and changes only the type, so everything else in it stays
        // as the demo account had it.
        ProfiloFiscale p = *TestWait::waitFor(ProfiloService::instance().load());
        p.tipo = TipoSoggetto::societa;
        TestWait::waitFor(ProfiloService::instance().salva(p));
        // The screen stays open during the save and must change dashboard by itself when the new
        // profile reaches it.
        QTRY_VERIFY_WITH_TIMEOUT(dashboard<SocietaDashboard>(s), kAttesa);
        settle();
        // Taken after the change, since the pointer to the flat-rate dashboard would no longer be
        // the one on the page.
        QWidget* d = s->body()->dashboard();
        // findChild gives null for a missing card, hence the test of the pointer first.
        // isVisibleTo() asks whether the card is hidden anywhere between itself and the screen,
        // whatever the state of the window.
        for (QWidget* carta : QList<QWidget*>{d->findChild<FondoTasseCard*>(), d->findChild<NotificheBell*>(),
                                              d->findChild<AssistenteEntryCard*>(), d->findChild<DoveMettereCard*>()})
            QVERIFY(carta && carta->isVisibleTo(s));
    }
};

// Makes the application object and runs the slots in the order they are declared. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDashboardScreen)
#include "test_dashboard_screen.moc"
