// The desktop shell against the local backend: the destinations, the account
// header with its customer code, sign-out, "Sincronizza" and the Fatture in
// Cloud reconnection.
#include "support/screens_fixture.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "core/errors.h"
#include "core/rules/url_sicuro.h"
#include "platform/platform.h"
#include "platform/url_launcher.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/documenti/documenti_list_screen.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/home/riconnessione_fic.h"
#include "screens/home/sincronizzazione_passive.h"
#include "widgets/liquid_glass_button.h"
#include "screens/profilo/account_header.h"
#include "screens/home/aggiornamento_banner.h"
#include "screens/profilo/profilo_screen.h"
#include "screens/home/voce_sidebar.h"
#include "screens/primanota/prima_nota_screen.h"
#include "services/comuni/anno_tenuto_test_support.h"
#include "support/wait_for.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_page.h"
#include "widgets/bv_snack.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace std::chrono_literals;

// Tests the desktop shell in a real window over a local backend, mixing clicks on its widgets with
// counts of the requests they cause. Each slot begins with a reset fixture, registers an account
// and then opens a shell, in that order, because the shell loads the signed-in user's data as it
// opens. Failures are scripted in the proxy, while slow or broken services are put in place of the
// real ones and withdrawn in cleanup. Checks that something is absent or unread mostly wait for
// the proxy to fall idle first. Declaring ValueMap as a metatype lets the data rows of headerName
// carry whole documents.
Q_DECLARE_METATYPE(ValueMap)

class TestHomeShell : public QObject
{
    Q_OBJECT

    ScreensFixture f;

    RecordingProxy& proxy() { return *f.backend.proxy; }
    int letture(const char* collezione) { return AnnoTenutoTest::letture(proxy(), QString::fromLatin1(collezione)); }

    // The account must be registered before this call. The fixture's window takes the shell in, so
    // tests look it up again or delete it through Qt.
    HomeShellDesktop* apriShell()
    {
        auto* shell = new HomeShellDesktop;
        f.mostra(shell);
        return shell;
    }
    void tocca(HomeShellDesktop* shell, int i) { QTest::mouseClick(shell->voci().at(i), Qt::LeftButton); }
    // Gives -1 for an unknown label, which callers rule out before they click.
    static int voce(HomeShellDesktop* shell, const QString& etichetta)
    {
        for (int i = 0; i < shell->voci().size(); ++i)
            if (shell->voci().at(i)->etichetta() == etichetta)
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    void init() { f.reset(); }
    // The replaced services sit in shared objects that outlive a test. One of them refers to local
    // variables of its test, so it must be gone before anything else could start a
    // synchronisation.
    void cleanup()
    {
        SincronizzazionePassive::instance().setServizio({});
        RiconnessioneFic::setServizio({});
    }

    void destinationsAndHeadings()
    {
        f.registra(true, QStringLiteral("Studio Rossi & Associati"));
        HomeShellDesktop* shell = apriShell();
        const QStringList attese{"Salvadanaio",
                                 "Panoramica",
                                 "Fatture emesse",
                                 "Fatture ricevute",
                                 "Nota di credito",
                                 "Fatture non inviate allo SdI",
                                 "Proforma / preventivi",
                                 "Anagrafica clienti",
                                 "Listino prodotti",
                                 "Numerazione",
                                 "Profilo fatturazione",
                                 "Situazione",
                                 "Incassi",
                                 "Prima nota",
                                 "Centri di costo",
                                 "Scadenzario",
                                 "Riconciliazione",
                                 "Scadenze fiscali",
                                 "Notifiche",
                                 "Profilo"};
        QStringList etichette;
        for (VoceSidebar* v : shell->voci())
            etichette << v->etichetta();
        // Comparing the whole list checks the order as well as the labels. Other tests click by
        // fixed position, such as 2, 3 and 5, so a moved entry affects them too.
        QCOMPARE(etichette, attese);
        QCOMPARE(shell->intestazioni(), (QStringList{"FATTURE", "GESTIONE", "ALTRO"}));
        QCOMPARE(shell->selezionato(), 0);
        QVERIFY(shell->voci().first()->selezionata());
        // The first destination is the home dashboard.
        QCOMPARE(shell->contenuto()->objectName(), QStringLiteral("dashboardScreen"));
        QCOMPARE(shell->findChild<QWidget*>(QStringLiteral("sidebar"))->width(), HomeShellDesktop::kLarghezzaSidebar);
        // The footer reads the same for everyone.
        QVERIFY(TestUi::testo(shell, QStringLiteral("Account")));
        QCOMPARE(shell->pulsanteEsci()->toolTip(), QStringLiteral("Esci"));
        QCOMPARE(shell->pulsanteRiconnetti()->text(), QStringLiteral("Riconnetti Fatture in Cloud"));
        // Without an offer the banner takes no room.
        QTRY_VERIFY(shell->banner()->controlloFinito());
        QVERIFY(!shell->banner()->isVisible());
        QTRY_VERIFY(shell->header()->caricato());
        // The marker grows over time, so its full height is waited for and not expected at once.
        QTRY_COMPARE(shell->voci().first()->altezzaMarcatore(), VoceSidebar::kMarcatore);
        f.screenshot(QStringLiteral("shell"));
    }

    void changingDestinationBuildsAFreshScreen()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        // The two document lists: one screen, opened with two kind sets.
        const int primo = voce(shell, QStringLiteral("Fatture non inviate allo SdI"));
        const int secondo = voce(shell, QStringLiteral("Proforma / preventivi"));
        // Strictly above zero: -1 means not found, and entry 0 is already selected, so a click on
        // it would build nothing.
        QVERIFY(primo > 0 && secondo > 0);
        // Looks at the content again on each call, since the screen behind it is replaced between
        // the checks.
        auto lista = [shell] { return qobject_cast<DocumentiListScreen*>(shell->contenuto()); };
        tocca(shell, primo);
        QVERIFY(lista() && lista()->soloFatture());
        QVERIFY(shell->voci().at(primo)->selezionata());
        QVERIFY(!shell->voci().at(0)->selezionata());
        // A QPointer turns null when its object is destroyed, so the wait further down proves that
        // the old screen was really deleted and not just hidden.
        QPointer<QWidget> schermo = shell->contenuto();
        // Tapping the selected entry keeps the screen.
        tocca(shell, primo);
        QCOMPARE(shell->contenuto(), schermo.data());
        tocca(shell, secondo);
        QVERIFY(lista() && !lista()->soloFatture());
        QTRY_VERIFY(!schermo);
        tocca(shell, primo);
        QVERIFY(lista() && lista()->soloFatture());
        // Two screens of this type have been left or opened in turn, and one may remain. The wait
        // allows for a deletion that happens later in the event loop.
        QTRY_COMPARE(shell->findChildren<DocumentiListScreen*>().size(), 1);
        // The marker bar grows on the selected entry only.
        QTRY_COMPARE(shell->voci().at(primo)->altezzaMarcatore(), VoceSidebar::kMarcatore);
        QTRY_COMPARE(shell->voci().at(secondo)->altezzaMarcatore(), 0.0);
    }

    // The cash book's collections are read once the user moves on from the home, never
    // beside its first open, and once: the cash book then finds them held.
    void leavingTheHomeReadsTheCashBooksCollectionsOnce()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        QVERIFY(proxy().waitIdle());
        // The home may show the collections itself; the cash book's own entries it does not.
        QVERIFY(letture("incassi") <= 1);
        // The idle wait above matters: without it a zero might mean that the read had simply not
        // been sent yet.
        QCOMPARE(letture("prima_nota"), 0);
        tocca(shell, voce(shell, QStringLiteral("Fatture emesse")));
        // Any entry other than the home will do to set off the reads. They follow the click, so
        // they are waited for.
        QTRY_COMPARE(letture("incassi"), 1);
        QTRY_COMPARE(letture("prima_nota"), 1);
        QVERIFY(proxy().waitIdle());
        tocca(shell, voce(shell, QStringLiteral("Prima nota")));
        auto* primaNota = qobject_cast<PrimaNotaScreen*>(shell->contenuto());
        QVERIFY(primaNota);
        QTRY_VERIFY(!primaNota->inCaricamento());
        // Going back to the home and on to the payments gives both collections another chance to
        // be read; the totals below must still be one.
        tocca(shell, 0);
        tocca(shell, voce(shell, QStringLiteral("Incassi")));
        QVERIFY(proxy().waitIdle());
        QCOMPARE(letture("incassi"), 1);
        QCOMPARE(letture("prima_nota"), 1);
    }

    // A user who stays on the home has them read a moment after it is shown.
    void stayingOnTheHomeReadsThemAMomentLater()
    {
        f.registra(true);
        apriShell();
        QVERIFY(proxy().waitIdle());
        // Has to be checked before the delay kRestoDopo runs out, so nothing slow may be put
        // between the idle wait and this line.
        QCOMPARE(letture("prima_nota"), 0);
        // The wait is tied to the shell's own delay with a margin of four times, so changing the
        // constant does not break the test.
        QTRY_COMPARE_WITH_TIMEOUT(letture("prima_nota"), 1, 4 * HomeShellDesktop::kRestoDopo);
        QTRY_COMPARE(letture("incassi"), 1);
    }

    // At the window's default size no entry loses the end of its label, selected (bold) or not.
    void sidebarLabelsAreWholeAt1280x720()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        // What the header and the banner load changes the sidebar's height, and with it
        // whether the list needs its scroll bar: measure once all of it is in.
        QTRY_VERIFY(shell->header()->caricato());
        QTRY_VERIFY(shell->banner()->controlloFinito());
        QVERIFY(proxy().waitIdle());
        shell->window()->resize(1280, 720);
        QTRY_COMPARE(shell->window()->size(), QSize(1280, 720));
        TestUi::settleLayouts();
        auto* lista = shell->voci().first()->parentWidget();
        // The entries are 20 pixels narrower than the list's contents: a list 240 wide gives
        // entries of 220. Waiting for this makes sure that the final width, with or without a
        // scroll bar, is the one measured.
        QTRY_COMPARE(shell->voci().first()->width(), lista->contentsRect().width() - 20);
        for (VoceSidebar* v : shell->voci()) {
            const bool prima = v->selezionata();
            // Bold text is wider, so a label can fit in one state and be cut in the other. Both
            // are tried on each entry, and its real state is put back afterwards.
            for (bool sel : {false, true}) {
                v->setSelezionata(sel);
                QVERIFY2(v->etichettaIntera(), qPrintable(v->etichetta()));
            }
            v->setSelezionata(prima);
        }
    }

    // Leaving the profile with changes not saved asks first; "Annulla" keeps them.
    void leavingTheProfileWithUnsavedChangesAsks()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        const int profilo = voce(shell, QStringLiteral("Profilo"));
        QVERIFY(profilo > 0);
        tocca(shell, profilo);
        auto* screen = qobject_cast<ProfiloScreen*>(shell->contenuto());
        QVERIFY(screen);
        // The form is filled from reads of its own, and typing or leaving before it is ready would
        // test a half-loaded screen.
        QTRY_COMPARE_WITH_TIMEOUT(screen->stato(), ProfiloScreen::Stato::Pronto, 15000);
        // The header's code and the screen's own reads land before anything is judged changed.
        QVERIFY(proxy().waitIdle());
        QVERIFY(!screen->modificheNonSalvate());
        tocca(shell, 0); // nothing changed: no question
        QTRY_VERIFY(!qobject_cast<ProfiloScreen*>(shell->contenuto()));
        QVERIFY(!BvOverlay::openOver(shell).size());

        tocca(shell, profilo);
        // The earlier pointer belongs to the screen that was just left, so the new one has to be
        // fetched before it is used.
        screen = qobject_cast<ProfiloScreen*>(shell->contenuto());
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->stato(), ProfiloScreen::Stato::Pronto, 15000);
        QVERIFY(proxy().waitIdle());
        screen->campoIndirizzo()->setFocus();
        // The field starts empty for this account, which is why the text can later be compared
        // with exactly what is typed here.
        QTest::keyClicks(screen->campoIndirizzo(), QStringLiteral("Via Nuova 1"));
        QVERIFY(screen->modificheNonSalvate());
        tocca(shell, 0);
        BvDialog* domanda = nullptr;
        QTRY_VERIFY((domanda = TestUi::overlay<BvDialog>(shell)));
        QCOMPARE(domanda->title(), QStringLiteral("Modifiche non salvate"));
        QTest::mouseClick(domanda->actions().at(0), Qt::LeftButton); // "Annulla"
        QTRY_VERIFY(BvOverlay::openOver(shell).isEmpty());
        // The same object and not just the same type: a rebuilt screen would have lost the typed
        // address.
        QCOMPARE(shell->contenuto(), screen);
        QCOMPARE(screen->campoIndirizzo()->text(), QStringLiteral("Via Nuova 1"));
        // The click on entry 0 must not leave the sidebar pointing at a screen that was not
        // opened.
        QVERIFY(shell->voci().at(profilo)->selezionata());

        tocca(shell, 0);
        // The question comes back because cancelling left the changes unsaved. This time the
        // second action drops them and the move goes through.
        QTRY_VERIFY((domanda = TestUi::overlay<BvDialog>(shell)));
        QCOMPARE(domanda->actions().at(1)->text(), QStringLiteral("Esci senza salvare"));
        QTest::mouseClick(domanda->actions().at(1), Qt::LeftButton);
        QTRY_VERIFY(!qobject_cast<ProfiloScreen*>(shell->contenuto()));
        QVERIFY(shell->voci().at(0)->selezionata());
    }

    void accountHeaderShowsTheBusinessAndAssignsACode()
    {
        // The spaces around the name are there to be trimmed. The avatar's initial must then be
        // "S" and not a blank.
        f.registra(true, QStringLiteral("  Studio Rossi  "));
        HomeShellDesktop* shell = apriShell();
        AccountHeader* header = shell->header();
        QTRY_VERIFY(header->caricato());
        QCOMPARE(header->nome(), QStringLiteral("Studio Rossi"));
        // The avatar beside "Esci" shows this account's initial.
        QWidget* avatar = shell->findChild<QWidget*>(QStringLiteral("avatarAccount"));
        QVERIFY(avatar);
        QCOMPARE(avatar->accessibleName(), QStringLiteral("S"));
        // The rest of the code is chosen by the backend, so just its fixed start can be compared.
        QVERIFY2(header->codiceCliente().startsWith(QStringLiteral("BRV-")), qPrintable(header->codiceCliente()));
        // The new account has no code yet, so the header asks for one, once. The same total is
        // checked again after a second shell.
        QCOMPARE(proxy().count("/assegnaCodiceCliente"), 1);
        QVERIFY(TestUi::testo(header, QStringLiteral("PIC7CPS")));

        // Copying puts exactly the code on the clipboard.
        QTest::mouseClick(header->copiaDi(QStringLiteral("Codice Cliente")), Qt::LeftButton);
        QCOMPARE(Platform::clipboard().text(), header->codiceCliente());
        // The snack is checked for null first, as the two lines after it use the pointer.
        QVERIFY(BvSnack::current(header));
        QCOMPARE(BvSnack::current(header)->text(), QStringLiteral("Codice Cliente copiato"));
        QCOMPARE(BvSnack::current(header)->duration(), 1000ms);
        QTest::mouseClick(header->copiaDi(QStringLiteral("SDI")), Qt::LeftButton);
        QCOMPARE(Platform::clipboard().text(), QStringLiteral("PIC7CPS"));

        // The backend kept the code in the user document: the next shell asks for none.
        const QString codice = header->codiceCliente();
        shell->deleteLater();
        // deleteLater acts when the event loop runs. Waiting for the old shell to go keeps its
        // header from being mistaken for the new one's.
        QTRY_VERIFY(f.finestra()->findChildren<HomeShellDesktop*>().isEmpty());
        shell = apriShell();
        QTRY_VERIFY(shell->header()->caricato());
        QCOMPARE(shell->header()->codiceCliente(), codice);
        QCOMPARE(proxy().count("/assegnaCodiceCliente"), 1);
    }

    // A header made while the session holds the user document is filled as it is made, and
    // laid out with its page; after a write of the document the next one waits for its read.
    void aHeaderShowsTheHeldUserDocumentAtOnce()
    {
        f.registra(true, QStringLiteral("Studio Rossi"));
        HomeShellDesktop* shell = apriShell();
        QTRY_VERIFY(shell->header()->caricato());
        const QString codice = shell->header()->codiceCliente();
        QVERIFY(!codice.isEmpty());
        // Lets the code reach the held document before the second header is made from it.
        QVERIFY(proxy().waitIdle());

        const int profilo = voce(shell, QStringLiteral("Profilo"));
        QVERIFY(profilo > 0);
        tocca(shell, profilo);
        auto* schermo = qobject_cast<ProfiloScreen*>(shell->contenuto());
        QVERIFY(schermo);
        AccountHeader* delProfilo = schermo->findChild<AccountHeader*>();
        // Deliberately without a wait: a header that had to read first would not be loaded at this
        // point.
        QVERIFY(delProfilo && delProfilo->caricato());
        QCOMPARE(delProfilo->nome(), QStringLiteral("Studio Rossi"));
        QCOMPARE(delProfilo->codiceCliente(), codice);
        QTRY_VERIFY(delProfilo->isVisible());
        QVERIFY(TestUi::testo(delProfilo, codice));
        // The read behind it finds the same: nothing asks for a code again.
        QVERIFY(proxy().waitIdle());
        QCOMPARE(delProfilo->codiceCliente(), codice);
        QCOMPARE(proxy().count("/assegnaCodiceCliente"), 1);

        f.scriviDocumentoUtente(ValueMap{{"codiceCliente", Value("BRV-SCRITTO")}});
        // Made without a parent, so the unique_ptr deletes it at the end of the test.
        std::unique_ptr<AccountHeader> dopo(new AccountHeader);
        // The write has made the held document out of date, so this header must start unloaded and
        // not show the old code for a moment.
        QVERIFY(!dopo->caricato());
        QTRY_VERIFY(dopo->caricato());
        QCOMPARE(dopo->codiceCliente(), QStringLiteral("BRV-SCRITTO"));
        // Still the registered name, although just the code was written: the fixture's write
        // leaves the other fields in place.
        QCOMPARE(dopo->nome(), QStringLiteral("Studio Rossi"));
    }

    void headerWithNothingToShowTakesNoRoom()
    {
        f.registra(false);
        // An empty display name ends the search for a name, as a row of headerName_data shows.
        // Without it the header would fall back to the e-mail address and take up room.
        f.scriviDocumentoUtente(ValueMap{{"displayName", Value("")}});
        RecordingProxy::Reply r;
        r.status = 500;
        r.body = "{\"error\":{\"status\":\"INTERNAL\",\"message\":\"errore\"}}";
        // With the assignment refused the code stays empty too, which leaves the header nothing to
        // show. Scripted before the shell opens, because the header asks while loading.
        proxy().script("POST", "/assegnaCodiceCliente", r);
        HomeShellDesktop* shell = apriShell();
        QTRY_VERIFY(shell->header()->caricato());
        QVERIFY(shell->header()->nome().isEmpty());
        QVERIFY(shell->header()->codiceCliente().isEmpty());
        QVERIFY(!shell->header()->isVisible());
    }

    // The rows follow the order of choice: business name, display name, the document's e-mail, the
    // session's e-mail. A blank business name is passed over, whereas an empty display name that
    // is present is accepted and stops the search.
    void headerName_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::addColumn<QString>("nome");
        const QString sessione = QStringLiteral("sessione@example.com");
        QTest::newRow("business name trimmed")
            << ValueMap{{"profilo", ValueMap{{"ragioneSociale", Value("  Studio Rossi ")}}},
                        {"displayName", Value("Mario")}}
            << "Studio Rossi";
        QTest::newRow("blank business name falls back to the display name")
            << ValueMap{{"profilo", ValueMap{{"ragioneSociale", Value("   ")}}}, {"displayName", Value(" Mario ")}}
            << "Mario";
        QTest::newRow("an empty display name is taken as it is")
            << ValueMap{{"displayName", Value("")}, {"email", Value("doc@example.com")}} << "";
        QTest::newRow("the document's e-mail") << ValueMap{{"email", Value(" doc@example.com")}} << "doc@example.com";
        QTest::newRow("the session's e-mail last") << ValueMap{} << "sessione@example.com";
    }
    void headerName()
    {
        QFETCH(ValueMap, doc);
        QFETCH(QString, nome);
        // Works on a plain map, so these cases need neither a shell nor a request.
        const auto dati = AccountHeader::daDocumento(doc, QStringLiteral("sessione@example.com"));
        QCOMPARE(dati.nome, nome);
        QVERIFY(dati.codiceCliente.isEmpty());
    }

    void signOutAsksFirst()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        // Moves away from the default entry, so that finding 5 selected after two closed dialogs
        // proves that nothing was reset.
        tocca(shell, 5);
        QTest::mouseClick(shell->pulsanteEsci(), Qt::LeftButton);
        auto* dialog = qobject_cast<BvDialog*>(TestUi::overlay(shell));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Esci"));
        QVERIFY(TestUi::testo(dialog, QStringLiteral("Vuoi uscire dal tuo account Brivana?")));
        f.screenshot(QStringLiteral("shell_esci"));
        QTest::mouseClick(TestUi::pulsante(shell->window(), QStringLiteral("Annulla")), Qt::LeftButton);
        QTRY_VERIFY(!TestUi::overlay(shell));
        QVERIFY(connesso());
        // A tap outside the dialog closes it without an answer.
        QTest::mouseClick(shell->pulsanteEsci(), Qt::LeftButton);
        QVERIFY(TestUi::overlay(shell));
        // The overlay covers more than the dialog's panel, and a point 5 pixels from its corner
        // falls outside that panel.
        QTest::mouseClick(TestUi::overlay(shell), Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!TestUi::overlay(shell));
        QVERIFY(connesso());
        QCOMPARE(shell->selezionato(), 5);

        QTest::mouseClick(shell->pulsanteEsci(), Qt::LeftButton);
        // Looked for inside the overlay, so the shell's own exit button cannot be picked by
        // mistake. The dialog's title has the same text but is not a button.
        const auto buttons = TestUi::overlay(shell)->findChildren<QPushButton*>();
        QPushButton* esci = nullptr;
        for (QPushButton* b : buttons)
            if (b->text() == QLatin1String("Esci"))
                esci = b;
        QTest::mouseClick(esci, Qt::LeftButton);
        // Signing out runs on after the click, so the session is polled.
        QTRY_VERIFY(!connesso());
    }

    // A normal result stays for 3 seconds. The longer text, which asks the user to check the
    // profile, stays for 8.
    void syncShowsItsMessagesAndRunsOnceAtATime_data()
    {
        QTest::addColumn<bool>("tuttoScartato");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<int>("durata");
        QTest::newRow("two imported") << false << "2 fatture ricevute sincronizzate ✓" << 3000;
        QTest::newRow("all discarded")
            << true
            << "Openapi ha restituito 5 documenti ma nessuno risulta intestato a te (5 scartati). Controlla la partita "
               "IVA nel profilo."
            << 8000;
    }
    void syncShowsItsMessagesAndRunsOnceAtATime()
    {
        QFETCH(bool, tuttoScartato);
        QFETCH(QString, messaggio);
        QFETCH(int, durata);
        int chiamate = 0;
        ManualClock* clock = f.backend.clock;
        // Stands in for the real service and sleeps on the manual clock, so the synchronisation
        // stays in progress until the test moves the time on. It holds references to this
        // function's variables and is withdrawn in cleanup.
        SincronizzazionePassive::instance().setServizio([&, clock]() -> QCoro::Task<EsitoSincronizzazione> {
            ++chiamate;
            co_await clock->sleep(5s);
            co_return EsitoSincronizzazione{messaggio, tuttoScartato};
        });
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        tocca(shell, 3);
        auto* lista = qobject_cast<ListaDocumentiView*>(shell->contenuto());
        QVERIFY(lista);
        LiquidGlassButton* sincronizza = lista->azione();
        QCOMPARE(sincronizza->text(), QStringLiteral("Sincronizza"));
        QTest::mouseClick(sincronizza, Qt::LeftButton);
        // Checked without a wait: the progress message must be up as soon as the click returns.
        QCOMPARE(BvSnack::current(shell)->text(), QStringLiteral("Sincronizzazione in corso…"));
        QCOMPARE(BvSnack::current(shell)->duration(), 30000ms);
        QVERIFY(!sincronizza->isEnabled());
        // A second press, or a second start from anywhere, does nothing while the first runs.
        QTest::mouseClick(sincronizza, Qt::LeftButton);
        SincronizzazionePassive::instance().avvia(shell);
        // One call after three attempts: the disabled button stops the second press, and the
        // service object itself turns away the direct start.
        QCOMPARE(chiamate, 1);
        // Exactly the 5 seconds the replacement sleeps, so it ends now without any real time
        // passing.
        clock->advance(5s);
        QTRY_COMPARE(BvSnack::current(shell)->text(), messaggio);
        QCOMPARE(BvSnack::current(shell)->duration(), std::chrono::milliseconds(durata));
        QVERIFY(sincronizza->isEnabled());
        QVERIFY(!SincronizzazionePassive::instance().inCorso());
    }

    void aFailedSyncSaysSoAtOnce()
    {
        f.registra(true);
        RecordingProxy::Reply rifiuto;
        rifiuto.status = 500;
        rifiuto.body = R"({"error":{"status":"INTERNAL","message":"casella SdI non raggiungibile"}})";
        // No replacement is set in this test, so the real service sends the request and meets the
        // scripted refusal.
        proxy().script("POST", "/fatturePassiveSync", rifiuto);
        HomeShellDesktop* shell = apriShell();
        tocca(shell, 3);
        auto* lista = qobject_cast<ListaDocumentiView*>(shell->contenuto());
        QVERIFY(lista);
        QTest::mouseClick(lista->azione(), Qt::LeftButton);
        // The snack can be missing or still show the progress text during the wait, hence the null
        // check before its text is read.
        QTRY_VERIFY(BvSnack::current(shell) &&
                    BvSnack::current(shell)->text().startsWith(QStringLiteral("Sincronizzazione non riuscita: ")));
        // The reason given by the backend must reach the user and not be swallowed by a general
        // message.
        QVERIFY(BvSnack::current(shell)->text().contains(QStringLiteral("casella SdI non raggiungibile")));
        QVERIFY(!SincronizzazionePassive::instance().inCorso());
        f.screenshot(QStringLiteral("shell_fatture_ricevute"));
    }

    void reconnection()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        // Never linked: nothing to reconnect.
        QVERIFY(proxy().waitIdle());
        // The button could still appear while the user document is being read, so its absence is
        // judged after the idle wait.
        QVERIFY(!shell->pulsanteRiconnetti()->isVisible());
        // Written while the shell is open: the button must appear by itself, without a new shell
        // or a change of entry.
        f.scriviDocumentoUtente(ValueMap{{"fic", ValueMap{{"collegato", true}}}});
        QTRY_VERIFY(shell->pulsanteRiconnetti()->isVisible());
        // The real link: the local backend hands out its sandbox authorisation page.
        auto& launcher = static_cast<RecordingUrlLauncher&>(Platform::urlLauncher());
        launcher.opened.clear();
        QTest::mouseClick(shell->pulsanteRiconnetti(), Qt::LeftButton);
        QTRY_VERIFY(BvSnack::current(shell));
        QTRY_COMPARE(BvSnack::current(shell)->text(),
                     QStringLiteral("Autorizza Brivana nella pagina di Fatture in Cloud che si è aperta nel browser, "
                                    "poi torna qui."));
        QCOMPARE(BvSnack::current(shell)->duration(), 4000ms);
        QCOMPARE(launcher.opened.size(), 1);
        // The address comes from the backend, so it is held to the same rule function that the
        // application's core provides for authorisation pages.
        QVERIFY(urlAutorizzazioneSicuro(launcher.opened.first()));
        RiconnessioneFic::setServizio([]() -> QCoro::Task<> {
            throw BrivanaError(QStringLiteral("servizio non raggiungibile"));
            // Never reached, but needed: co_return makes the lambda a coroutine, so the error is
            // raised when the task is awaited. Without it the lambda would be a plain function and
            // throw at the call.
            co_return;
        });
        QTest::mouseClick(shell->pulsanteRiconnetti(), Qt::LeftButton);
        QTRY_COMPARE(BvSnack::current(shell)->text(),
                     QStringLiteral("Riconnessione non riuscita: BrivanaError(servizio non raggiungibile)"));
    }

    void newInvoiceOpensAPageOverTheWindow()
    {
        f.registra(true);
        HomeShellDesktop* shell = apriShell();
        tocca(shell, 2);
        auto* lista = qobject_cast<ListaDocumentiView*>(shell->contenuto());
        QVERIFY(lista);
        QCOMPARE(lista->azione()->text(), QStringLiteral("Nuova fattura"));
        QTest::mouseClick(lista->azione(), Qt::LeftButton);
        // The page is expected as soon as the click returns, so there is no wait here.
        const QList<QWidget*> pages = BvNavigator::pages(shell);
        QCOMPARE(pages.size(), 1);
        auto* editor = qobject_cast<FatturaNuovaScreen*>(pages.first());
        QVERIFY(editor);
        QCOMPARE(editor->titolo(), QStringLiteral("Nuova fattura"));
        // The shell is hidden and not destroyed while the page is open, which is why it can come
        // back below with its selection intact.
        QVERIFY(!shell->isVisible());
        BvNavigator::pop(pages.first());
        QTRY_VERIFY(shell->isVisible());
        QCOMPARE(shell->selezionato(), 2);
    }

private:
    // A session counts as open while the authentication object has a user id.
    static bool connesso() { return RestBackend::instance().auth().uid().has_value(); }
};

QTEST_MAIN(TestHomeShell)
#include "test_home_shell.moc"
