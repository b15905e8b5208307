// The client registry screen over the local backend: list and search, the two
// modes, two panes, deletion, import, completion from the registers, and a
// registry of thousands of clients.
#include "registry_clienti.h"
#include "registry_support.h"
#include "support/seme_clienti.h"

#include "support/backend_fixture.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/anagrafica/cerca_impresa_screen.h"
#include "screens/anagrafica/clienti_model.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/anagrafica/form_cliente.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "screens/anagrafica/cliente_delegate.h"
#include "support/service_test.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_attesa.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_icon_button.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_sheet.h"

#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>

using namespace RegistroTest;

namespace {

// Sets both the size of the seeded registry and the counts expected from it: the filter test looks
// for 3000 / 8 = 375 rows, so the seed has to keep that share.
constexpr int kMolti = 3000;
const QString kMoltiEmail = QString::fromLatin1(SemeClienti::kEmail);
const QString kMoltiPassword = QString::fromLatin1(SemeClienti::kPassword);

// Reads one field straight from the signed-in user's stored document, past the screen and its
// model. A missing document gives "<assente>", while a missing field gives an empty string, so a
// failed comparison tells the two apart.
QString campoDoc(const QString& id, const char* chiave)
{
    const auto doc = leggiDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica/") + id);
    return doc ? doc->value(QString::fromLatin1(chiave)).toString() : QStringLiteral("<assente>");
}

// Awaits the picker and keeps its answer in two layers: the outer optional is set once the picker
// has finished, the inner one holds the client, or nothing if the user went back. The result is
// written through a reference after the wait, so the caller's variable must outlive the task.
QCoro::Task<> tieni(QCoro::Task<std::optional<ClienteAnagrafica>> t,
                    std::optional<std::optional<ClienteAnagrafica>>& in)
{
    in = co_await std::move(t);
}

} // namespace

// Drives the real screen against a local backend. A test signs a user up, stores clients if it
// needs them, opens the screen, clicks and types through the harness, then checks the model, the
// overlays or the stored documents. The backend runs for the whole class and is reset before each
// test, while the window lasts for one test. Checks on work that crosses the backend use the QTRY
// macros, because the answer arrives through the event loop.
class TestAnagraficaClientiScreen : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // Holds the seeded data the backend starts from, so it has to last as long as the test object.
    QTemporaryDir m_tmp;
    std::unique_ptr<QWidget> m_window;
    AnagraficaClientiScreen* m_screen = nullptr;

    // One pane: a portrait window.
    void apri(bool scegli = false, QSize size = QSize(760, 900))
    {
        m_screen = new AnagraficaClientiScreen(scegli);
        m_window = finestra(m_screen, size);
        // Tests read rows and click cards as soon as this helper returns, so it waits for the
        // first load to end.
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        settle();
    }

    // Finds a row by exact name among the rows the model shows now, so a client hidden by the
    // search also gives -1. Rows move after a save, a deletion or a search: look the row up again
    // just before using it. The deletion tests wait for the -1.
    int riga(const QString& nome) const
    {
        for (int r = 0; r < m_screen->modello()->rowCount(); ++r)
            if (m_screen->modello()->cliente(r).denominazione == nome)
                return r;
        return -1;
    }

    // A click on a client's card, in one of its zones.
    void tocca(int r, ClienteDelegate::Zona zona = ClienteDelegate::Zona::Card)
    {
        // The row is scrolled into view first, because visualRect answers in viewport coordinates
        // and a click needs a point that is on screen. The same coordinates are why the click goes
        // to the viewport and not to the list.
        QListView* lista = m_screen->lista();
        const QModelIndex i = m_screen->modello()->index(r);
        lista->scrollTo(i);
        settle();
        const QRect rect = lista->visualRect(i);
        // A plain card click lands near the top left, away from the action buttons: for a card at
        // (0, 0) the small square's centre is (84, 24). For the other zones the delegate itself
        // says where the button is, so the test follows its layout.
        const QRect dove = zona == ClienteDelegate::Zona::Card ? QRect(rect.left() + 80, rect.top() + 20, 10, 10)
                                                               : m_screen->delegate()->rectAzione(rect, zona);
        clic(lista->viewport(), dove.center());
    }

    // The names in row order, so comparing the whole list checks the order as well as the content.
    QStringList nomiMostrati() const
    {
        QStringList out;
        for (int r = 0; r < m_screen->modello()->rowCount(); ++r)
            out << m_screen->modello()->cliente(r).denominazione;
        return out;
    }

    // Collects what the empty view says and offers. Buttons and chips are put in square brackets,
    // so a test can tell an action from a sentence with the same words. The list is empty when no
    // empty view is shown, and it is grouped by widget kind, not by position.
    QStringList testiVuoto() const
    {
        QStringList out;
        if (QWidget* v = m_screen->vuoto()) {
            for (const BvLabel* l : v->findChildren<BvLabel*>())
                out << l->text();
            for (const QPushButton* b : v->findChildren<QPushButton*>())
                out << QStringLiteral("[") + b->text() + u']';
            for (const BvChip* c : v->findChildren<BvChip*>())
                out << QStringLiteral("[") + c->text() + u']';
        }
        return out;
    }

private Q_SLOTS:
    // The large registry is written once, before the backend starts on it, and serves the last
    // test. A backend that does not start fails here with its own error, and Qt Test then skips
    // the test functions.
    void initTestCase()
    {
        TestUi::installTheme();
        if (!f.start(SemeClienti::scrivi(m_tmp.path(), kMolti)))
            QFAIL(qPrintable(f.error));
    }
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts from a reset backend and signs up its own user.
    void init() { f.reset(); }
    // Runs after a failed test too, so a window left open halfway does not reach the next one. The
    // screen goes with its window, and the bare pointer is cleared right after.
    void cleanup()
    {
        m_window.reset();
        m_screen = nullptr;
        settle();
    }
    void cleanupTestCase() { f.stop(); }

    // A new account has no clients, so the empty view must offer both ways to fill the registry:
    // the company register and the import.
    void anEmptyRegistry()
    {
        f.signUp();
        apri();
        QCOMPARE(m_screen->titolo(), QStringLiteral("Anagrafica clienti"));
        QVERIFY(m_screen->vuoto());
        const QStringList t = testiVuoto();
        QVERIFY(t.contains(QStringLiteral("Nessun cliente in anagrafica")));
        QVERIFY(t.contains(QStringLiteral("[Cerca nel registro imprese]")));
        QVERIFY(t.contains(QStringLiteral("[Importa da Fatture in Cloud]")));
        QVERIFY(screenshot(m_screen, QStringLiteral("anagrafica_clienti_vuota")));
    }

    // The same search runs in both modes, because the empty view offers different actions in each.
    void aSearchThatFindsNothing_data()
    {
        QTest::addColumn<bool>("scegli");
        QTest::newRow("management") << false;
        QTest::newRow("selection") << true;
    }
    void aSearchThatFindsNothing()
    {
        QFETCH(bool, scegli);
        f.signUp();
        // The registry has to hold clients here: with none, the screen would show its other empty
        // message, the one for a new account.
        salvaTutti(clientiDemo());
        apri(scegli);
        scrivi(m_screen->campoRicerca(), QStringLiteral("zzzz"));
        QVERIFY(m_screen->vuoto());
        const QStringList t = testiVuoto();
        QVERIFY(t.contains(QStringLiteral("Nessun cliente trovato")));
        QVERIFY(!t.contains(QStringLiteral("[Importa da Fatture in Cloud]")));
        // Only management offers the register search after a failed search. In selection mode the
        // view must hold no push button at all.
        QCOMPARE(t.contains(QStringLiteral("[Cerca nel registro imprese]")), !scegli);
        if (scegli)
            QVERIFY(m_screen->vuoto()->findChildren<QPushButton*>().isEmpty());
    }

    // Each row matches through a different field. The first also has blanks around the text and
    // capital letters, so it covers trimming and case: "  BOL " must find Bologna and Bolzano.
    void searchLooksInNameVatTaxCodeAndTown_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QStringList>("trovati");
        QTest::newRow("town start, any case")
            << "  BOL " << QStringList{"Agenzia Creativa Blu S.r.l.", "Dolomiti Outdoor S.n.c."};
        // Lower case against the stored SPSGLI85C41F839K, and from the middle of the code.
        QTest::newRow("part of a tax code") << "f839" << QStringList{"Esposito Giulia"};
        // The stored number is 07890123456; leaving out the first zero shows that the match need
        // not start at the beginning.
        QTest::newRow("part of a VAT number") << "7890123456" << QStringList{"Ferri Consulting"};
        QTest::newRow("part of a name") << "archi" << QStringList{"Bianchi Architetti Associati"};
    }
    void searchLooksInNameVatTaxCodeAndTown()
    {
        QFETCH(QString, testo);
        QFETCH(QStringList, trovati);
        f.signUp();
        salvaTutti(clientiDemo());
        apri();
        // All eight clients must be there before typing, or a short result could come from an
        // unfinished load and not from the filter.
        QCOMPARE(m_screen->modello()->rowCount(), clientiDemo().size());
        scrivi(m_screen->campoRicerca(), testo);
        QCOMPARE(nomiMostrati(), trovati);
    }

    void theListIsInNameOrderWithBadgeAndLine()
    {
        f.signUp();
        QList<ClienteAnagrafica> c = clientiDemo();
        // Saved from last to first, so the alphabetical order seen on screen cannot come from the
        // order of the saves.
        std::reverse(c.begin(), c.end());
        salvaTutti(c);
        apri();
        QCOMPARE(nomiMostrati().first(), QStringLiteral("Agenzia Creativa Blu S.r.l."));
        QCOMPARE(nomiMostrati().last(), QStringLiteral("Hotel Lago Sereno"));
        const QModelIndex bianchi = m_screen->modello()->index(riga("Bianchi Architetti Associati"));
        // The badge depends on the source: this client was saved with "fic", while the one in row
        // 0, checked below, has the default "manuale".
        QVERIFY(bianchi.data(ClienteDelegate::RuoloFic).toBool());
        QCOMPARE(bianchi.data(ClienteDelegate::RuoloSottotitolo).toString(),
                 QStringLiteral("P.IVA 05678901234 · Firenze (FI)"));
        QVERIFY(!m_screen->modello()->index(0).data(ClienteDelegate::RuoloFic).toBool());
        // The initial skips leading blanks and is put in upper case; an empty name falls back to a
        // question mark.
        QCOMPARE(ClienteDelegate::iniziale(QStringLiteral("  esposito")), QStringLiteral("E"));
        QCOMPARE(ClienteDelegate::iniziale(QString()), QStringLiteral("?"));
        QVERIFY(screenshot(m_screen, QStringLiteral("anagrafica_clienti_elenco")));
    }

    void aTapOpensTheFormInOnePane()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri();
        // At the default width of 760 there is no second pane, so a tap has to open the form in a
        // sheet over the list.
        QVERIFY(!m_screen->pannelli()->showsTwoPanes());
        tocca(riga("Ferri Consulting"));
        auto* sheet = overlay<BvSheet>(m_screen);
        QVERIFY(sheet);
        auto* form = qobject_cast<FormCliente*>(sheet->content());
        QVERIFY(form);
        QCOMPARE(form->titolo(), QStringLiteral("Modifica cliente"));
        QCOMPARE(form->denominazione()->text(), QStringLiteral("Ferri Consulting"));
        scrivi(form->pec(), QStringLiteral("ferri@pec-esempio.it"));
        // With the first ten digits 0789012345, the odd places add up to 14 and the doubled even
        // places to 23. The total is 37, so the closing digit has to be 3 and the stored 6 does
        // not fit.
        scrivi(form->piva(), QStringLiteral("07890123453")); // the stored one fails its check digit
        clic(form->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Cliente salvato ✓"), 15000);
        QVERIFY(!overlay(m_screen));
        // Read from the backend and not from the form, so this shows that the edit was really
        // written. The row is looked up again because the list may have been rebuilt by the save.
        QCOMPARE(campoDoc(m_screen->modello()->cliente(riga("Ferri Consulting")).id, "pec"),
                 QStringLiteral("ferri@pec-esempio.it"));
    }

    void theNewButtonOpensAnEmptyForm()
    {
        f.signUp();
        apri();
        clic(m_screen->bottoneNuovo());
        auto* sheet = overlay<BvSheet>(m_screen);
        QVERIFY(sheet);
        auto* form = qobject_cast<FormCliente*>(sheet->content());
        QCOMPARE(form->titolo(), QStringLiteral("Nuovo cliente"));
        // Only the name is filled in: a client needs no VAT number or tax code to be saved from
        // this form.
        scrivi(form->denominazione(), QStringLiteral("Nuova Impresa Prova"));
        clic(form->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Cliente salvato ✓"), 15000);
        // The live list follows the save by itself.
        QTRY_COMPARE_WITH_TIMEOUT(nomiMostrati(), QStringList{"Nuova Impresa Prova"}, 15000);
    }

    void twoPanesSelectTheFirstAndFollowTaps()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri(false, QSize(1280, 800));
        QVERIFY(m_screen->pannelli()->showsTwoPanes());
        // Nobody has tapped yet: with two panes the screen selects the first client by itself, so
        // the test waits for it.
        QTRY_VERIFY(m_screen->selezionato());
        QCOMPARE(m_screen->selezionato()->denominazione, QStringLiteral("Agenzia Creativa Blu S.r.l."));
        QVERIFY(m_screen->modello()->index(0).data(ClienteDelegate::RuoloSelezionato).toBool());
        tocca(riga("Hotel Lago Sereno"));
        QCOMPARE(m_screen->selezionato()->denominazione, QStringLiteral("Hotel Lago Sereno"));
        // With two panes a tap changes the selection and the detail pane, and no sheet may open.
        QVERIFY(!overlay(m_screen));
        // The highlight has to move: it leaves row 0 and appears on the tapped row, so two cards
        // are never marked together here.
        QVERIFY(!m_screen->modello()->index(0).data(ClienteDelegate::RuoloSelezionato).toBool());
        QVERIFY(m_screen->modello()->index(riga("Hotel Lago Sereno")).data(ClienteDelegate::RuoloSelezionato).toBool());
        settle();
        auto* pannello = qobject_cast<EstrattoClienteScreen*>(m_screen->pannelli()->secondary());
        QVERIFY(pannello);
        QCOMPARE(pannello->cliente().denominazione, QStringLiteral("Hotel Lago Sereno"));
        QVERIFY(screenshot(m_screen, QStringLiteral("anagrafica_clienti_due_pannelli")));
        // The statement's edit action opens the form for the selected client.
        clic(pannello->findChild<QWidget*>(QStringLiteral("modificaCliente")));
        auto* sheet = overlay<BvSheet>(m_screen);
        QVERIFY(sheet);
        QCOMPARE(qobject_cast<FormCliente*>(sheet->content())->denominazione()->text(),
                 QStringLiteral("Hotel Lago Sereno"));
    }

    // Gives the name shown in the detail pane, or an empty list when the pane holds something
    // other than a statement, as it may after a deletion. It sits among the test slots but does
    // not run as a test, because Qt Test calls only slots that return void.
    QStringList testiPannello() const
    {
        // The pane is the selected client's statement page.
        QStringList testi;
        if (auto* pannello = qobject_cast<EstrattoClienteScreen*>(m_screen->pannelli()->secondary()))
            testi << pannello->cliente().denominazione;
        return testi;
    }

    // The detail pane shows the stored client: a new name once edited, nothing once deleted.
    void theDetailPaneFollowsEditsAndDeletes()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri(false, QSize(1280, 720));
        tocca(riga("Hotel Lago Sereno"));
        QTRY_VERIFY(testiPannello().contains(QStringLiteral("Hotel Lago Sereno")));
        clic(m_screen->pannelli()->secondary()->findChild<QWidget*>(QStringLiteral("modificaCliente")));
        auto* sheet = overlay<BvSheet>(m_screen);
        QVERIFY(sheet);
        auto* form = qobject_cast<FormCliente*>(sheet->content());
        // The whole sheet, its buttons included, stays inside a 1280×720 window.
        QTRY_VERIFY(m_window->rect().contains(sheet->panel()->geometry()));
        // The button's rectangle is relative to its parent, so its corner is mapped to the window
        // before the two are compared.
        const QRect salva(form->bottoneSalva()->mapTo(m_window.get(), QPoint(0, 0)), form->bottoneSalva()->size());
        QVERIFY(m_window->rect().contains(salva));
        QVERIFY(form->bottoneAnnulla()->isVisible());
        scrivi(form->denominazione(), QStringLiteral("Hotel Lago Sereno & Spa"));
        scrivi(form->piva(), QStringLiteral("08901234560")); // the stored one fails its check digit
        clic(form->bottoneSalva());
        // There is no new tap after the save: the pane has to pick up the new name from the stored
        // client by itself.
        QTRY_VERIFY_WITH_TIMEOUT(testiPannello().contains(QStringLiteral("Hotel Lago Sereno & Spa")), 15000);
        QCOMPARE(m_screen->selezionato()->denominazione, QStringLiteral("Hotel Lago Sereno & Spa"));

        tocca(riga("Hotel Lago Sereno & Spa"), ClienteDelegate::Zona::Elimina);
        clic(bottone(overlay<BvDialog>(m_screen)->panel(), QStringLiteral("Elimina")));
        QTRY_COMPARE_WITH_TIMEOUT(riga("Hotel Lago Sereno & Spa"), -1, 15000);
        // Checked without waiting: once the row has left the list, the pane must already have let
        // go of the client.
        QVERIFY(!testiPannello().contains(QStringLiteral("Hotel Lago Sereno & Spa")));
        // After the deletion the selection may be empty or may have moved to another client. Both
        // are accepted, as long as it is not the deleted one.
        QVERIFY(!m_screen->selezionato() ||
                m_screen->selezionato()->denominazione != QStringLiteral("Hotel Lago Sereno & Spa"));
    }

    void selectionModePicksAndCloses()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        // The window starts empty because the picker opens its own screen inside it. That is why
        // this test looks the screen up as a child instead of calling apri.
        m_window = finestra(nullptr, QSize(1280, 800));
        std::optional<std::optional<ClienteAnagrafica>> scelto;
        auto t = tieni(AnagraficaClientiScreen::scegliCliente(m_window.get()), scelto);
        settle();
        m_screen = m_window->findChild<AnagraficaClientiScreen*>();
        QVERIFY(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        QCOMPARE(m_screen->titolo(), QStringLiteral("Scegli cliente"));
        // Selection mode leaves out the register button and the completion but keeps the import.
        // It also stays in one pane at 1280 pixels, a width where management shows two.
        QVERIFY(!m_screen->bottoneRegistro());
        QVERIFY(!m_screen->azioneCompleta());
        QVERIFY(m_screen->azioneImporta());
        QVERIFY(!m_screen->pannelli()->showsTwoPanes());
        // Asks the delegate which zone lies at the centre of the delete rectangle. In this mode
        // the answer must be the card, since the delete action does not exist here.
        QCOMPARE(m_screen->delegate()->zonaIn(m_screen->lista()->visualRect(m_screen->modello()->index(0)),
                                              m_screen->delegate()
                                                  ->rectAzione(m_screen->lista()->visualRect(
                                                                   m_screen->modello()->index(0)),
                                                               ClienteDelegate::Zona::Elimina)
                                                  .center()),
                 ClienteDelegate::Zona::Card);
        // Clicking where the delete button would be picks the client.
        tocca(riga("Esposito Giulia"), ClienteDelegate::Zona::Elimina);
        // Two separate questions: the outer optional says that the picker has finished, the inner
        // one that it returned a client.
        QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 5000);
        QVERIFY(scelto->has_value());
        QCOMPARE((*scelto)->denominazione, QStringLiteral("Esposito Giulia"));
        QVERIFY(!overlay(m_window.get()));
        // The picker has closed, so the pointer to its screen is dropped before anything else can
        // use it.
        m_screen = nullptr;
    }

    void goingBackFromThePickerGivesNothing()
    {
        f.signUp();
        m_window = finestra(nullptr);
        std::optional<std::optional<ClienteAnagrafica>> scelto;
        auto t = tieni(AnagraficaClientiScreen::scegliCliente(m_window.get()), scelto);
        settle();
        auto* screen = m_window->findChild<AnagraficaClientiScreen*>();
        QVERIFY(screen);
        // Takes the first icon button found in the screen, which has to be the back button; the
        // click further down depends on that.
        auto* indietro = screen->findChild<BvIconButton*>();
        QVERIFY(indietro && indietro->isVisible());
        clic(indietro);
        QTRY_VERIFY_WITH_TIMEOUT(scelto.has_value(), 5000);
        // Finished, but with no client: this is the case the two nested optionals exist for.
        QVERIFY(!scelto->has_value());
    }

    // Goes through the dialog twice: cancelling must leave the client in place, and confirming
    // must remove it.
    void deletingAsksFirst()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri();
        tocca(riga("Dolomiti Outdoor S.n.c."), ClienteDelegate::Zona::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare il cliente?"));
        QVERIFY(screenshot(m_screen, QStringLiteral("anagrafica_clienti_elimina")));
        clic(bottone(d->panel(), QStringLiteral("Annulla")));
        settle();
        QVERIFY(!overlay(m_screen));
        QVERIFY(riga("Dolomiti Outdoor S.n.c.") >= 0);

        tocca(riga("Dolomiti Outdoor S.n.c."), ClienteDelegate::Zona::Elimina);
        // The second tap opens a new dialog, so the pointer is fetched again; the old one belongs
        // to the dialog that was cancelled.
        d = overlay<BvDialog>(m_screen);
        clic(bottone(d->panel(), QStringLiteral("Elimina")));
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Cliente eliminato."), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(riga("Dolomiti Outdoor S.n.c."), -1, 15000);
        // One row fewer than the demo list, 7 out of 8, so the deletion took nothing else with it.
        QCOMPARE(m_screen->modello()->rowCount(), clientiDemo().size() - 1);
    }

    // The client stays, and the user is told why.
    void aFailedDeletionShowsItsError()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri();
        // The reply is scripted before the click, so the deletion meets a 403 from the proxy. The
        // expected message below is the app's own sentence, without the server's "Permesso
        // negato".
        f.proxy->script("DELETE", "clienti_anagrafica/",
                        RecordingProxy::Reply{403, "{\"error\":{\"code\":403,\"status\":\"PERMISSION_DENIED\","
                                                   "\"message\":\"Permesso negato\"}}"});
        tocca(riga("Ferri Consulting"), ClienteDelegate::Zona::Elimina);
        clic(bottone(overlay<BvDialog>(m_screen)->panel(), QStringLiteral("Elimina")));
        // An Italian sentence; the server's own words are for the log.
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen),
                                  QStringLiteral(
                                      "Eliminazione non riuscita: il server non lo consente con questo account."),
                                  15000);
        // A refused deletion must not take the row off the list.
        QVERIFY(riga("Ferri Consulting") >= 0);
    }

    void anInvoiceForAClientOpensTheEditor()
    {
        f.signUp();
        salvaTutti(clientiDemo());
        apri();
        tocca(riga("Hotel Lago Sereno"), ClienteDelegate::Zona::CreaFattura);
        const QList<QWidget*> pagine = BvNavigator::pages(m_screen);
        // Exactly one page is on top of the registry, so a single click opened a single editor.
        QCOMPARE(pagine.size(), 1);
        auto* editor = qobject_cast<FatturaNuovaScreen*>(pagine.first());
        QVERIFY(editor);
        QCOMPARE(editor->titolo(), QStringLiteral("Nuova fattura"));
        // The editor must start with the tapped client already filled in, not just open empty.
        QCOMPARE(editor->stato().cliente.denominazione, QStringLiteral("Hotel Lago Sereno"));
        BvNavigator::pop(editor);
    }

    void importWithoutALinkedAccount()
    {
        f.signUp();
        apri();
        clic(m_screen->azioneImporta()->bottone());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen),
                                  QStringLiteral("Prima collega Fatture in Cloud (pulsante + → Registra incasso)."),
                                  15000);
        // The action has to be released after a refusal as well, or the user could not try again
        // once the account is linked.
        QVERIFY(!m_screen->azioneImporta()->occupato());
    }

    // Each row pairs a reply from the import function with the message the user must see. A reply
    // without a count is treated like a count of 0, and a server error becomes a general sentence
    // instead of the server's "quota".
    void importAnswers_data()
    {
        QTest::addColumn<QByteArray>("risposta");
        QTest::addColumn<int>("http");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("none") << QByteArray("{\"result\":{\"importati\":0}}") << 200
                              << QStringLiteral("Nessun cliente da importare.");
        QTest::newRow("missing count") << QByteArray("{\"result\":{}}") << 200
                                       << QStringLiteral("Nessun cliente da importare.");
        QTest::newRow("two") << QByteArray("{\"result\":{\"importati\":2}}") << 200
                             << QStringLiteral("2 clienti importati da Fatture in Cloud ✓");
        QTest::newRow("server error") << QByteArray("{\"error\":{\"status\":\"INTERNAL\",\"message\":\"quota\"}}")
                                      << 500
                                      << QStringLiteral("Import non riuscito: il servizio non ha potuto completare la "
                                                        "richiesta. Riprova più tardi.");
    }
    void importAnswers()
    {
        QFETCH(QByteArray, risposta);
        QFETCH(int, http);
        QFETCH(QString, messaggio);
        f.signUp();
        apri();
        {
            // What the backend writes while importing raises no local change.
            const QSignalBlocker muto(&RestBackend::instance());
            // Stores a client as the import would, behind the screen's back. The blocker lives
            // only in this block, so the backend's signals work again before the import starts.
            scriviDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica/fic1"),
                      cliente(QStringLiteral("Importata Uno S.p.A."), QStringLiteral("11111111111"), {},
                              QStringLiteral("Parma"), QStringLiteral("PR"), QStringLiteral("fic"))
                          .toMap(),
                      false);
        }
        settle();
        // Still empty, so the silent write went unnoticed. The client that shows up later can only
        // come from the reload after the import.
        QVERIFY(m_screen->vuoto());
        f.proxy->script("POST", "ficImportClients", RecordingProxy::Reply{http, risposta, false, 400});
        clic(m_screen->azioneImporta()->bottone());
        // Checked right after the click: the action must show itself busy while the request is
        // still open, and free again once the message has appeared.
        QVERIFY(m_screen->azioneImporta()->occupato());
        QTRY_VERIFY_WITH_TIMEOUT(snack(m_screen).startsWith(messaggio), 15000);
        QVERIFY(!m_screen->azioneImporta()->occupato());
        // Loaded again without leaving the screen.
        QTRY_COMPARE_WITH_TIMEOUT(nomiMostrati(), QStringList{"Importata Uno S.p.A."}, 15000);
        // This and the wait above hold for the error row too: the list is loaded again even when
        // the import reports a failure.
        QVERIFY(m_screen->modello()->index(0).data(ClienteDelegate::RuoloFic).toBool());
    }

    // Neither client qualifies: the first has a VAT number but already a PEC, the second has no
    // VAT number to search with. The screen must say so without opening the confirmation dialog.
    void completionWithNoCandidate()
    {
        f.signUp();
        ClienteAnagrafica conPec = cliente(QStringLiteral("Con PEC"), QStringLiteral("09876543217"), {}, {}, {});
        conPec.pec = QStringLiteral("gia@pec.it");
        salva(conPec);
        salva(cliente(QStringLiteral("Senza P.IVA"), {}, QStringLiteral("RSSMRA80A01H501U"), {}, {}));
        apri();
        clic(m_screen->azioneCompleta()->bottone());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Tutti i clienti con P.IVA hanno già la PEC."),
                                  15000);
        QVERIFY(!overlay(m_screen));
    }

    void completionOfOneClientCanBeCancelled()
    {
        f.signUp();
        salva(cliente(QStringLiteral("Lumen"), QStringLiteral("09876543217"), {}, {}, {}));
        apri();
        clic(m_screen->azioneCompleta()->bottone());
        QTRY_VERIFY_WITH_TIMEOUT(overlay<BvDialog>(m_screen), 15000);
        auto* d = overlay<BvDialog>(m_screen);
        QCOMPARE(d->title(), QStringLiteral("Completare i dati mancanti?"));
        QStringList testi;
        for (const BvLabel* l : d->findChildren<BvLabel*>())
            testi << l->text();
        // The text is compared whole because it carries the count and its singular form, "1
        // cliente".
        QVERIFY(testi.contains(QStringLiteral("Cerco PEC, indirizzo e codice SDI di 1 cliente nei registri pubblici, "
                                              "partendo dalla loro P.IVA, e riempio solo i campi vuoti.\n\nOgni "
                                              "ricerca ha un piccolo costo e l'operazione può richiedere qualche "
                                              "minuto.")));
        // Clears the record before cancelling, so the count below covers only what happens after
        // the choice. Waiting for the proxy to go idle gives a late request time to show up.
        f.proxy->requests.clear();
        clic(bottone(d->panel(), QStringLiteral("Annulla")));
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count("companyLookup"), 0);
        QVERIFY(!m_screen->azioneCompleta()->occupato());
    }

    // Four clients, one for each outcome: empty fields to fill, fields to leave alone, a register
    // entry without PEC, and a number the register does not know.
    void completionFillsOnlyWhatIsMissing()
    {
        f.signUp();
        // Known to the register with PEC and SdI code; the stored code is the placeholder.
        const QString lumen = salva(
            cliente(QStringLiteral("Lumen (rubrica)"), QStringLiteral(" 09876543217 "), {}, QString(), QString()));
        // Known, with a typed address and a real SdI code of its own.
        ClienteAnagrafica forno = cliente(QStringLiteral("Forno"), QStringLiteral("01231231232"), {},
                                          QStringLiteral("Moncalieri"), QStringLiteral("TO"));
        forno.codiceDestinatario = QStringLiteral("ABC1234");
        const QString fornoId = salva(forno);
        // Known, without a PEC in the register.
        const QString studio = salva(cliente(QStringLiteral("Studio"), QStringLiteral("02020202020"), {}, {}, {}));
        // Unknown to the register.
        salva(cliente(QStringLiteral("Ignota"), QStringLiteral("99999999999"), {}, {}, {}));
        apri();
        clic(m_screen->azioneCompleta()->bottone());
        QTRY_VERIFY_WITH_TIMEOUT(overlay<BvDialog>(m_screen), 15000);
        clic(bottone(overlay<BvDialog>(m_screen)->panel(), QStringLiteral("Completa")));
        // The confirmation and the final report are both dialogs, so the title tells them apart.
        // There may be no dialog at all in between, hence the null check before reading it.
        QTRY_VERIFY_WITH_TIMEOUT(overlay<BvDialog>(m_screen) &&
                                     overlay<BvDialog>(m_screen)->title() == QStringLiteral("Completamento finito"),
                                 60000);
        QStringList testi;
        for (const BvLabel* l : overlay<BvDialog>(m_screen)->findChildren<BvLabel*>())
            testi << l->text();
        // The three updated are Lumen, Forno and Studio. Only the first two gain a PEC, and Ignota
        // is the one not found.
        QVERIFY2(testi.contains(QStringLiteral("Aggiornati 3 clienti.\nPEC trovate: 2.\nNon trovati nei registri: 1.")),
                 qPrintable(testi.join(" | ")));
        QVERIFY(!m_screen->azioneCompleta()->occupato());

        QCOMPARE(campoDoc(lumen, "pec"), QStringLiteral("lumenprova@pec-esempio.it"));
        QCOMPARE(campoDoc(lumen, "codiceDestinatario"), QStringLiteral("SANDBX1"));
        QCOMPARE(campoDoc(lumen, "comune"), QStringLiteral("Milano"));
        // The user's own name for the client stays, although the register has a different one for
        // the same VAT number.
        QCOMPARE(campoDoc(lumen, "denominazione"), QStringLiteral("Lumen (rubrica)"));
        // Forno keeps its typed code and town and gains only the PEC it lacked.
        QCOMPARE(campoDoc(fornoId, "codiceDestinatario"), QStringLiteral("ABC1234"));
        QCOMPARE(campoDoc(fornoId, "comune"), QStringLiteral("Moncalieri"));
        QCOMPARE(campoDoc(fornoId, "pec"), QStringLiteral("fornofinto@pec-esempio.it"));
        // Found without a PEC, this client still counts as updated, because the register supplied
        // its tax code.
        QCOMPARE(campoDoc(studio, "codiceFiscale"), QStringLiteral("VRDFTZ80A01H501X"));
        clic(bottone(overlay<BvDialog>(m_screen)->panel(), QStringLiteral("OK")));
        settle();
        QVERIFY(!overlay(m_screen));
    }

    void aCompanyFromTheRegisterOpensAPrefilledNewForm()
    {
        f.signUp();
        apri();
        clic(m_screen->bottoneRegistro());
        settle();
        auto* cerca = m_window->findChild<CercaImpresaScreen*>();
        // The register search opens as a screen of its own inside the same window, so it is looked
        // up from the window.
        QVERIFY(cerca && cerca->isVisible());
        // By VAT number the register also gives the PEC and the SdI code.
        scrivi(cerca->campo(), QStringLiteral("09876543217"));
        clic(cerca->bottoneCerca());
        QTRY_COMPARE_WITH_TIMEOUT(cerca->risultati().size(), 1, 15000);
        QListView* lista = cerca->lista();
        clic(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(overlay<BvSheet>(m_screen), 5000);
        auto* form = qobject_cast<FormCliente*>(overlay<BvSheet>(m_screen)->content());
        // The form is filled in but is still titled as a new client, since the data comes from the
        // register and not from a stored record.
        QCOMPARE(form->titolo(), QStringLiteral("Nuovo cliente"));
        QCOMPARE(form->denominazione()->text(), QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(form->codiceDestinatario()->text(), QStringLiteral("SANDBX1"));
        QCOMPARE(form->pec()->text(), QStringLiteral("lumenprova@pec-esempio.it"));
        // Nothing is stored until the user saves.
        QVERIFY(TestWait::waitFor(
                    fiscalDb().query(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica")))
                    .isEmpty());
        clic(form->bottoneSalva());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_screen), QStringLiteral("Cliente salvato ✓"), 15000);
        const auto righe = TestWait::waitFor(
            fiscalDb().query(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica")));
        QCOMPARE(righe.size(), 1);
        // The source is kept through the form: a client taken from the register is stored as
        // "company", not as one typed by hand.
        QCOMPARE(righe.first().value(u"fonte").toString(), QStringLiteral("company"));
    }

    // How fast this goes is bench/bench_anagrafica_clienti's figure; here, that it all works.
    void thousandsOfClientsOpenScrollAndFilter()
    {
        // Signs in to the seeded account instead of creating one. That account has to survive the
        // reset that runs before each test.
        TestWait::waitFor(RestBackend::instance().auth().signIn(kMoltiEmail, kMoltiPassword));
        apri(false, QSize(760, 900));
        // The model must hold the whole registry at once, not just a first page of it.
        QCOMPARE(m_screen->modello()->rowCount(), kMolti);

        QListView* lista = m_screen->lista();
        QScrollBar* barra = lista->verticalScrollBar();
        QVERIFY(barra->maximum() > 0);
        barra->setValue(barra->maximum());
        settle();
        // At the end of the bar the last clients are on screen.
        const int inCima = lista->indexAt(QPoint(100, 10)).row();
        // The row at the top of the viewport must be past 2950 out of 3000. If no card lies at
        // that point the row is -1, and the check fails as well.
        QVERIFY2(inCima > kMolti - 50, qPrintable(QString::number(inCima)));

        scrivi(m_screen->campoRicerca(), QStringLiteral("trieste"));
        settle();
        QCOMPARE(m_screen->modello()->rowCount(), kMolti / 8);
        // The list was scrolled to the end of 3000 rows and now has 375. A valid row near the top
        // shows that the view followed the shorter list and is not left on blank space.
        QVERIFY(lista->indexAt(QPoint(100, 10)).isValid());
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAnagraficaClientiScreen)
#include "test_anagrafica_clienti_screen.moc"
