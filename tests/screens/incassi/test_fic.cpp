// The invoice source sheet, the Fatture in Cloud link through the local
// backend's sandbox page, the import and its band, and the receipts card.
#include "support/failure_of.h"
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "backend/rest_exceptions.h"
#include "config/impostazioni_integrazioni.h"
#include "core/json.h"
#include "platform/platform.h"
#include "platform/clock.h"
#include "platform/url_launcher.h"
#include "screens/incassi/fic_sync_bar.h"
#include "screens/incassi/fonte_fatture_sheet.h"
#include "screens/incassi/incassi_screen.h"
#include "screens/incassi/ondara_sync_card.h"
#include "services/incassi/fic_service.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_voce.h"
#include "widgets/import_progress.h"
#include "widgets/riga_interruttore.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace TestUi;
using Scelta = FonteFattureSheet::Scelta;

// Exercises the invoices page and the services behind it, partly by clicking through the widgets
// and partly by calling the services and text functions directly. A page test opens the screen
// with apriFatture(), picks an entry of the source sheet with scegli(), then compares the snack
// message with what was really stored. Opened addresses are read back from a recording launcher,
// chosen server answers are scripted on a proxy, and the progress dialog is moved on by advancing
// the platform clock. The launcher and the integration settings are shared by the whole process,
// so init() and cleanup() put them back between tests.
Q_DECLARE_METATYPE(Value)

namespace {

// The cast is unchecked: the platform must already hold a RecordingUrlLauncher when this is
// called.
RecordingUrlLauncher& launcher()
{
    return static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
}

// A browser's visit: the page's status and body.
struct Visita
{
    // Stays 0 when no HTTP answer arrived, so a comparison with 200 or 404 fails plainly.
    int status = 0;
    QByteArray body;
};

// Without an action this is a plain GET, like opening the page; with one it posts the form field
// "azione", like pressing a button there. The action is appended as it is, without form encoding,
// so it must be a simple word.
Visita visita(const QUrl& url, const QByteArray& azione = {})
{
    static QNetworkAccessManager nam;
    QNetworkRequest req(url);
    QNetworkReply* reply = nullptr;
    if (azione.isEmpty()) {
        reply = nam.get(req);
    } else {
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam.post(req, QByteArrayLiteral("azione=") + azione);
    }
    // The wait keeps the event loop running, which the request needs in order to finish; after 15
    // seconds the caller gets an empty visit with status 0.
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 15000))
        return {};
    Visita v{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return v;
}

// Reads the document anew at each call, so checks see what is stored and not what the page
// remembers. A missing document becomes an empty map.
ValueMap utente()
{
    return leggiDoc(QStringLiteral("users/") + uidCorrente()).value_or(ValueMap());
}

QList<ValueMap> registro()
{
    return TestWait::waitFor(fiscalDb().query(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture")));
}

} // namespace

class TestFic : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    std::unique_ptr<QWidget> m_window;
    // Set by apriFatture() and not cleared by cleanup(), so a test that uses the page must open
    // its own first.
    IncassiScreen* m_screen = nullptr;

    // The steps depend on one another: the page loads, the invoices filter brings in the sync bar,
    // and the bar then reads the user document. Returning before letto() would let a test mistake
    // a bar that has not read yet for one without a link.
    void apriFatture()
    {
        // The previous window goes first, so two pages are never open together.
        m_window.reset();
        m_screen = new IncassiScreen;
        m_window = finestra(m_screen, QSize(1280, 800));
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        m_screen->setFiltro(IncassiScreen::Filtro::fatture);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<FicSyncBar*>(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<FicSyncBar*>()->letto(), 20000);
        settle();
    }

    // Gives null when the button is missing, no sheet opened or the sheet holds other content; the
    // caller has to check.
    FonteFattureSheet* apriSorgente()
    {
        auto* b = m_screen->findChild<QWidget*>(QStringLiteral("sorgenteFatture"));
        if (!b)
            return nullptr;
        clic(b);
        settle();
        auto* sheet = overlay<BvSheet>(m_screen);
        return sheet ? qobject_cast<FonteFattureSheet*>(sheet->content()) : nullptr;
    }

    // The progress dialog waits on the platform clock: moved on while it is open, until it closes.
    bool finisciProgresso()
    {
        // The dialog must be seen open first; otherwise its absence would pass for completion in
        // the second wait.
        if (!QTest::qWaitFor([this] { return overlay<ImportProgressDialog>(m_screen) != nullptr; }, 5000))
            return false;
        return QTest::qWaitFor(
            [this] {
                auto* p = overlay<ImportProgressDialog>(m_screen);
                // A dialog already gone counts as finished, since it may close between two polls.
                if (!p || p->isFinished())
                    return true;
                // Time moves in steps of 400 ms, and just while something is sleeping on the
                // clock, so no step is spent before the dialog has begun to wait.
                if (fx.backend.clock->sleepers() > 0)
                    fx.backend.clock->advance(std::chrono::milliseconds(400));
                return false;
            },
            15000);
    }

    // Presses the entry and stops there; the choices end in different ways, so the calling test
    // waits for its own result.
    void scegli(Scelta s)
    {
        FonteFattureSheet* sheet = apriSorgente();
        QVERIFY(sheet);
        clic(sheet->voce(s));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    void init()
    {
        fx.reset();
        fx.registra(true);
        // The launcher outlives the single test, so its list is emptied here; the tests below
        // count the opened addresses from zero.
        launcher().opened.clear();
        launcher().succeed = true;
    }

    void cleanup()
    {
        m_window.reset();
        // Done here and not at the end of the test that changes the settings, so they are restored
        // even when that test fails halfway.
        ImpostazioniIntegrazioni::setCurrent(ImpostazioniIntegrazioni::defaults());
    }

    // The whole road: link through the sandbox page, then the import and its band.
    void collegaESincronizza()
    {
        apriFatture();
        // Before the link the bar exists but stays hidden.
        QVERIFY(!m_screen->findChild<FicSyncBar*>()->isVisible());
        scegli(Scelta::ficCollega);
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Autorizza Brivana nella pagina di Fatture in Cloud, poi torna "
                                                      "qui e premi \"Sincronizza ora\".")));
        // The choice of source is stored as soon as the link is requested, before anything is
        // authorised on the page.
        QCOMPARE(utente().value(u"fonteFatture").toString(), QStringLiteral("fattureincloud"));
        QCOMPARE(launcher().opened.size(), 1);
        const QUrl link = launcher().opened.first();
        // Plain http is accepted for the sandbox address, while collegaRisposte() expects it to be
        // refused for a remote host.
        QCOMPARE(link.scheme(), QStringLiteral("http"));
        QCOMPARE(link.host(), fx.backend.backend.sandboxUrl().host());
        QCOMPARE(link.port(), fx.backend.backend.sandboxUrl().port());

        const Visita pagina = visita(link);
        QCOMPARE(pagina.status, 200);
        QVERIFY(pagina.body.contains("Autorizza"));
        QVERIFY(!utente().value(u"fic").isMap()); // looking at the page links nothing
        QCOMPARE(visita(link, "autorizza").status, 200);
        QVERIFY(utente().value(u"fic").isMap());
        QCOMPARE(visita(link, "autorizza").status, 404); // the token is spent

        // The band reads the user document again on the page's next build.
        m_screen->setFiltro(IncassiScreen::Filtro::fatture);
        // The bar is looked up again at each poll because a rebuild of the page may replace it;
        // fascia() is null until a link is known.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<FicSyncBar*>() && m_screen->findChild<FicSyncBar*>()->fascia(),
                                 20000);
        QCOMPARE(m_screen->findChild<FicSyncBar*>()->fascia()->text(),
                 QStringLiteral("Fatture in Cloud · Collegato. Sincronizzazione automatica ogni notte."));
        clic(m_screen->findChild<QWidget*>(QStringLiteral("sincronizzaFic")));
        QVERIFY(finisciProgresso());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Sincronizzate 3 fatture emesse e 2 ricevute.")));
        const QList<ValueMap> voci = registro();
        // Issued and received invoices end up in the same register: 3 + 2.
        QCOMPARE(voci.size(), 5);
        // Either representation of the date is accepted; what matters is that the import left one.
        QVERIFY(utente().value(u"fic").toMap().value(u"lastSync").isTimestamp() ||
                utente().value(u"fic").toMap().value(u"lastSync").isDateTime());

        // A second import brings the same documents again, not copies.
        clic(m_screen->findChild<QWidget*>(QStringLiteral("sincronizzaFic")));
        QVERIFY(finisciProgresso());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Sincronizzate 3 fatture emesse e 2 ricevute.")));
        QCOMPARE(registro().size(), 5);
        m_screen->setFiltro(IncassiScreen::Filtro::fatture);
        // The filter is set again so that the page rereads the document; with lastSync now stored
        // the band changes from "Collegato" to the time of the last import.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<FicSyncBar*>() && m_screen->findChild<FicSyncBar*>()->fascia() &&
                                     m_screen->findChild<FicSyncBar*>()->fascia()->text().contains(
                                         QStringLiteral("Ultima sincro ")),
                                 20000);
        QVERIFY(m_screen->findChild<FicSyncBar*>()->fascia()->text().endsWith(QStringLiteral(" · auto ogni notte")));
        fx.screenshot(QStringLiteral("incassi_fatture_in_cloud"));
    }

    void pagineRifiutate()
    {
        const QUrl base = fx.backend.backend.sandboxUrl();
        // A page address that was never handed out answers 404.
        QCOMPARE(visita(base.resolved(QUrl(QStringLiteral("/p/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")))).status,
                 404);
        // "Annulla" on a real page spends it and links nothing.
        TestWait::waitFor(FicService::instance().collega());
        // The address comes from the launcher, as collega() opens it there.
        const QUrl link = launcher().opened.last();
        QCOMPARE(visita(link, "annulla").status, 200);
        QVERIFY(!utente().value(u"fic").isMap());
        // A forged copy in the user document does not link the account.
        fx.scriviDocumentoUtente(ValueMap{{"fic", ValueMap{{"account", QStringLiteral("finto")}}}});
        // The band goes by the "fic" map of the user document, but the import must not: it still
        // has to fail, with the error that nonCollegato() recognises.
        const auto errore = failureOf<RestFunctionsException>(FicService::instance().sincronizza());
        QVERIFY(errore && FicService::nonCollegato(*errore));
    }

    void sincronizzaSenzaCollegamento()
    {
        apriFatture();
        scegli(Scelta::ficSincronizza);
        // The progress dialog opens even though the import is going to be refused, so it has to be
        // run to its end before the message is checked.
        QVERIFY(finisciProgresso());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Prima collega Fatture in Cloud (opzione \"collega\").")));
        // Asking for an import is not a choice of source: the preference stays unset.
        QVERIFY(!utente().contains(u"fonteFatture"));
        QVERIFY(registro().isEmpty());
    }

    void sceltaFonte_data()
    {
        // The enum travels as an int and is cast back in the test, which spares it a metatype
        // declaration.
        QTest::addColumn<int>("scelta");
        QTest::addColumn<QString>("valore");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("commercialista") << int(Scelta::commercialista) << "commercialista"
                                        << "Impostato: importerai le fatture tramite il commercialista.";
        QTest::newRow("intermediario")
            << int(Scelta::intermediario) << "intermediario"
            << "Ti prepareremo la delega precompilata da firmare e inviare. (in allestimento)";
        QTest::newRow("altro") << int(Scelta::altro) << "altro"
                               << QStringLiteral("Preferenza salvata. Dicci quale gestionale usi e valutiamo "
                                                 "l’integrazione.");
    }

    void sceltaFonte()
    {
        QFETCH(int, scelta);
        QFETCH(QString, valore);
        QFETCH(QString, messaggio);
        apriFatture();
        scegli(Scelta(scelta));
        QVERIFY(aspettaSnack(m_screen, messaggio));
        // A successful choice closes the sheet; sceltaFonteNonSalvata() checks the opposite.
        QVERIFY(!overlay<BvSheet>(m_screen));
        QCOMPARE(utente().value(u"fonteFatture").toString(), valore);
    }

    // A refused write says so, shows no success and leaves the sheet and the stored choice as they were.
    void sceltaFonteNonSalvata()
    {
        apriFatture();
        // The refusal is scripted after the page has opened, so it meets the write that follows
        // and not the loading.
        fx.backend.proxy->script("PATCH", QByteArray("users/") + uidCorrente().toUtf8(),
                                 RecordingProxy::Reply{503,
                                                       QByteArrayLiteral("{\"error\":{\"status\":\"UNAVAILABLE\"}}")});
        scegli(Scelta::commercialista);
        QTRY_VERIFY_WITH_TIMEOUT(snack(m_screen).startsWith(QStringLiteral("Errore: ")), 15000);
        QVERIFY(!snack(m_screen).contains(QStringLiteral("Impostato")));
        QVERIFY(overlay<BvSheet>(m_screen));
        fx.backend.proxy->clearScripts();
        QVERIFY(!utente().contains(u"fonteFatture"));
    }

    void bandaFic_data()
    {
        // Value can be a column type thanks to the metatype declaration at the top.
        QTest::addColumn<Value>("fic");
        QTest::addColumn<QString>("testo"); // empty: no band
        // A null value means that no "fic" field is written at all.
        QTest::newRow("senza collegamento") << Value() << QString();
        // Text in place of the map must be treated as no link, without an error.
        QTest::newRow("non una mappa") << Value(QStringLiteral("si")) << QString();
        QTest::newRow("senza lastSync") << Value(ValueMap{{"account", QStringLiteral("x")}})
                                        << "Fatture in Cloud · Collegato. Sincronizzazione automatica ogni notte.";
    }

    void bandaFic()
    {
        QFETCH(Value, fic);
        QFETCH(QString, testo);
        // The document has to be in place before apriFatture(), whose wait ends once the bar has
        // read it.
        if (!fic.isNull())
            fx.scriviDocumentoUtente(ValueMap{{"fic", fic}});
        apriFatture();
        // The band follows the user document, which is read after the page opens.
        const auto testoFascia = [this] {
            // A missing band is turned into an empty string, so rows with and without a band go
            // through the same comparison. As apriFatture() has already waited for letto(), an
            // empty text is not just a page that has yet to read.
            BvFascia* fascia = m_screen->findChild<FicSyncBar*>()->fascia();
            return fascia ? fascia->text() : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(testoFascia(), testo, 15000);
    }

    void testoUltimaSincro()
    {
        // The day has no leading zero but the hour does, and the year is left out: 4 March 2026 at
        // 9:05 becomes "4 mar 09:05".
        const QDateTime t(QDate(2026, 3, 4), QTime(9, 5));
        QCOMPARE(FicSyncBar::testo(t), QStringLiteral("Ultima sincro 4 mar 09:05 · auto ogni notte"));
    }

    void collegaRisposte_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<QString>("errore");
        // A missing url and a null one must give the same message.
        QTest::newRow("senza url") << QByteArray("{}") << "URL di autorizzazione non disponibile.";
        QTest::newRow("url nullo") << QByteArray("{\"url\":null}") << "URL di autorizzazione non disponibile.";
        // This row and the next two are refused because of the scheme: remote http, javascript and
        // file. The https row expects an empty error, which stands for success.
        QTest::newRow("http remoto") << QByteArray("{\"url\":\"http://fic.example.com/oauth\"}")
                                     << "Indirizzo di autorizzazione non sicuro: non lo apro.";
        QTest::newRow("javascript") << QByteArray("{\"url\":\"javascript:alert(1)\"}")
                                    << "Indirizzo di autorizzazione non sicuro: non lo apro.";
        QTest::newRow("file") << QByteArray("{\"url\":\"file:///etc/passwd\"}")
                              << "Indirizzo di autorizzazione non sicuro: non lo apro.";
        QTest::newRow("https") << QByteArray("{\"url\":\"https://secure.example.com/oauth?state=x\"}") << QString();
    }

    void collegaRisposte()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(QString, errore);
        fx.backend.proxy->script("POST", "ficAuthUrl", risultato(Json::parse(risposta)));
        const auto e = failureOf<FicException>(FicService::instance().collega());
        // No exception gives an empty string, which is what the https row expects.
        QCOMPARE(e ? e->message() : QString(), errore);
        // The message alone is not enough: a refused address must never reach the launcher, and an
        // accepted one must reach it once.
        QCOMPARE(launcher().opened.size(), errore.isEmpty() ? 1 : 0);
    }

    void sincronizzaRisposte_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<int>("emesse");
        QTest::addColumn<int>("ricevute");
        // A count missing from the answer is read as 0.
        QTest::newRow("solo emesse") << QByteArray("{\"emesse\":2}") << 2 << 0;
        // Decimals are cut, not rounded: 2.7 becomes 2.
        QTest::newRow("decimali troncati") << QByteArray("{\"emesse\":2.7,\"ricevute\":1}") << 2 << 1;
        QTest::newRow("vuota") << QByteArray("{}") << 0 << 0;
    }

    void sincronizzaRisposte()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(int, emesse);
        QFETCH(int, ricevute);
        fx.backend.proxy->script("POST", "ficSync", risultato(Json::parse(risposta)));
        // The pair holds the issued invoices first and the received ones second.
        const std::pair<int, int> n = TestWait::waitFor(FicService::instance().sincronizza());
        QCOMPARE(n.first, emesse);
        QCOMPARE(n.second, ricevute);
    }

    // Follows the card from hidden to active: first the list of enabled users decides whether it
    // appears, then its switch decides whether an import does anything. Setting the filter again
    // makes the page rebuild and take in changed settings or documents.
    void cartaOndaraSoloAbilitati()
    {
        const QString uid = uidCorrente();
        apriFatture();
        m_screen->setFiltro(IncassiScreen::Filtro::tutti);
        settle();
        QVERIFY(!m_screen->findChild<OndaraSyncCard*>());

        ImpostazioniIntegrazioni i;
        // Two near misses, the uid with one character more and with one fewer, so a match by
        // prefix or substring would make the card appear and fail the test.
        i.ondaraAbilitati = {uid + QStringLiteral("x"), uid.left(uid.size() - 1)};
        ImpostazioniIntegrazioni::setCurrent(i);
        m_screen->setFiltro(IncassiScreen::Filtro::tutti);
        settle();
        QVERIFY(!m_screen->findChild<OndaraSyncCard*>());

        i.ondaraAbilitati = {uid};
        ImpostazioniIntegrazioni::setCurrent(i);
        m_screen->setFiltro(IncassiScreen::Filtro::tutti);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<OndaraSyncCard*>() &&
                                     m_screen->findChild<OndaraSyncCard*>()->letto(),
                                 20000);
        // The page may still be rebuilt by lists arriving late; the card to press is the one it ends with.
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<OndaraSyncCard*>() &&
                                     m_screen->findChild<OndaraSyncCard*>()->letto(),
                                 20000);
        // Taken after the page has settled, because this pointer is used for the presses that
        // follow.
        OndaraSyncCard* card = m_screen->findChild<OndaraSyncCard*>();
        QVERIFY(card->isVisible());
        QCOMPARE(card->stato(), QStringLiteral("Disattivata (modalità test): nessun incasso importato"));
        clic(card->bottoneImporta());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Attiva prima la sincronizzazione.")));

        clic(card->interruttore());
        // The next press relies on the stored flag, so the test waits for the document and not for
        // the card.
        QTRY_VERIFY_WITH_TIMEOUT(
            leggiDoc(QStringLiteral("app_config/ondara_sync")).value_or(ValueMap()).value(u"attivo").toBool(), 15000);
        // The switch keeps the last read state until the page reads the document again.
        QVERIFY(!card->attivo());
        // The card still reports itself off, yet the import goes through: the stored flag counts,
        // not the one on display.
        clic(card->bottoneImporta());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("1 incasso importato da ONDARA ✅")));
        // The same receipt is not imported twice.
        clic(card->bottoneImporta());
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Nessun nuovo incasso da importare.")));

        m_screen->setFiltro(IncassiScreen::Filtro::tutti);
        // The card is looked up anew, as the rebuild may have replaced the one pressed above.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->findChild<OndaraSyncCard*>() &&
                                     m_screen->findChild<OndaraSyncCard*>()->attivo(),
                                 20000);
        // Compared by its beginning, since the text goes on after "dal" with a part that is not
        // fixed here.
        QVERIFY(m_screen->findChild<OndaraSyncCard*>()->stato().startsWith(
            QStringLiteral("Attiva · importa ogni notte a mezzanotte · dal ")));
        // Two successful import calls have left one receipt in the list.
        QTRY_COMPARE_WITH_TIMEOUT(int(m_screen->incassi().size()), 1, 20000);
        fx.screenshot(QStringLiteral("incassi_ondara"));
    }

    void elencoAbilitatiDaFile()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("backend.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The space after the comma is deliberate input: the names must come out trimmed.
        file.write("[integrazioni]\nondaraAbilitati=uid-a, uid-b\n");
        // Closing flushes the text to disk before fromFile() reads it by path.
        file.close();
        const ImpostazioniIntegrazioni letto = ImpostazioniIntegrazioni::fromFile(ini);
        QCOMPARE(letto.ondaraAbilitati, QStringList({QStringLiteral("uid-a"), QStringLiteral("uid-b")}));
        // "uid-" begins both listed names but equals neither, so it is not enabled.
        QVERIFY(!letto.ondaraAbilitato(QStringLiteral("uid-")));
        // A file that does not exist yields the default list.
        QCOMPARE(ImpostazioniIntegrazioni::fromFile(dir.filePath(QStringLiteral("assente.ini"))).ondaraAbilitati,
                 ImpostazioniIntegrazioni::defaults().ondaraAbilitati);
    }

    void esitoImport_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<QString>("testo"); // empty: the answer is refused
        QTest::newRow("vuota") << QByteArray("{}") << "Nessun nuovo incasso da importare.";
        // The disabled flag wins over the count: 5 imported is ignored.
        QTest::newRow("disattivata") << QByteArray("{\"disattivato\":true,\"importati\":5}")
                                     << "Attiva prima la sincronizzazione.";
        QTest::newRow("uno") << QByteArray("{\"importati\":1}") << QStringLiteral("1 incasso importato da ONDARA ✅");
        QTest::newRow("tre") << QByteArray("{\"importati\":3}") << QStringLiteral("3 incassi importati da ONDARA ✅");
        // A count that is not whole is refused, unlike the invoice import above, which cuts
        // decimals.
        QTest::newRow("non intero") << QByteArray("{\"importati\":2.5}") << QString();
    }

    void esitoImport()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(QString, testo);
        // Stays empty when esitoImport() throws, so a refusal can be compared as an empty expected
        // text.
        QString avuto;
        try {
            avuto = OndaraSyncCard::esitoImport(Json::parse(risposta).toMap());
        } catch (const std::exception&) {}
        QCOMPARE(avuto, testo);
    }

    void testoStato_data()
    {
        QTest::addColumn<QByteArray>("stato");
        QTest::addColumn<QString>("testo");
        QTest::newRow("assente") << QByteArray("{}") << "Disattivata (modalità test): nessun incasso importato";
        // The text "true" does not switch it on; the field has to be a boolean.
        QTest::newRow("attivo come testo")
            << QByteArray("{\"attivo\":\"true\"}") << "Disattivata (modalità test): nessun incasso importato";
        // With no start date in the state, the text ends at "mezzanotte" and has no "dal" part.
        QTest::newRow("attiva") << QByteArray("{\"attivo\":true}") << "Attiva · importa ogni notte a mezzanotte";
    }

    void testoStato()
    {
        QFETCH(QByteArray, stato);
        QFETCH(QString, testo);
        QCOMPARE(OndaraSyncCard::testoStato(Json::parse(stato).toMap()), testo);
    }
};

QTEST_MAIN(TestFic)
#include "test_fic.moc"
