// A road test of the invoice's main road, as a user walks it: sign in from the
// login screen with a complete flat-rate profile, add a product to the price
// list, write an invoice for a registry client from that product, issue it, and
// get the courtesy copy: by e-mail into the local backend's outbox for an
// account on the allow-list, through the save dialog for any other.
#include "support/backend_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"

#include "config/app_links.h"
#include "config/impostazioni_documenti.h"
#include "core/models/profilo_fiscale.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/accesso/authed_gate.h"
#include "screens/home/brivana_app.h"
#include "screens/accesso/desktop_rest_gate.h"
#include "screens/accesso/desktop_rest_login.h"
#include "screens/fatture/cliente_card.h"
#include "screens/fatture/dialogo_riga.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/righe_card.h"
#include "screens/home/home_shell_desktop.h"
#include "screens/fatture/lista_documenti_view.h"
#include "widgets/liquid_glass_button.h"
#include "screens/listino/form_prodotto.h"
#include "screens/listino/listino_screen.h"
#include "screens/listino/prodotti_model.h"
#include "screens/fatture/dialogo_invia_cliente.h"
#include "screens/home/voce_sidebar.h"
#include "services/anagrafica/clienti_service.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/accesso/onboarding_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_sheet.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

using namespace TestUi;

namespace {

// Walks the real application window from login to the sent or saved invoice, with mouse and key
// events against a local backend. The slot runs once per data row, and the row's flag decides in
// preparaAccount whether the account enters the e-mail settings, then which of two endings is
// checked. The free helpers supply the fixed profile and client and find dialogs by title, while
// init empties the outbox and installs scripted file dialogs. The account and its settings must be
// in place, and the session closed, before the window is built, because the walk starts at the
// login page. Later steps lean on earlier ones: the product saved first becomes the invoice row.
constexpr int kAttesa = 20000;
const QString kPassword = QStringLiteral("strada-fattura-1");
const QString kEmailCliente = QStringLiteral("amministrazione@fornodiesempio.it");
const QString kProdotto = QStringLiteral("Shooting fotografico prodotti (mezza giornata)");

// The sign-in step expects the gate to land on the shell page, so this profile has to be complete
// enough to keep the setup wizard away.
ProfiloFiscale profiloForfettario()
{
    ProfiloFiscale p;
    p.tipo = TipoSoggetto::forfettario;
    p.ragioneSociale = QStringLiteral("Giulia Bianchi Fotografia");
    p.pIva = QStringLiteral("09876543217");
    p.codiceFiscale = QStringLiteral("BNCGLI85M41F205B");
    p.indirizzo = QStringLiteral("Via Savona 12");
    p.cap = QStringLiteral("20144");
    p.comune = QStringLiteral("Milano");
    p.provincia = QStringLiteral("MI");
    return p;
}

// Several values are read back later: the name must match the typed "forno", Torino proves that
// the registry filled the form, and the address must appear in the send dialog.
ClienteAnagrafica clienteForno()
{
    ClienteAnagrafica c;
    c.denominazione = QStringLiteral("Forno Finto di Esempio S.n.c.");
    c.piva = QStringLiteral("01231231232");
    c.codiceFiscale = QStringLiteral("01231231232");
    c.indirizzo = QStringLiteral("Corso Immaginario 3");
    c.cap = QStringLiteral("10121");
    c.comune = QStringLiteral("Torino");
    c.provincia = QStringLiteral("TO");
    c.email = kEmailCliente;
    return c;
}

// Text for failure messages: the title and label texts of each open dialog, as in " [Title | first
// label | second label]". Overlays of other kinds are skipped, and with no dialog open the result
// is empty.
QString aperti(const QWidget* w)
{
    QString out;
    for (BvOverlay* o : overlays(w))
        if (auto* d = qobject_cast<BvDialog*>(o)) {
            out += QStringLiteral(" [") + d->title();
            for (BvLabel* l : d->findChildren<BvLabel*>())
                out += QStringLiteral(" | ") + l->text();
            out += u']';
        }
    return out;
}

// Finds an open dialog by its exact title. One that is already finished but still among the
// overlays is passed over, so that a closing dialog is not answered twice. Null means none is open
// yet, which lets callers poll.
BvDialog* dialogo(const QWidget* w, const QString& titolo)
{
    for (BvOverlay* o : overlays(w))
        if (auto* d = qobject_cast<BvDialog*>(o); d && !d->isFinished() && d->title() == titolo)
            return d;
    return nullptr;
}

} // namespace

class TestStradaFattura : public QObject
{
    Q_OBJECT

    BackendFixture f;
    QTemporaryDir m_tmp;
    // Not owned: init hands the object to Platform and keeps this pointer to script answers and
    // read what was asked. It is replaced before each data row.
    ScriptedFileDialogs* m_dialoghi = nullptr;

    // Bare file names sorted by name, so callers must join them to the outbox folder before
    // opening or removing them.
    QStringList eml() const
    {
        return QDir(f.backend.outboxDir()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    }

    // A signed-out account with a complete flat-rate profile and one client in its registry.
    QString preparaAccount(bool abilitato)
    {
        const QString email = f.newEmail();
        TestWait::waitFor(RestBackend::instance().auth().registerAccount(email, kPassword, QStringLiteral("Giulia")));
        // Read while the new account is still signed in; the profile path and the allow-list below
        // are both built from it.
        const QString uid = uidCorrente();
        scriviDoc(QStringLiteral("users/") + uid, profiloForfettario().toMap());
        TestWait::waitFor(OnboardingService::instance().segnaFatturazioneGuidata());
        TestWait::waitFor(ClientiService::instance().salvaCliente(clienteForno()));
        // Starting from the defaults in each row keeps the first row's allow-list from leaking
        // into the second, which expects an account that is not on it.
        ImpostazioniDocumenti i = ImpostazioniDocumenti::defaults();
        if (abilitato)
            i.emailAbilitati = {uid};
        ImpostazioniDocumenti::setCurrent(i);
        // Signing out comes last, since the writes above belong to the signed-in user and the
        // window must open on the login page.
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        return email;
    }

    // Matches the whole label and gives null when no entry has it.
    static VoceSidebar* voce(HomeShellDesktop* shell, const QString& etichetta)
    {
        for (VoceSidebar* v : shell->voci())
            if (v->etichetta() == etichetta)
                return v;
        return nullptr;
    }

    // Waits for the dialog with this title, clicks the action whose text is the answer, and lets
    // the window settle so that the next step finds the result of the click.
    static void rispondi(const QWidget* w, const QString& titolo, const QString& risposta)
    {
        BvDialog* d = nullptr;
        // The assignment sits inside the polled condition, so each try looks again and d ends up
        // holding the dialog found. On a timeout the message shows the snack and the dialogs that
        // were open instead.
        QTRY_VERIFY2_WITH_TIMEOUT((d = dialogo(w, titolo)) != nullptr,
                                  qPrintable(titolo + QStringLiteral(" — snack: ") + snack(w) + aperti(w)), kAttesa);
        QPushButton* b = nullptr;
        for (QPushButton* a : d->actions())
            if (a->text() == risposta)
                b = a;
        QVERIFY2(b, qPrintable(risposta));
        clic(b);
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        QVERIFY2(f.start(), qPrintable(f.error));
        // No manifest on this site: the update check finds nothing and says nothing.
        AppLinks links = AppLinks::defaults();
        links.productSite = QStringLiteral("http://127.0.0.1:1");
        AppLinks::setCurrent(links);
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer has to be taken before the move, which leaves d empty.
        m_dialoghi = d.get();
        Platform::install(std::move(d));
        // The endings count messages, exactly one or none, so mail left by an earlier row must be
        // gone before the next one starts.
        for (const QString& e : eml())
            QFile::remove(QDir(f.backend.outboxDir()).filePath(e));
    }
    void cleanupTestCase() { f.stop(); }

    void fromTheLoginToTheCourtesyCopy_data()
    {
        QTest::addColumn<bool>("abilitato");
        QTest::newRow("account on the e-mail allow-list") << true;
        QTest::newRow("any other account") << false;
    }
    void fromTheLoginToTheCourtesyCopy()
    {
        QFETCH(bool, abilitato);
        const QString email = preparaAccount(abilitato);
        const QString pdf = m_tmp.filePath(QStringLiteral("copia_cortesia.pdf"));
        // Both rows use the same path in a folder that lives as long as the test object. Removing
        // the file first makes its later existence proof of this run.
        QFile::remove(pdf);
        m_dialoghi->saveAnswers = {pdf};

        BrivanaApp app(QStringLiteral(BRIVANA_BIN_DIR "/data/translations"));
        app.resize(1280, 800);
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));

        // Sign in.
        auto* login = qobject_cast<DesktopRestLogin*>(app.gate()->corrente());
        QVERIFY(login);
        scrivi(login->email()->edit(), email);
        scrivi(login->password()->edit(), kPassword);
        QTest::keyClick(login->password()->edit(), Qt::Key_Return);
        // The gate swaps its page once the sign-in has finished, so the current page is asked for
        // again on each try and not kept from before.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AuthedGate*>(app.gate()->corrente()), kAttesa);
        auto* gate = qobject_cast<AuthedGate*>(app.gate()->corrente());
        QTRY_COMPARE_WITH_TIMEOUT(gate->pagina(), AuthedGate::Pagina::Shell, kAttesa);
        auto* shell = qobject_cast<HomeShellDesktop*>(gate->paginaCorrente());
        QVERIFY(shell);

        // A product into the price list.
        clic(voce(shell, QStringLiteral("Listino prodotti")));
        ListinoScreen* listino = nullptr;
        QTRY_VERIFY((listino = qobject_cast<ListinoScreen*>(shell->contenuto())) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(listino->caricato(), kAttesa);
        clic(listino->bottoneNuovo());
        auto* sheet = overlay<BvSheet>(&app);
        QVERIFY(sheet);
        auto* form = qobject_cast<FormProdotto*>(sheet->content());
        QVERIFY(form);
        scrivi(form->descrizione(), kProdotto);
        scrivi(form->prezzo(), QStringLiteral("450"));
        // A flat-rate business charges no VAT, so the rate is zero. The row dialog must later show
        // "0" and not an empty field.
        scrivi(form->aliquota(), QStringLiteral("0"));
        clic(form->bottoneSalva());
        QVERIFY(aspettaSnack(&app, QStringLiteral("Prodotto salvato ✓")));
        QTRY_COMPARE_WITH_TIMEOUT(listino->modello()->rowCount(), 1, kAttesa);
        // The code is assigned on saving, as the form was given none. The same P0001 must turn up
        // on the invoice row.
        QCOMPARE(listino->modello()->prodotto(0).codice, QStringLiteral("P0001"));

        // A new invoice.
        clic(voce(shell, QStringLiteral("Fatture emesse")));
        ListaDocumentiView* emesse = nullptr;
        QTRY_VERIFY((emesse = qobject_cast<ListaDocumentiView*>(shell->contenuto())) != nullptr);
        clic(emesse->azione());
        FatturaNuovaScreen* editor = nullptr;
        // Searched from the application window because the editor opens as a page over the shell
        // and not as the shell's content.
        QTRY_VERIFY_WITH_TIMEOUT((editor = app.findChild<FatturaNuovaScreen*>()) != nullptr, kAttesa);
        QTRY_VERIFY_WITH_TIMEOUT(editor->sessione()->pronto(), kAttesa);
        settle();
        QComboBox* attivita = editor->attivita()->combo();
        // One key press down moves the combo to an activity, and the state check that follows
        // proves that the choice reached the editor and not just the widget.
        attivita->setFocus();
        QTest::keyClick(attivita, Qt::Key_Down);
        QVERIFY(editor->stato().attivitaId.has_value());

        // The client from the registry.
        QTRY_VERIFY_WITH_TIMEOUT(!editor->stato().clientiRegistro.isEmpty(), kAttesa);
        // Typed in lower case on purpose: "forno" has to find "Forno Finto di Esempio S.n.c."
        // whatever the case, and give a single suggestion.
        scrivi(editor->cliente()->denominazione(), QStringLiteral("forno"));
        QTRY_COMPARE(editor->cliente()->lineeSuggerimento().size(), 1);
        clic(editor->cliente()->lineeSuggerimento().first());
        // The town was never typed, so finding Torino shows that the whole registry record was
        // taken over.
        QTRY_COMPARE(editor->stato().cliente.comune, QStringLiteral("Torino"));

        // The row from the price list.
        clic(editor->righe()->aggiungi());
        DialogoRiga* riga = nullptr;
        QTRY_VERIFY((riga = app.findChild<DialogoRiga*>()) != nullptr);
        clic(riga->daListino());
        // The price list opens over the window as the picker.
        auto picker = [&app]() -> ListinoScreen* {
            // The shell shows a ListinoScreen of its own for the sidebar entry, so the type is not
            // enough and scegli() tells the picker apart.
            for (ListinoScreen* s : app.findChildren<ListinoScreen*>())
                if (s->scegli())
                    return s;
            return nullptr;
        };
        ListinoScreen* scelta = nullptr;
        QTRY_VERIFY((scelta = picker()) != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(scelta->caricato() && scelta->modello()->rowCount() == 1, kAttesa);
        settle();
        // The rectangle is in viewport coordinates, which is why the click goes to the viewport. A
        // card whose corner is at (10, 10) is hit at (150, 40). The layout must have settled
        // first, or the point could miss the card.
        const QRect card = scelta->lista()->visualRect(scelta->modello()->index(0));
        clic(scelta->lista()->viewport(), QPoint(card.left() + 140, card.top() + 30));
        QTRY_COMPARE(riga->descrizione()->text(), kProdotto);
        // The price typed as "450" comes back in the Italian format with two decimals, while the
        // editor's state below holds the plain number 450.0.
        QCOMPARE(riga->prezzo()->text(), QStringLiteral("450,00"));
        QCOMPARE(riga->aliquota()->text(), QStringLiteral("0"));
        clic(riga->aggiungi());
        QTRY_COMPARE(int(editor->stato().righe.size()), 1);
        QCOMPARE(editor->stato().righe.first().codice, std::optional<QString>(QStringLiteral("P0001")));
        QCOMPARE(editor->stato().righe.first().prezzoUnitario, 450.0);
        // Taken unchanged from the price list: nothing to offer to keep.
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(!dialogo(&app, QStringLiteral("Salvare nel listino?")));

        // Issue it.
        clic(editor->pulsante(QStringLiteral("Emetti")));
        rispondi(&app, QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti"));
        rispondi(&app, QStringLiteral("Inviata ✓"), QStringLiteral("Invia email al cliente"));
        // Read from the backend and not from the editor, so it proves that the invoice was stored.
        // The path expects number 1 of 2026 in the fatture series; another year or number leaves
        // the optional empty and fails the next line.
        const std::optional<ValueMap> emessa = leggiDoc(QStringLiteral("users/") + uidCorrente() +
                                                        QStringLiteral("/fatture_emesse/fatture_2026_1"));
        QVERIFY(emessa);
        QCOMPARE(emessa->value(u"clienteNome").toString(), clienteForno().denominazione);

        if (abilitato) {
            DialogoInviaCliente* invio = nullptr;
            QTRY_VERIFY2_WITH_TIMEOUT((invio = overlay<DialogoInviaCliente>(&app)) != nullptr,
                                      qPrintable(snack(&app) + aperti(&app)), kAttesa);
            // Nobody types the address here: it must arrive from the registry client chosen
            // earlier.
            QCOMPARE(invio->campo()->text(), kEmailCliente);
            clic(invio->pulsanteInvia());
            QVERIFY(aspettaSnack(&app, QStringLiteral("Email inviata a ") + kEmailCliente + QStringLiteral(" ✓")));
            QTRY_COMPARE_WITH_TIMEOUT(eml().size(), 1, kAttesa);
            QFile file(QDir(f.backend.outboxDir()).filePath(eml().first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray messaggio = file.readAll();
            QVERIFY(messaggio.contains(QByteArray(QByteArray("To: ") + kEmailCliente.toUtf8())));
            QVERIFY(messaggio.contains("application/pdf"));
            // The e-mail road must not have asked for a place to save, so the scripted dialogs
            // have recorded no suggested name.
            QVERIFY(m_dialoghi->suggestedNames.isEmpty());
        } else {
            QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(pdf), qPrintable(snack(&app) + aperti(&app)), kAttesa);
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A PDF file starts with these five bytes, so an empty file or an error text saved
            // under the same name fails here.
            QVERIFY(file.read(5) == "%PDF-");
            QVERIFY(eml().isEmpty());
            QVERIFY(!overlay<DialogoInviaCliente>(&app));
        }
        TestWait::waitFor(RestBackend::instance().auth().signOut());
    }
};

QTEST_MAIN(TestStradaFattura)
#include "test_strada_fattura.moc"
