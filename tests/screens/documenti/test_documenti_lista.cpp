// The lists of proformas, quotes and invoices kept outside SdI, and the
// document detail: real clicks offscreen against the local backend with the
// demo year, the signature through the sandbox page, the conversion into an
// e-invoice, deletion, the PDF through the save dialog, failures shown.
#include "screens/documenti/documenti_test_support.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/recording_proxy.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "backend/rest_backend.h"
#include "core/fatture/vista_documento.h"
#include "core/json.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/documenti/blocco_firma.h"
#include "screens/documenti/documenti_list_screen.h"
#include "screens/documenti/documenti_model.h"
#include "screens/documenti/documento_delegate.h"
#include "screens/documenti/documento_dettaglio_screen.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_voce.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

using namespace TestUi;
using namespace DocumentiTest;

namespace {

// These constants go together with the demo seed loaded by initTestCase(): entraDemo() signs in
// with the first two, and firmaEConversione() builds a storage path from the third. If the seed
// changes its demo account, all of them have to follow.
const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");
const QString kDemoUid = QStringLiteral("demo-forfettario-0001");
// The kinds given to DocumentiListScreen decide which list it is. This pair gives the list with
// the "Nuovo" button, while kNonTrasmesse gives the one without it; elenchiDemo() checks both.
const QStringList kProformaPreventivi{QStringLiteral("proforma"), QStringLiteral("preventivo")};
const QStringList kNonTrasmesse{QStringLiteral("fattura_non_trasmessa")};

// Builds the stored map of one document for the tests that write their own data with scriviDoc().
// `quando` fills both `data` and `createdAt`, so ordering by document date and ordering by
// creation give the same result, and a test can place a document in the list by its date alone.
ValueMap documento(const QString& tipo, const QString& numero, const QString& cliente, const QDateTime& quando)
{
    ValueMap m;
    // An empty kind leaves the field out instead of storing an empty string. The first row of
    // vecchiRaggiungibili() depends on this: it needs a document with no `tipo` at all and expects
    // to find it listed as a proforma.
    if (!tipo.isEmpty())
        m.insert(QStringLiteral("tipo"), tipo);
    m.insert(QStringLiteral("numero"), numero);
    m.insert(QStringLiteral("data"), RestTimestamp::fromDateTime(quando));
    m.insert(QStringLiteral("clienteNome"), cliente);
    m.insert(QStringLiteral("totale"), 100.0);
    // The payload repeats the number and the customer in nested form. Both copies come from the
    // same arguments, so the card and the detail cannot disagree whichever copy they read.
    m.insert(QStringLiteral("payload"),
             ValueMap{{"numero", numero}, {"cessionario", ValueMap{{"denominazione", cliente}}}});
    m.insert(QStringLiteral("stato"), QStringLiteral("aperto"));
    m.insert(QStringLiteral("createdAt"), RestTimestamp::fromDateTime(quando));
    return m;
}

} // namespace

// The backend is started once for the class, while init() resets it and cleanup() drops the window
// around every test row. A test either enters the demo account with entraDemo() or makes an
// account of its own with f.signUp() and writes its documents before it shows a screen.
class TestDocumentiLista : public QObject
{
    Q_OBJECT

    BackendFixture f;
    QTemporaryDir m_tmp;
    // Borrowed pointer: Platform::install() receives the ownership in init(). It refers to the
    // dialogs of the current test row and is replaced at the next init().
    ScriptedFileDialogs* m_dialoghi = nullptr;
    // Holds the window of the screen under test. The tests keep raw pointers to screens inside it,
    // so they must not use them after this is reset or mostra() is called again.
    std::unique_ptr<QWidget> m_window;
    QNetworkAccessManager m_nam;

    // Returns the screen with its own type, so a test can create it and keep a usable pointer in
    // one statement.
    template <typename S> S* mostra(S* screen, QSize size = kFinestra)
    {
        // The old window must go before the new one is built. With the assignment alone,
        // finestra() would run first and two windows would exist together for a while.
        m_window.reset();
        m_window = finestra(screen, size);
        settle();
        return screen;
    }

    // Blocks until the sign-in has ended, so the screens and service calls that follow it already
    // run as the demo user.
    void entraDemo() { TestWait::waitFor(RestBackend::instance().auth().signIn(kEmailDemo, kPasswordDemo)); }

    // Waits for the page to leave its waiting state, whatever comes next: an error or an empty
    // list ends the wait just as content does, so the caller has to check the outcome. Layouts are
    // settled last because clicCard() reads the geometry of the rows.
    static void aspettaLista(DocumentiListScreen* s)
    {
        QTRY_VERIFY_WITH_TIMEOUT(s->statoPagina()->stato() != BvStatoPagina::Stato::Attesa, kAttesa);
        settleLayouts();
    }

    // The rows belong to an item view and are not widgets, so the click goes to the viewport at a
    // point worked out from the row's rectangle. A row whose rectangle starts at 0,200 is clicked
    // at 60,230. The method does not scroll, so the row has to be in view.
    static void clicCard(DocumentiListScreen* s, int riga)
    {
        const QRect r = s->lista()->visualRect(s->modello()->index(riga));
        clic(s->lista()->viewport(), QPoint(r.left() + 60, r.top() + 30));
        settle();
    }

    // Finds a row by document id, so the tests on the demo data need not know the order of the
    // cards. It gives -1 for an id that is not listed.
    static int rigaDi(DocumentiListScreen* s, const QString& id)
    {
        for (int i = 0; i < s->modello()->rowCount(); ++i)
            if (s->modello()->index(i).data(DocumentiModel::RuoloId).toString() == id)
                return i;
        return -1;
    }

private Q_SLOTS:
    // QVERIFY2 leaves this method when the backend does not start and prints the backend's own
    // error. Qt Test then runs none of the test functions, since a failed initTestCase() stops the
    // whole class.
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
        QVERIFY(m_tmp.isValid());
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }

    // Runs before every data row, not just once for each function. The scripted dialogs are
    // therefore new each time, with no answers or suggested names left from the row before, which
    // pdf() relies on when it compares the whole list of names.
    void init()
    {
        f.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer has to be taken before the move, because `d` is null afterwards.
        m_dialoghi = d.get();
        Platform::install(std::move(d));
    }

    // Also runs after a failed test. The window is destroyed here so that no screen of the
    // finished test is alive when the next init() resets the backend.
    void cleanup() { m_window.reset(); }
    void cleanupTestCase() { f.stop(); }

    // The demo year's lists at full width, with the first document in the right-hand pane.
    void elenchiDemo()
    {
        entraDemo();
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi));
        aspettaLista(s);
        QCOMPARE(s->titolo(), QStringLiteral("Proforma e preventivi"));
        QCOMPARE(s->modello()->rowCount(), 4);
        QCOMPARE(s->modello()->index(0).data().toString(), QStringLiteral("Proforma n. 2 · Sara Bianchi"));
        // The row is kept for the click further down. Nothing in between adds, deletes or changes
        // a document, so it still points to the same quote.
        const int convertito = rigaDi(s, QStringLiteral("preventivi-2026-2"));
        QCOMPARE(s->modello()->index(convertito).data(DocumentiModel::RuoloRigaData).toString(),
                 QStringLiteral("14/10/2026 · convertito"));
        QVERIFY(s->pannelli()->showsTwoPanes());
        QTRY_VERIFY(s->dettaglioPannello());
        QVERIFY(s->modello()->index(0).data(DocumentiModel::RuoloEvidenziato).toBool());
        QVERIFY(s->bottoneNuovo() && s->bottoneNuovo()->isVisible());
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_proforma_preventivi")));

        // The signed quote and the converted one, each in the pane.
        clicCard(s, rigaDi(s, QStringLiteral("preventivi-2026-1")));
        QTRY_VERIFY(s->dettaglioPannello() && s->dettaglioPannello()->bloccoFirma());
        QVERIFY(s->dettaglioPannello()->bloccoFirma()->testo().startsWith(QStringLiteral("Firmato dal cliente il ")));
        QVERIFY(s->modello()
                    ->index(rigaDi(s, QStringLiteral("preventivi-2026-1")))
                    .data(DocumentiModel::RuoloEvidenziato)
                    .toBool());
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_preventivo_firmato")));
        clicCard(s, convertito);
        DocumentoDettaglioScreen* d = nullptr;
        // The pane's detail is fetched again at each poll, since choosing a card may replace it.
        // The missing signature block tells the converted quote from the signed one shown just
        // before, which has a block.
        QTRY_VERIFY((d = s->dettaglioPannello()) && !d->bloccoFirma());
        // A converted quote can still be sent and saved as PDF, but it can no longer be converted,
        // edited or deleted. The invoice number 99 comes from the demo data, as nothing in this
        // test writes it.
        QVERIFY(testo(d, QStringLiteral("Convertito → fatt. 99")));
        QVERIFY(!d->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        QVERIFY(!d->azione(QStringLiteral("Modifica")) && !d->azione(QStringLiteral("Elimina")));
        QVERIFY(d->pulsante(QStringLiteral("Invia al cliente"))->isEnabled());
        QVERIFY(d->pulsante(QStringLiteral("Scarica / condividi PDF"))->isEnabled());
        settleLayouts();
        QVERIFY(screenshot(s, QStringLiteral("demo_preventivo_convertito")));

        // mostra() destroys the first window here, so `s` and `d` must not be used below this
        // point.
        auto* fatture = mostra(new DocumentiListScreen(kNonTrasmesse));
        aspettaLista(fatture);
        QCOMPARE(fatture->titolo(), QStringLiteral("Fatture non inviate allo SdI"));
        QVERIFY(!fatture->bottoneNuovo());
        settleLayouts();
        QVERIFY(screenshot(fatture, QStringLiteral("demo_fatture_non_inviate")));
    }

    // Old documents of one kind stay in their list however many newer ones of another kind follow.
    void vecchiRaggiungibili_data()
    {
        QTest::addColumn<QStringList>("tipi");
        QTest::addColumn<QString>("tipoVecchio");
        QTest::addColumn<QString>("tipoNuovi");
        QTest::addColumn<QString>("card");
        QTest::newRow("proforma without a kind under 55 invoices")
            << kProformaPreventivi << QString() << QStringLiteral("fattura_non_trasmessa")
            << QStringLiteral("Proforma n. 7 · Cliente Storico");
        QTest::newRow("invoice under 55 quotes")
            << kNonTrasmesse << QStringLiteral("fattura_non_trasmessa") << QStringLiteral("preventivo")
            << QStringLiteral("Fattura n. 7 · Cliente Storico");
    }
    void vecchiRaggiungibili()
    {
        QFETCH(QStringList, tipi);
        QFETCH(QString, tipoVecchio);
        QFETCH(QString, tipoNuovi);
        f.signUp();
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/documenti/");
        const QDateTime t0(QDate(2026, 1, 10), QTime(9, 0));
        scriviDoc(base + QStringLiteral("vecchio"),
                  documento(tipoVecchio, QStringLiteral("7"), QStringLiteral("Cliente Storico"), t0));
        // The newer documents are dated one day apart, from 11 January to 6 March 2026, and
        // numbered 101 to 155. A list that read the newest 50 documents of any kind and filtered
        // them afterwards would find none of its own, so the old one would be lost.
        for (int i = 1; i <= 55; ++i)
            scriviDoc(base + QStringLiteral("nuovo-%1").arg(i),
                      documento(tipoNuovi, QString::number(100 + i), QStringLiteral("Altro"), t0.addDays(i)));
        auto* s = mostra(new DocumentiListScreen(tipi));
        aspettaLista(s);
        // In both rows the old document is the only one of a kind this list accepts. One card
        // proves that it was reached and also that none of the 55 others slipped in.
        QCOMPARE(s->modello()->rowCount(), 1);
        QTEST(s->modello()->index(0).data().toString(), "card");
    }

    void elencoVuoto_data()
    {
        QTest::addColumn<QStringList>("tipi");
        QTest::addColumn<QString>("testo");
        QTest::newRow("proformas") << kProformaPreventivi
                                   << QStringLiteral("Nessun documento. Crea una proforma o un preventivo col "
                                                     "pulsante \"Nuovo\".");
        QTest::newRow("invoices") << kNonTrasmesse
                                  << QStringLiteral("Nessuna fattura non trasmessa. Le fatture che emetti senza "
                                                    "inviarle allo SdI compaiono qui.");
    }
    void elencoVuoto()
    {
        QFETCH(QStringList, tipi);
        QFETCH(QString, testo);
        f.signUp();
        auto* s = mostra(new DocumentiListScreen(tipi));
        aspettaLista(s);
        // aspettaLista() returns on an error too, so this check is what proves a successful read
        // with no documents: letturaFallita() shows that vuoto() is false after a failure.
        QVERIFY(s->vuoto());
        // The namespace is written out because the fetched variable `testo` hides the function of
        // the same name.
        QVERIFY(TestUi::testo(s, testo));
    }

    // "Nuovo" offers both kinds; the chosen one opens the editor.
    void nuovo_data()
    {
        QTest::addColumn<QString>("voce");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("proforma") << QStringLiteral("Nuova proforma") << QStringLiteral("proforma");
        QTest::newRow("quote") << QStringLiteral("Nuovo preventivo") << QStringLiteral("preventivo");
    }
    void nuovo()
    {
        QFETCH(QString, voce);
        f.signUp();
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi));
        aspettaLista(s);
        clic(s->bottoneNuovo());
        QMenu* menu = nullptr;
        // The menu appears some time after the click, so it is searched for again at each poll.
        // Finding it is not enough: it must be visible before one of its entries can be clicked.
        QTRY_VERIFY((menu = s->findChild<QMenu*>(QStringLiteral("menuNuovoDocumento"))) && menu->isVisible());
        QAction* azione = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == voce)
                azione = a;
        QVERIFY(azione);
        // The entry is pressed at its place inside the menu rather than triggered through its
        // action, so the test also covers the menu's own handling of the mouse.
        clic(menu, menu->actionGeometry(azione).center());
        FatturaNuovaScreen* editor = nullptr;
        // The search starts from the window and not from the list, so it finds the editor wherever
        // it is placed inside that window.
        QTRY_VERIFY_WITH_TIMEOUT((editor = m_window->findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        QTEST(editor->stato().genere.tipo, "tipo");
    }

    // A list that could not be read is an error with "Riprova", never an empty list.
    void letturaFallita()
    {
        f.signUp();
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/documenti/");
        // One document is really stored, so an empty page would be a wrong answer here, and the
        // retry has something to show.
        scriviDoc(base + QStringLiteral("uno"), documento(QStringLiteral("proforma"), QStringLiteral("1"),
                                                          QStringLiteral("Alfa"), QDateTime::currentDateTime()));
        // The failure is meant for a single query, as the final 1 says. The first read meets the
        // 503, while the one started by "Riprova" has to get through and bring back the stored
        // document.
        f.proxy->script("POST", ":runQuery",
                        RecordingProxy::Reply{503, "{\"error\":{\"status\":\"UNAVAILABLE\","
                                                   "\"message\":\"giù\"}}"},
                        1);
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi));
        QTRY_COMPARE_WITH_TIMEOUT(s->statoPagina()->stato(), BvStatoPagina::Stato::Errore, kAttesa);
        QVERIFY(!s->vuoto());
        clic(s->statoPagina()->riprova());
        QTRY_COMPARE_WITH_TIMEOUT(s->modello()->rowCount(), 1, kAttesa);
        QCOMPARE(s->statoPagina()->stato(), BvStatoPagina::Stato::Contenuto);
    }

    // Two panes at 1280: a tap selects; at 800 one pane: a tap opens the detail as a page.
    void panneliEPagina()
    {
        f.signUp();
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/documenti/");
        const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
        scriviDoc(base + QStringLiteral("a"),
                  documento(QStringLiteral("proforma"), QStringLiteral("1"), QStringLiteral("Alfa"), t0));
        scriviDoc(base + QStringLiteral("b"),
                  documento(QStringLiteral("preventivo"), QStringLiteral("2"), QStringLiteral("Beta"), t0.addDays(1)));
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi));
        aspettaLista(s);
        QTRY_VERIFY(s->dettaglioPannello());
        // The newest document comes first: "b", dated a day after "a", is row 0 and opens without
        // a click. That leaves "a" at row 1, the card pressed next.
        QCOMPARE(VistaDocumento(s->dettaglioPannello()->documento()).id(), QStringLiteral("b"));
        // The chevron belongs to cards that lead to another page. It is absent while the detail
        // sits beside the list and must appear once the window has a single pane.
        QVERIFY(!s->delegate()->chevron());
        clicCard(s, 1);
        QTRY_COMPARE(VistaDocumento(s->dettaglioPannello()->documento()).id(), QStringLiteral("a"));
        // The pane, the selection and the highlight are read separately because they can fall out
        // of step. The card chosen before must also lose its highlight.
        QCOMPARE(s->selezione(), QStringLiteral("a"));
        QVERIFY(s->modello()->index(1).data(DocumentiModel::RuoloEvidenziato).toBool());
        QVERIFY(!s->modello()->index(0).data(DocumentiModel::RuoloEvidenziato).toBool());
        QVERIFY(!s->dettaglioPannello()->barra()->indietro()->isVisible());

        m_window->resize(800, 800);
        settleLayouts();
        QTRY_VERIFY(!s->pannelli()->showsTwoPanes());
        // At one pane the detail is dropped, not just hidden: dettaglioPannello() becomes null.
        // The resize takes effect over several events, hence the polling.
        QTRY_VERIFY(!s->dettaglioPannello());
        QVERIFY(s->delegate()->chevron());
        clicCard(s, 0);
        QTRY_COMPARE(BvNavigator::pages(s).size(), 1);
        auto* pagina = qobject_cast<DocumentoDettaglioScreen*>(BvNavigator::pages(s).first());
        QVERIFY(pagina && !pagina->inPannello());
        QCOMPARE(pagina->barra()->titolo(), QStringLiteral("Preventivo n. 2"));
    }

    // Choosing one document after another leaves one detail beside the list, drawn once.
    void unSoloDettaglio()
    {
        f.signUp();
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/documenti/");
        const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
        scriviDoc(base + QStringLiteral("a"),
                  documento(QStringLiteral("proforma"), QStringLiteral("1"), QStringLiteral("Alfa"), t0));
        scriviDoc(base + QStringLiteral("b"),
                  documento(QStringLiteral("preventivo"), QStringLiteral("2"), QStringLiteral("Beta"), t0.addDays(1)));
        scriviDoc(base + QStringLiteral("c"),
                  documento(QStringLiteral("proforma"), QStringLiteral("3"), QStringLiteral("Gamma"), t0.addDays(2)));
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi));
        aspettaLista(s);
        QTRY_VERIFY(s->dettaglioPannello());
        // Counts the details that take part in the screen's drawing. isVisibleTo(s) skips one that
        // has been hidden while it waits to be deleted, which findChildren() alone would still
        // count.
        auto visibili = [s] {
            int n = 0;
            for (auto* d : s->findChildren<DocumentoDettaglioScreen*>())
                n += d->isVisibleTo(s) ? 1 : 0;
            return n;
        };
        // Goes from the last row to the first so that each click changes the document. "c" is the
        // newest and is open from the start at row 0; row 2 then picks "a", row 1 picks "b" and
        // row 0 returns to "c".
        for (const int riga : {2, 1, 0}) {
            const QRect r = s->lista()->visualRect(s->modello()->index(riga));
            // The click is written out instead of calling clicCard(), because the settle() in
            // there would process events before the count just below and hide a detail that
            // overlaps for a moment.
            clic(s->lista()->viewport(), QPoint(r.left() + 60, r.top() + 30));
            // At once, before any deferred delete: the old detail neither shows nor takes room.
            QCOMPARE(visibili(), 1);
            settle();
            QCOMPARE(s->findChildren<DocumentoDettaglioScreen*>().size(), 1);
            DocumentoDettaglioScreen* d = s->dettaglioPannello();
            QCOMPARE(VistaDocumento(d->documento()).id(),
                     s->modello()->index(riga).data(DocumentiModel::RuoloId).toString());
            QCOMPARE(d->findChildren<BvBarraTitolo*>().size(), 1);
        }
    }

    // Deleting asks first; in the pane the next document takes its place, on a page the page closes.
    void elimina_data()
    {
        QTest::addColumn<bool>("inPannello");
        QTest::newRow("in the pane") << true;
        QTest::newRow("on its own page") << false;
    }
    void elimina()
    {
        QFETCH(bool, inPannello);
        f.signUp();
        const QString base = QStringLiteral("users/") + uidCorrente() + QStringLiteral("/documenti/");
        const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0));
        scriviDoc(base + QStringLiteral("a"),
                  documento(QStringLiteral("proforma"), QStringLiteral("1"), QStringLiteral("Alfa"), t0));
        scriviDoc(base + QStringLiteral("b"),
                  documento(QStringLiteral("preventivo"), QStringLiteral("3"), QStringLiteral("Beta"), t0.addDays(1)));
        // kFinestra is wide enough for two panes, while at 800 pixels the same list has one and a
        // click opens a page. "b" is the newer document and so row 0 in both cases.
        auto* s = mostra(new DocumentiListScreen(kProformaPreventivi), inPannello ? kFinestra : QSize(800, 800));
        aspettaLista(s);
        DocumentoDettaglioScreen* d = nullptr;
        if (inPannello) {
            QTRY_VERIFY((d = s->dettaglioPannello()) != nullptr);
        } else {
            clicCard(s, 0);
            QTRY_COMPARE(BvNavigator::pages(s).size(), 1);
            d = qobject_cast<DocumentoDettaglioScreen*>(BvNavigator::pages(s).first());
        }
        QVERIFY(d);
        // Becomes null by itself when the detail is destroyed, while `d` would be left dangling.
        // The last check of the test needs it to show that the deleted document's screen is gone.
        QPointer<DocumentoDettaglioScreen> guardia(d);

        // "Annulla" keeps it.
        clic(d->azione(QStringLiteral("Elimina")));
        BvDialog* domanda = nullptr;
        QTRY_VERIFY((domanda = dialogo(s, QStringLiteral("Elimino preventivo n. 3?"))) != nullptr);
        clic(azioneDialogo(domanda, QStringLiteral("Annulla")));
        // Lets any request end before the document is read. A deletion sent by mistake would
        // otherwise still be on its way, and the check would pass too early.
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(leggiDoc(base + QStringLiteral("b")));

        clic(d->azione(QStringLiteral("Elimina")));
        QTRY_VERIFY((domanda = dialogo(s, QStringLiteral("Elimino preventivo n. 3?"))) != nullptr);
        clic(azioneDialogo(domanda, QStringLiteral("Elimina")));
        // The store is checked before the list, so a card that vanished without a real deletion
        // could not pass.
        QTRY_VERIFY_WITH_TIMEOUT(!leggiDoc(base + QStringLiteral("b")), kAttesa);
        QTRY_COMPARE_WITH_TIMEOUT(s->modello()->rowCount(), 1, kAttesa);
        if (inPannello) {
            // With "b" gone, "a" moves from row 1 to row 0 and has to take over both the pane and
            // the highlight.
            QTRY_VERIFY(s->dettaglioPannello() && VistaDocumento(s->dettaglioPannello()->documento()).id() == u"a");
            QVERIFY(s->modello()->index(0).data(DocumentiModel::RuoloEvidenziato).toBool());
        } else {
            QTRY_VERIFY(BvNavigator::pages(s).isEmpty());
        }
        QTRY_VERIFY(!guardia);
    }

    // The PDF through the save dialog; a write that fails says so.
    void pdf_data()
    {
        QTest::addColumn<bool>("scrivibile");
        QTest::newRow("saved") << true;
        QTest::newRow("folder missing") << false;
    }
    void pdf()
    {
        QFETCH(bool, scrivibile);
        entraDemo();
        // No test creates the folder "manca" inside the temporary directory, so a write to that
        // path fails without any change of permissions.
        const QString path = scrivibile ? m_tmp.filePath(QStringLiteral("preventivo.pdf"))
                                        : m_tmp.filePath(QStringLiteral("manca/preventivo.pdf"));
        // Without this, a file left at the same path could satisfy the existence check below even
        // if nothing was written.
        QFile::remove(path);
        // The answer must be in place before the click, because the scripted dialog has no user to
        // wait for.
        m_dialoghi->saveAnswers = {path};
        const std::optional<ValueMap> doc = TestWait::waitFor(
            DocumentiService::instance().leggiDocumento(QStringLiteral("preventivi-2026-1")));
        QVERIFY(doc);
        auto* d = mostra(new DocumentoDettaglioScreen(*doc, false));
        clic(d->pulsante(QStringLiteral("Scarica / condividi PDF")));
        if (scrivibile) {
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(path), qPrintable(snack(d)), kAttesa);
            // Quote number 1 gives PREVENTIVO_1.pdf. Comparing the whole list also shows that the
            // save dialog was opened once.
            QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("PREVENTIVO_1.pdf")});
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Every PDF begins with these five characters, so this tells a real document from an
            // empty file or an error text.
            QVERIFY(file.read(5) == "%PDF-");
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(snack(d).startsWith(QStringLiteral("PDF non generato: ")), kAttesa);
            QVERIFY(!QFile::exists(path));
        }
    }

    // A signature request or check that fails says why.
    void firmaFallita_data()
    {
        QTest::addColumn<QByteArray>("funzione");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("request") << QByteArray("richiediFirmaDocumento") << QStringLiteral("Firma non avviata: ");
        QTest::newRow("check") << QByteArray("aggiornaStatoFirma") << QStringLiteral("Controllo non riuscito: ");
    }
    void firmaFallita()
    {
        QFETCH(QByteArray, funzione);
        QFETCH(QString, messaggio);
        entraDemo();
        std::optional<ValueMap> doc = TestWait::waitFor(
            DocumentiService::instance().leggiDocumento(QStringLiteral("proforma-2026-1")));
        QVERIFY(doc);
        // The pending signature is put into the map held by the test and not into the store. That
        // is enough for the screen to offer the check button, and no real request has to be made
        // first.
        if (funzione == "aggiornaStatoFirma")
            doc->insert(QStringLiteral("firma"), ValueMap{{"stato", "in_attesa"}, {"link", ""}});
        // The failure is scripted before the screen exists, because a document with a pending
        // signature is already checked once when it opens.
        f.proxy->script("POST", funzione,
                        erroreFunzione(QStringLiteral("UNAVAILABLE"), QStringLiteral("servizio firme fermo"), 503));
        auto* d = mostra(new DocumentoDettaglioScreen(*doc, false));
        QVERIFY(d->bloccoFirma());
        if (funzione == "aggiornaStatoFirma") {
            // The silent check at opening says nothing.
            QVERIFY(f.proxy->waitIdle());
            QVERIFY(snack(d).isEmpty());
            clic(d->bloccoFirma()->haGiaFirmato());
        } else {
            clic(d->bloccoFirma()->faiFirmare());
            BvVoce* semplice = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((semplice = m_window->findChild<BvVoce*>(QStringLiteral("firmaSemplice"))),
                                     kAttesa);
            clic(semplice);
        }
        // Both ends of the message matter: the start says which action failed, and the end is the
        // reason sent by the server.
        QTRY_VERIFY2_WITH_TIMEOUT(snack(d).startsWith(messaggio) && snack(d).endsWith(u"servizio firme fermo"),
                                  qPrintable(snack(d)), kAttesa);
        // The busy flags have to fall after a failure as well, otherwise the screen would remain
        // in its working state.
        QTRY_VERIFY(!d->inInvio() && !d->inControllo());
    }

    // A proforma signed through the sandbox page, then converted once: the editor issues,
    // the button goes, and a detail holding the old map cannot open a second conversion.
    void firmaEConversione()
    {
        entraDemo();
        const QString id = QStringLiteral("proforma-2026-2");
        const std::optional<ValueMap> doc = TestWait::waitFor(DocumentiService::instance().leggiDocumento(id));
        QVERIFY(doc);
        auto* d = mostra(new DocumentoDettaglioScreen(*doc, false));
        QVERIFY(d->bloccoFirma() && d->bloccoFirma()->faiFirmare());
        QCOMPARE(d->bloccoFirma()->faiFirmare()->text(), QStringLiteral("Fai firmare il proforma al cliente"));

        clic(d->bloccoFirma()->faiFirmare());
        BvVoce* semplice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((semplice = m_window->findChild<BvVoce*>(QStringLiteral("firmaSemplice"))), kAttesa);
        clic(semplice);
        QVERIFY(aspettaSnack(d, QStringLiteral("Richiesta di firma inviata al cliente.")));
        QTRY_VERIFY(d->bloccoFirma() && d->bloccoFirma()->haGiaFirmato());
        QCOMPARE(d->bloccoFirma()->testo(), QStringLiteral("In attesa della firma di sara.bianchi@esempio.it."));
        QVERIFY(!d->bloccoFirma()->link().isEmpty());
        QVERIFY(d->pulsante(QStringLiteral("Manda il link da firmare")));
        settleLayouts();
        QVERIFY(screenshot(d, QStringLiteral("demo_proforma_in_attesa_firma")));

        // Not yet signed.
        clic(d->bloccoFirma()->haGiaFirmato());
        QVERIFY(aspettaSnack(d, QStringLiteral("Il cliente non ha ancora firmato.")));

        // The signer opens the link from the message and signs with the message's code.
        const QString link = linkDallOutbox(f.backend.outboxDir());
        QCOMPARE(link, d->bloccoFirma()->link());
        // The signer's visit has two steps, as in a browser: the page is opened with a GET, then
        // its form is posted with the action and the code.
        QCOMPARE(visita(m_nam, link), 200);
        QCOMPARE(visita(m_nam, link, QStringLiteral("firma"), f.backend.codiceFirma(link)), 200);
        // The earlier press of the same button may still have a check running, so the second press
        // waits for it to end.
        QTRY_VERIFY(!d->inControllo());
        clic(d->bloccoFirma()->haGiaFirmato());
        QTRY_VERIFY_WITH_TIMEOUT(d->bloccoFirma() &&
                                     d->bloccoFirma()->testo().startsWith(QStringLiteral("Firmato dal cliente il ")),
                                 kAttesa);
        QVERIFY(d->pulsante(QStringLiteral("Invia al cliente")));
        // A copy taken before the conversion. It knows nothing of the invoice and serves at the
        // end to build a detail that is out of date.
        const ValueMap vecchia = d->documento();

        // Converted: the editor opens with the document's customer and rows and issues it.
        clic(d->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        FatturaNuovaScreen* editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = m_window->findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        // The conversion counts as running for as long as the editor is open, and the button
        // remains disabled all that time. This keeps the same detail from starting a second
        // conversion.
        QVERIFY(d->inConversione());
        QVERIFY(!d->pulsante(QStringLiteral("Trasforma in fattura elettronica"))->isEnabled());
        QCOMPARE(editor->stato().genere.tipo, QStringLiteral("fattura"));
        QCOMPARE(editor->stato().origineId, std::optional<QString>(id));
        QCOMPARE(editor->stato().cliente.denominazione, QStringLiteral("Sara Bianchi"));
        emettiNellEditor(m_window.get(), editor);
        // The number is read from the proforma's own record, where issuing must have written it.
        // This shows that the link between the two documents was saved and not just displayed.
        const QString numero = leggiDoc(QStringLiteral("users/") + kDemoUid + QStringLiteral("/documenti/") + id)
                                   ->value(u"fatturaNumero")
                                   .toString();
        QVERIFY(!numero.isEmpty());
        // The editor is still open after the invoice has been issued. Going back closes it, and
        // then the detail leaves its converting state and shows the result.
        clic(editor->findChild<BvBarraTitolo*>()->indietro());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<FatturaNuovaScreen*>(), kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(!d->inConversione(), kAttesa);
        QVERIFY(!d->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        // The page shows what it read a moment after the read ends.
        QTRY_VERIFY_WITH_TIMEOUT(testo(d, QStringLiteral("Convertito → fatt. ") + numero), kAttesa);
        // The signature given stays on record, with nothing left to ask for.
        QVERIFY(d->bloccoFirma());
        QVERIFY(d->bloccoFirma()->testo().startsWith(QStringLiteral("Firmato dal cliente il ")));
        QVERIFY(!d->bloccoFirma()->faiFirmare() && !d->bloccoFirma()->haGiaFirmato() &&
                !d->bloccoFirma()->richiediDiNuovo());

        // A detail still holding the map from before reads it again and opens no editor.
        auto* vecchio = mostra(new DocumentoDettaglioScreen(vecchia, false));
        QVERIFY(vecchio->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        clic(vecchio->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        QTRY_VERIFY_WITH_TIMEOUT(!vecchio->inConversione(), kAttesa);
        QVERIFY(!vecchio->pulsante(QStringLiteral("Trasforma in fattura elettronica")));
        QVERIFY(!m_window->findChild<FatturaNuovaScreen*>());
        QVERIFY(BvNavigator::pages(vecchio).isEmpty());
    }
};

// QTEST_MAIN supplies main() and the application object. The include after it is needed because
// the Q_OBJECT class is defined in this .cpp, so its generated code has to be compiled here.
QTEST_MAIN(TestDocumentiLista)
#include "test_documenti_lista.moc"
