// The invoice editor against the local backend: a flat-rate user issues an
// invoice for a registry client, an ordinary user a credit note, a quote is
// saved and reopened, an issue that is never answered, a validation the
// backend refuses; the screen for each kind, the row sheet and the instalments.
#include "support/screens_fixture.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_firestore.h"
#include "config/impostazioni_documenti.h"
#include "core/euro_format.h"
#include "core/models/profilo_fiscale.h"
#include "platform/clock.h"
#include "screens/fatture/bollo_card.h"
#include "screens/fatture/cliente_card.h"
#include "screens/fatture/dialogo_riga.h"
#include "screens/fatture/fascia_emittente.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/pagamento_card.h"
#include "screens/fatture/righe_card.h"
#include "screens/fatture/scelta_invio_card.h"
#include "screens/profilo/profilo_screen.h"
#include "screens/home/scorciatoie_finestra.h"
#include "services/anagrafica/clienti_service.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/profilo/preferenze_service.h"
#include "services/incassi/incassi_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "core/fatture/editor_test_data.h"
#include "support/wait_for.h"
#include "utils/foldable.h"
#include "widgets/bv_bottone_tenue.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_label.h"
#include "widgets/bv_barra_titolo.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_snack.h"
#include "widgets/duo_action_rail.h"
#include "widgets/riga_interruttore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Milliseconds for waits that go through the backend. Waits without this limit use the five
// seconds of the QTRY macros.
constexpr int kAttesa = 20000;

// Has to stay equal to the VAT number in clienteForno(): the first test picks that client from the
// registry and compares the filled field with this text.
const QString kPivaCliente = QStringLiteral("01231231232");

// Gives an empty text when nobody is signed in. The paths built from it are valid only after a
// user has been registered.
QString uid()
{
    return RestBackend::instance().auth().uid().value_or(QString());
}

// Reads a record below the current user's document and blocks until the answer is there. An empty
// result means that the record does not exist, which some tests check for.
std::optional<ValueMap> leggi(const QString& rest)
{
    return TestWait::waitFor(RestBackend::instance().db().getDoc(QStringLiteral("users/") + uid() + u'/' + rest));
}

} // namespace

// The tests share one shape. A user of a given tax type is registered, the editor is opened and
// waited for, the form is filled through its widgets, and the dialogs that follow are answered by
// title and button text. The outcome is then read from the screen, from the records in the backend
// and from the number of requests the proxy counted. Since issuing asks several questions in a
// row, their order is part of what is tested: a dialog that does not come up in its turn makes
// rispondi fail.
class TestFatturaNuovaScreen : public QObject
{
    Q_OBJECT

    ScreensFixture f;

    // Registers a new account and, if a type is given, stores a complete tax profile for it. It
    // must run before the editor is opened, because the editor reads the profile while loading and
    // takes the default rate and nature from it.
    void utente(std::optional<TipoSoggetto> tipo)
    {
        f.registra(false);
        if (tipo)
            f.scriviDocumentoUtente(profiloCompleto(*tipo).toMap());
    }

    // Opens the editor and returns once its session has loaded. A test in which loading does not
    // finish has to build the screen itself, or it would wait here until the timeout.
    FatturaNuovaScreen* apri(const QString& tipo, const PrefillFattura& prefill = {})
    {
        auto* s = new FatturaNuovaScreen(tipo, prefill);
        f.mostra(s);
        // The lambda is there because the macro leaves with a bare return on failure, which a
        // function returning a pointer does not allow. A timeout marks the test as failed, and the
        // screen is returned all the same.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(s->sessione()->pronto(), kAttesa); }();
        TestUi::settle();
        return s;
    }

    // One row of quantity 1 at rate 0.
    static RigaFattura senzaIva(const QString& descrizione, double prezzo,
                                const QString& natura = QStringLiteral("N2.2"))
    {
        // The values are in the order of the fields: description, quantity, unit price, rate, an
        // unset optional, and the nature that a rate of 0 calls for.
        return RigaFattura{descrizione, 1, prezzo, 0, std::nullopt, natura};
    }

    // An invoice for `cliente` with one row and the first activity chosen, ready to issue.
    FatturaNuovaScreen* pronta(const ClienteAnagrafica& cliente, const RigaFattura& riga)
    {
        // Client and row come in as prefilled data, while the activity is chosen in the screen,
        // since the editor refuses to issue without one.
        PrefillFattura p = PrefillFattura::perCliente(cliente);
        p.righe << riga;
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"), p);
        scegliPrimaAttivita(s);
        return s;
    }

    static BvDialog* dialogo(const QWidget* w, const QString& titolo)
    {
        // Finished dialogs are skipped: one that has been answered can still be among the
        // overlays, and pressing it again would leave the real one open. With no match the result
        // is null, so the callers can ask again.
        for (BvOverlay* o : TestUi::overlays(w))
            if (auto* d = qobject_cast<BvDialog*>(o); d && !d->isFinished() && d->title() == titolo)
                return d;
        return nullptr;
    }
    // Joins the texts of the dialog and leaves out the title and empty labels, so that a check
    // with startsWith meets the message itself.
    static QString testoDialogo(BvDialog* d)
    {
        QStringList testi;
        for (BvLabel* l : d->findChildren<BvLabel*>())
            if (!l->text().isEmpty() && l->text() != d->title())
                testi << l->text();
        return testi.join(u'\n');
    }
    static void premi(BvDialog* d, const QString& testo)
    {
        for (QPushButton* b : d->actions())
            if (b->text() == testo) {
                TestUi::clic(b);
                return;
            }
        // QFAIL leaves just this helper. The test is marked as failed, but the caller goes on with
        // its next line.
        QFAIL(qPrintable("no button " + testo));
    }
    // Waits for the dialog titled `titolo`, presses `risposta` and gives its text.
    static QString rispondi(const QWidget* w, const QString& titolo, const QString& risposta)
    {
        BvDialog* d = nullptr;
        [&] { QTRY_VERIFY_WITH_TIMEOUT((d = dialogo(w, titolo)) != nullptr, kAttesa); }();
        // If the expected dialog does not come, the titles and texts of those that are open go to
        // the log, which usually tells which question got in the way. The empty text returned
        // makes the caller's comparison fail.
        if (!d) {
            for (BvOverlay* o : TestUi::overlays(w))
                if (auto* altro = qobject_cast<BvDialog*>(o))
                    qWarning().noquote() << "open instead:" << altro->title() << testoDialogo(altro);
            return QString();
        }
        // Read before the button is pressed, since the dialog may be gone afterwards.
        const QString testo = testoDialogo(d);
        premi(d, risposta);
        TestUi::settle();
        return testo;
    }

    // Searched from the window, as the sheet lies over the page and is not looked for among the
    // editor's own children. The pointer is null if it does not open in time.
    static DialogoRiga* apriSheet(FatturaNuovaScreen* s)
    {
        TestUi::clic(s->righe()->aggiungi());
        DialogoRiga* d = nullptr;
        [&] { QTRY_VERIFY((d = s->window()->findChild<DialogoRiga*>()) != nullptr); }();
        return d;
    }
    // Adds a row through the sheet and declines the price-list offer.
    static void aggiungiRiga(FatturaNuovaScreen* s, const QString& descrizione, const QString& quantita,
                             const QString& prezzo, const std::optional<QString>& aliquota = std::nullopt)
    {
        // The count is taken first so that the helper works on a document that already has rows:
        // from one row it waits for two.
        const int prima = int(s->stato().righe.size());
        DialogoRiga* d = apriSheet(s);
        TestUi::scrivi(d->descrizione(), descrizione);
        TestUi::scrivi(d->quantita(), quantita);
        TestUi::scrivi(d->prezzo(), prezzo);
        if (aliquota)
            TestUi::scrivi(d->aliquota(), *aliquota);
        TestUi::clic(d->aggiungi());
        QTRY_COMPARE(int(s->stato().righe.size()), prima + 1);
        // The offer follows the added row and has to be answered, or it would stay over the editor
        // and take the clicks that come next.
        rispondi(s, QStringLiteral("Salvare nel listino?"), QStringLiteral("No"));
    }
    // Scrolls the editor so that `w` stands near the top of the window.
    static void mostraSotto(FatturaNuovaScreen* s, QWidget* w)
    {
        auto* area = s->findChild<QScrollArea*>();
        QVERIFY(area);
        // Pending layout changes are applied first; otherwise the position read on the next line
        // could be that of an older layout.
        TestUi::settle();
        // Leaves 24 pixels above the widget. The scroll bar keeps the value within its range, so a
        // widget at 10 gives -14 and simply scrolls to the top.
        area->verticalScrollBar()->setValue(w->mapTo(area->widget(), QPoint(0, 0)).y() - 24);
        // A message still on show would end up in the screenshot or cover what the test looks at.
        BvSnack::hideCurrent(s);
        TestUi::settle();
    }
    static void scegliPrimaAttivita(FatturaNuovaScreen* s)
    {
        // Chosen with the keyboard, as a user would, so that the editor receives the change
        // through the field. Setting the state directly would leave out the steps that react to a
        // choice.
        QComboBox* combo = s->attivita()->combo();
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QVERIFY(s->stato().attivitaId.has_value());
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    // No user is registered here: the tests need different tax types, so each one calls utente or
    // registers its own account.
    void init() { f.reset(); }

    void flatRateIssuesAnInvoiceForARegistryClient()
    {
        utente(TipoSoggetto::forfettario);
        // Stored before the editor opens, so that the client is in the registry when the editor
        // loads it for the suggestions.
        TestWait::waitFor(ClientiService::instance().salvaCliente(clienteForno()));
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        QCOMPARE(s->titolo(), QStringLiteral("Nuova fattura"));
        QCOMPARE(s->azioni(), (QStringList{"Valida", "Emetti"}));
        QCOMPARE(s->numero()->text(), QStringLiteral("1"));

        // Nothing to issue yet: the first failing check says so.
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        // The checks run in a fixed order and stop at the first failure: activity here, then the
        // rows once the activity and the customer are in.
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Seleziona l'attività.")));
        scegliPrimaAttivita(s);

        // The saved client comes up under the name field; a tap fills the customer.
        QTRY_VERIFY(!s->stato().clientiRegistro.isEmpty());
        // Part of the name in lower case is enough: the search does not ask for the exact name of
        // the client.
        TestUi::scrivi(s->cliente()->denominazione(), QStringLiteral("forno"));
        QTRY_COMPARE(s->cliente()->lineeSuggerimento().size(), 1);
        TestUi::clic(s->cliente()->lineeSuggerimento().first());
        QTRY_COMPARE(s->cliente()->campo(QStringLiteral("piva"))->text(), kPivaCliente);
        QCOMPARE(s->stato().cliente.comune, QStringLiteral("Torino"));
        QVERIFY(s->cliente()->pannello()->isHidden());

        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Aggiungi almeno una riga.")));

        // The quantity is typed with a decimal comma: 2,5 × 400 gives 1000, and with the second
        // row of 150 the total checked below is 1150.
        aggiungiRiga(s, QStringLiteral("Progetto logo e immagine coordinata"), QStringLiteral("2,5"),
                     QStringLiteral("400"));
        aggiungiRiga(s, QStringLiteral("Revisione bozze"), QStringLiteral("1"), QStringLiteral("150"));
        // A flat-rate user's rows carry no VAT, with nature N2.2; quantities keep their decimals.
        QCOMPARE(s->stato().righe.first().natura, std::optional<QString>(QStringLiteral("N2.2")));
        QCOMPARE(s->righe()->dettaglioRiga(0), QStringLiteral("2,5 × ") + euro2(400) + QStringLiteral(" · IVA 0%"));
        QCOMPARE(s->righe()->totale(), euro2(1150));
        // Above 77,47 € without VAT: the stamp-duty card is there.
        QVERIFY(!s->bollo()->isHidden());
        mostraSotto(s, s->righe());
        f.screenshot(QStringLiteral("editor_fattura_forfettario"));

        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        // Returns the text of the question after pressing its button, so the total the user was
        // asked to confirm can be checked even though the dialog has gone.
        const QString conferma = rispondi(s, QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti"));
        QVERIFY2(conferma.contains(QStringLiteral("Verrà inviata allo SdI tramite Openapi.\nTotale: ") + euro2(1150)),
                 qPrintable(conferma));
        const QString inviata = rispondi(s, QStringLiteral("Inviata ✓"), QStringLiteral("No, grazie"));
        QVERIFY2(inviata.startsWith(QStringLiteral("Fattura elettronica n. 1 inviata correttamente")),
                 qPrintable(inviata));
        QVERIFY(inviata.endsWith(QStringLiteral("Vuoi inviare al cliente la copia di cortesia in PDF via email?")));

        // The id is made of the series, the year and the number, so the path itself already proves
        // which number was used.
        const std::optional<ValueMap> emessa = leggi(QStringLiteral("fatture_emesse/fatture_2026_1"));
        QVERIFY(emessa);
        QCOMPARE(emessa->value(u"numero").toString(), QStringLiteral("1"));
        QCOMPARE(emessa->value(u"clienteNome").toString(), clienteForno().denominazione);
        // The counter must have moved by exactly one: a second reservation would show as 2 here
        // and leave a gap in the numbering.
        QCOMPARE(TestWait::waitFor(NumerazioneService::instance().ultimoProgressivo(QStringLiteral("fatture"))), 1);
        // A flat-rate user's issue writes no register entry.
        QVERIFY(!leggi(QStringLiteral("fatture/em_2026_TD01_1")));

        // The editor stays on a new, empty document with the next number.
        QTRY_COMPARE(s->numero()->text(), QStringLiteral("2"));
        QVERIFY(s->stato().righe.isEmpty());
        QVERIFY(s->cliente()->denominazione()->text().isEmpty());
        // The activity survives the change of document, while rows and customer are emptied, so
        // the next invoice can be written without choosing it again.
        QVERIFY(s->stato().attivitaId.has_value());
        QTRY_VERIFY(s->sessione()->azioniAttive());
    }

    void theCourtesyCopyIsOffered()
    {
        utente(TipoSoggetto::forfettario);
        ImpostazioniDocumenti abilitati = ImpostazioniDocumenti::defaults();
        // The courtesy copy is offered to accounts on this list, so the new user's uid is added to
        // a copy of the defaults.
        abilitati.emailAbilitati << uid();
        ImpostazioniDocumenti::setCurrent(abilitati);
        FatturaNuovaScreen* s = pronta(clienteForno(), senzaIva(QStringLiteral("Consulenza"), 50));
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        rispondi(s, QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti"));
        rispondi(s, QStringLiteral("Inviata ✓"), QStringLiteral("Invia email al cliente"));
        // An account on the e-mail list gets the address dialog of the courtesy copy over the editor.
        QTRY_VERIFY_WITH_TIMEOUT(s->window()->findChild<QWidget*>(QStringLiteral("dialogoInviaCliente")), kAttesa);
        // These settings belong to the process and not to the user of the test, so they are put
        // back for the tests that follow.
        ImpostazioniDocumenti::setCurrent(ImpostazioniDocumenti::defaults());
    }

    // Enter gives each dialog of the issue its default answer, and adds a row in "Nuova riga".
    void enterConfirmsTheIssueAndTheRow()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = pronta(clienteForno(), senzaIva(QStringLiteral("Consulenza"), 50));
        DialogoRiga* riga = apriSheet(s);
        TestUi::scrivi(riga->descrizione(), QStringLiteral("Revisione contratto"));
        TestUi::scrivi(riga->prezzo(), QStringLiteral("80"));
        // Return is pressed in the price field, the last one typed in. The quantity is left as the
        // sheet proposes it.
        QTest::keyClick(riga->prezzo(), Qt::Key_Return);
        QTRY_COMPARE(s->stato().righe.size(), 2);
        QCOMPARE(s->stato().righe.last().descrizione, QStringLiteral("Revisione contratto"));
        rispondi(s, QStringLiteral("Salvare nel listino?"), QStringLiteral("No"));

        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        BvDialog* conferma = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((conferma = dialogo(s, QStringLiteral("Emettere la fattura?"))), kAttesa);
        QCOMPARE(conferma->defaultButton()->text(), QStringLiteral("Emetti"));
        // Sent to the widget that has the focus inside the dialog, as a real key press would be.
        // The default button is checked first, so that it is known which answer Return gives.
        QTest::keyClick(conferma->focusWidget(), Qt::Key_Return);
        // Issued: the editor moves on to a new empty document.
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(s, QStringLiteral("Inviata ✓")), kAttesa);
        // The editor is already empty while the dialog about the sent invoice is still open: the
        // reset does not wait for the answer about the e-mail.
        QVERIFY(s->stato().righe.isEmpty());
    }

    void ordinaryUserIssuesACreditNote()
    {
        utente(TipoSoggetto::ordinario);
        FatturaNuovaScreen* s = apri(QStringLiteral("nota_credito"));
        QCOMPARE(s->titolo(), QStringLiteral("Nota di credito"));
        QVERIFY(!s->cardStorno()->isHidden());
        // The choice whether to transmit belongs to ordinary invoices; a credit note shows the
        // card of the reversed document in its place.
        QVERIFY(s->sceltaInvio()->isHidden());
        QCOMPARE(s->pagamento()->lineaScadenza(), QStringLiteral("Nota di credito: nessuna scadenza di pagamento."));
        scegliPrimaAttivita(s);
        // Typed field by field, since this user has no saved client. An incomplete address would
        // stop the issue at an earlier check than the one tested here.
        TestUi::scrivi(s->cliente()->denominazione(), clienteForno().denominazione);
        TestUi::scrivi(s->cliente()->campo(QStringLiteral("piva")), kPivaCliente);
        TestUi::scrivi(s->cliente()->campo(QStringLiteral("indirizzo")), clienteForno().indirizzo);
        TestUi::scrivi(s->cliente()->campo(QStringLiteral("cap")), clienteForno().cap);
        TestUi::scrivi(s->cliente()->campo(QStringLiteral("comune")), clienteForno().comune);
        TestUi::scrivi(s->cliente()->campo(QStringLiteral("provincia")), clienteForno().provincia);
        aggiungiRiga(s, QStringLiteral("Storno consulenza di marzo"), QStringLiteral("1"), QStringLiteral("200"));
        // An ordinary user's row starts at 22 percent without the rate being typed, so the 200
        // entered becomes 200 + 44 = 244 in the confirmation.
        QCOMPARE(s->stato().righe.first().aliquota, 22.0);

        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Indica il numero della fattura da stornare.")));
        TestUi::scrivi(s->numeroStornata(), QStringLiteral("14"));
        f.screenshot(QStringLiteral("editor_nota_credito"));

        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        const QString conferma = rispondi(s, QStringLiteral("Emettere la nota di credito?"), QStringLiteral("Emetti"));
        QVERIFY2(conferma.contains(QStringLiteral("Totale: ") + euro2(244)), qPrintable(conferma));
        const QString inviata = rispondi(s, QStringLiteral("Inviata ✓"), QStringLiteral("No, grazie"));
        QVERIFY2(inviata.startsWith(QStringLiteral("Nota di credito n. 1 inviata correttamente")), qPrintable(inviata));

        // The register holds it negative, the issued record positive.
        const std::optional<ValueMap> registro = leggi(QStringLiteral("fatture/em_2026_TD04_1"));
        QVERIFY(registro);
        // The sign turns the note into a deduction in the register: -244 is the full amount with
        // VAT, while the issued record below keeps the taxable 200 as a positive number.
        QCOMPARE(registro->value(u"importo").toDouble(), -244.0);
        const std::optional<ValueMap> emessa = leggi(QStringLiteral("fatture_emesse/note_credito_2026_1"));
        QVERIFY(emessa);
        QCOMPARE(emessa->value(u"imponibile").toDouble(), 200.0);
        QCOMPARE(emessa->value(u"tipoDocumento").toString(), QStringLiteral("TD04"));
    }

    void aQuoteIsSavedAndReopenedForEditing()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = apri(QStringLiteral("preventivo"));
        QCOMPARE(s->titolo(), QStringLiteral("Preventivo"));
        QCOMPARE(s->azioni(), QStringList{QStringLiteral("Salva e genera PDF")});
        QVERIFY(s->attivita() == nullptr || s->attivita()->isHidden() || !s->attivita()->isVisible());
        QCOMPARE(s->banner(), QStringLiteral("Documento non fiscale: non viene inviato allo SdI. Se accettato/pagato, "
                                             "potrai convertirlo in fattura."));
        TestUi::clic(s->pulsante(QStringLiteral("Salva e genera PDF")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Inserisci la denominazione del cliente.")));
        // The name is the one customer field a quote insists on: no address, VAT number or
        // activity is given, and saving still works.
        TestUi::scrivi(s->cliente()->denominazione(), QStringLiteral("Studio Verdi"));
        aggiungiRiga(s, QStringLiteral("Sito vetrina"), QStringLiteral("1"), QStringLiteral("1200"));
        // Connected before the click, because the screen asks to be closed as soon as the dialog
        // has been answered, and a spy made later would miss the signal.
        QSignalSpy chiuso(s, &FatturaNuovaScreen::chiuso);
        TestUi::clic(s->pulsante(QStringLiteral("Salva e genera PDF")));
        rispondi(s, QStringLiteral("Preventivo salvato ✓"), QStringLiteral("No"));
        QTRY_COMPARE(chiuso.size(), 1);

        // The whole collection is read, so that a second record written by mistake would show in
        // the count.
        const QList<ValueMap> documenti = TestWait::waitFor(
            RestBackend::instance().db().query(QStringLiteral("users/") + uid() + "/documenti", {}));
        QCOMPARE(documenti.size(), 1);
        const ValueMap record = documenti.first();
        QCOMPARE(record.value(u"numero").toString(), QStringLiteral("1"));

        // Reopened from its record: its own number, rows and customer; saving rewrites the same record.
        FatturaNuovaScreen* m = apri(QStringLiteral("preventivo"), PrefillFattura::modificaDocumento(record));
        QCOMPARE(m->titolo(), QStringLiteral("Modifica preventivo n. 1"));
        QCOMPARE(m->azioni(), QStringList{QStringLiteral("Salva le modifiche")});
        QCOMPARE(m->numero()->text(), QStringLiteral("1"));
        QCOMPARE(m->cliente()->denominazione()->text(), QStringLiteral("Studio Verdi"));
        QCOMPARE(m->righe()->lineeMostrate(), 1);
        aggiungiRiga(m, QStringLiteral("Manutenzione annuale"), QStringLiteral("1"), QStringLiteral("300"));
        TestUi::clic(m->pulsante(QStringLiteral("Salva le modifiche")));
        rispondi(m, QStringLiteral("Preventivo aggiornato ✓"), QStringLiteral("No"));
        const QList<ValueMap> dopo = TestWait::waitFor(
            RestBackend::instance().db().query(QStringLiteral("users/") + uid() + "/documenti", {}));
        // Still one record with the same id and now two rows: the change has replaced the old
        // content and used no new number.
        QCOMPARE(dopo.size(), 1);
        QCOMPARE(dopo.first().value(u"id").toString(), record.value(u"id").toString());
        QCOMPARE(dopo.first().value(u"payload").toMap().value(u"righe").toList().size(), 2);
    }

    void aSaleOutsideViesAsksBeforeTheConfirmation()
    {
        utente(TipoSoggetto::ordinario);
        ClienteAnagrafica c = clienteForno();
        c.denominazione = QStringLiteral("Northwind Traders Inc.");
        // The country lies outside VIES, so the question has to come from the country code alone.
        // The row is at rate 0 with nature N3.2, which lets the document pass the earlier checks
        // on the rows.
        c.nazione = QStringLiteral("US");
        c.piva = QStringLiteral("941234567");
        FatturaNuovaScreen* s = pronta(c, senzaIva(QStringLiteral("Licenza software"), 500, QStringLiteral("N3.2")));
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        BvDialog* d = nullptr;
        QTRY_VERIFY((d = dialogo(s, QStringLiteral("Controllo VIES"))) != nullptr);
        QVERIFY2(testoDialogo(d).startsWith(QStringLiteral("Il paese US non fa parte del VIES")),
                 qPrintable(testoDialogo(d)));
        QStringList bottoni;
        for (QPushButton* b : d->actions())
            bottoni << b->text();
        // The order counts as well as the texts: the way back stands first and issuing anyway
        // second.
        QCOMPARE(bottoni, (QStringList{"Torna a correggere", "Emetti comunque"}));
        premi(d, QStringLiteral("Torna a correggere"));
        // Back to the document: nothing asked further, nothing sent.
        QTRY_VERIFY(s->sessione()->azioniAttive());
        // Waits until the proxy has no request under way, so that a call started late would still
        // be counted below.
        QVERIFY(f.backend.proxy->waitIdle());
        QVERIFY(!dialogo(s, QStringLiteral("Emettere la fattura?")));
        QCOMPARE(f.backend.proxy->count("fatturaOpenapi"), 0);
    }

    void theFlatRateLimitIsWarnedOf()
    {
        utente(TipoSoggetto::forfettario);
        Incasso incasso;
        // Income of 84000 already collected plus this invoice of 1500 makes 85500, which is above
        // the limit of 85000. Neither amount would go over it alone.
        incasso.importo = 84000;
        incasso.data = QDateTime(QDate(2026, 1, 10), QTime(9, 0));
        TestWait::waitFor(IncassiService::instance().add(incasso));
        FatturaNuovaScreen* s = pronta(clienteForno(), senzaIva(QStringLiteral("Direzione lavori"), 1500));
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        BvDialog* d = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((d = dialogo(s, QStringLiteral("Attenzione: soglia forfettario"))) != nullptr,
                                 kAttesa);
        QVERIFY2(testoDialogo(d).startsWith(
                     QStringLiteral("Con questa fattura i tuoi ricavi dell'anno arrivano a circa ") + euro2(85500) +
                     QStringLiteral(", oltre il limite di ") + euro2(85000)),
                 qPrintable(testoDialogo(d)));
        f.screenshot(QStringLiteral("editor_soglia"));
        // Going back ends the issue at this point: the actions are on again and no call to the
        // service has been made.
        premi(d, QStringLiteral("Rivedo"));
        QTRY_VERIFY(s->sessione()->azioniAttive());
        QVERIFY(f.backend.proxy->waitIdle());
        QCOMPARE(f.backend.proxy->count("fatturaOpenapi"), 0);
    }

    void whileItLoadsNothingCanBeIssued()
    {
        utente(TipoSoggetto::forfettario);
        // The profile, the billing data and the counter never answer.
        RecordingProxy::Reply silenzio;
        // A request that gets this reply stays open without an answer, which holds the editor in
        // its loading state for as long as the test lasts.
        silenzio.hang = true;
        // Scripted after utente, which needs the backend to answer while it registers the account
        // and writes the profile.
        f.backend.proxy->script("GET", QByteArray("users/") + uid().toUtf8(), silenzio);
        f.backend.proxy->script("POST", ":runQuery", silenzio);
        // Built by hand, because apri waits for the session to be ready and here it does not
        // become ready.
        auto* s = new FatturaNuovaScreen(QStringLiteral("fattura"), PrefillFattura::perCliente(clienteForno()));
        f.mostra(s);
        TestUi::settle();
        QVERIFY(!s->sessione()->pronto());
        QVERIFY(s->caricamentoVisibile());
        QVERIFY(!s->pulsante(QStringLiteral("Emetti"))->isEnabled());
        QVERIFY(!s->pulsante(QStringLiteral("Valida"))->isEnabled());
        // The click goes to a disabled button on purpose: besides looking disabled, it must start
        // neither the question nor a request.
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        TestUi::settle();
        QVERIFY(!dialogo(s, QStringLiteral("Emettere la fattura?")));
        QCOMPARE(f.backend.proxy->count("fatturaOpenapi"), 0);
    }

    void anIssueNeverAnsweredIsUncertain()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = pronta(clienteForno(), senzaIva(QStringLiteral("Consulenza"), 50));
        RecordingProxy::Reply silenzio;
        silenzio.forwardSilently = true;
        // Set once the editor has loaded. From here on the issue call gets no answer in the test,
        // while other requests are served as usual.
        f.backend.proxy->script("POST", "fatturaOpenapi", silenzio);
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        rispondi(s, QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti"));
        // The request must have reached the proxy before the buttons are checked, or their state
        // could still be the one from before the call.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.proxy->count("fatturaOpenapi"), 1, kAttesa);
        // Busy: every action is off while the call is out.
        QVERIFY(!s->pulsante(QStringLiteral("Emetti"))->isEnabled());
        QVERIFY(!s->pulsante(QStringLiteral("Valida"))->isEnabled());
        // The waiting call shows as one sleeper on the test clock. Moving the clock before it is
        // registered would not end the wait.
        QTRY_COMPARE(f.backend.clock->sleepers(), 1);
        // Moves the test clock by 115 seconds at once, so the timeout is reached without real
        // waiting.
        f.backend.clock->advance(115s);
        const QString errore = rispondi(s, QStringLiteral("Errore invio"), QStringLiteral("OK"));
        QVERIFY2(errore.contains(QStringLiteral("l'esito è INCERTO")), qPrintable(errore));
        // The document stays for checking; nothing was sent twice.
        QCOMPARE(s->stato().righe.size(), 1);
        // Still one call after the timeout. Since the invoice may have gone through, an automatic
        // second attempt could issue it twice.
        QCOMPARE(f.backend.proxy->count("fatturaOpenapi"), 1);
        QTRY_VERIFY(s->pulsante(QStringLiteral("Emetti"))->isEnabled());
    }

    void aValidationRefusalListsTheBackendErrors()
    {
        utente(TipoSoggetto::forfettario);
        ClienteAnagrafica c = clienteForno();
        // Two errors in one customer: a postal code of three digits instead of five, and a VAT
        // number whose last digit differs from the valid one. Both have to be listed, so the check
        // must not stop at the first.
        c.cap = QStringLiteral("101");
        c.piva = QStringLiteral("01231231233");
        FatturaNuovaScreen* s = pronta(c, senzaIva(QStringLiteral("Consulenza"), 50));
        TestUi::clic(s->pulsante(QStringLiteral("Valida")));
        const QString esito = rispondi(s, QStringLiteral("Validazione"), QStringLiteral("OK"));
        QVERIFY2(esito.contains(QStringLiteral("La fattura NON è valida: non può essere trasmessa così.\n\n- ")),
                 qPrintable(esito));
        QVERIFY2(esito.contains(QStringLiteral("il CAP 101 deve avere 5 cifre")), qPrintable(esito));
        QVERIFY2(esito.contains(QStringLiteral("01231231233")), qPrintable(esito));
        // Validating reserves and records nothing.
        QCOMPARE(TestWait::waitFor(NumerazioneService::instance().ultimoProgressivo(QStringLiteral("fatture"))), 0);
    }

    // The activity is asked for the two kinds that go to the SdI, and the choice about
    // transmission for the plain invoice alone. The other three kinds have one action, which saves
    // and makes the PDF.
    void eachKindShowsItsSections_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QStringList>("azioni");
        QTest::addColumn<bool>("attivita");
        QTest::addColumn<bool>("invio");
        QTest::addColumn<QString>("banner");
        const QString sandbox = QStringLiteral(
            "Ambiente sandbox: nessun invio reale allo SdI finché non passiamo a produzione.");
        const QString nonFiscale = QStringLiteral(
            "Documento non fiscale: non viene inviato allo SdI. Se accettato/pagato, potrai convertirlo in fattura.");
        QTest::newRow("fattura") << "fattura"
                                 << "Nuova fattura" << QStringList{"Valida", "Emetti"} << true << true << sandbox;
        QTest::newRow("nota_credito") << "nota_credito"
                                      << "Nota di credito" << QStringList{"Valida", "Emetti"} << true << false
                                      << sandbox;
        QTest::newRow("fattura_non_trasmessa")
            << "fattura_non_trasmessa"
            << "Fattura" << QStringList{"Salva e genera PDF"} << false << false
            << QStringLiteral("Fattura non trasmessa allo SdI: le modifiche restano in archivio. Per depositarla "
                              "all'Agenzia va trasformata in fattura elettronica dal dettaglio.");
        QTest::newRow("proforma") << "proforma"
                                  << "Proforma" << QStringList{"Salva e genera PDF"} << false << false << nonFiscale;
        QTest::newRow("preventivo") << "preventivo"
                                    << "Preventivo" << QStringList{"Salva e genera PDF"} << false << false
                                    << nonFiscale;
    }
    void eachKindShowsItsSections()
    {
        QFETCH(QString, tipo);
        utente(TipoSoggetto::ordinario);
        PrefillFattura p = PrefillFattura::perCliente(clienteForno());
        p.righe << RigaFattura{QStringLiteral("Sviluppo applicazione gestionale"), 12, 65, 22, std::nullopt, {}}
                << RigaFattura{QStringLiteral("Hosting annuale"), 1, 180, 22, std::nullopt, {}};
        p.note = QStringLiteral("Grazie per la collaborazione.");
        FatturaNuovaScreen* s = apri(tipo, p);
        // QTEST compares the value with the column of the given name in the current row, so the
        // names must match those declared in the data slot.
        QTEST(s->titolo(), "titolo");
        QTEST(s->azioni(), "azioni");
        // The card around the field is what gets hidden, so the parent is asked and not the field
        // itself. A kind that has no such field at all counts as not showing it.
        QTEST(!s->attivita() ? false : !s->attivita()->parentWidget()->isHidden(), "attivita");
        QTEST(!s->sceltaInvio()->isHidden(), "invio");
        QTEST(s->banner(), "banner");
        QCOMPARE(s->righe()->lineeMostrate(), 2);
        f.screenshot(QStringLiteral("editor_") + tipo);
        // A second picture, scrolled down to the rows, since the first shows the top of the
        // document.
        mostraSotto(s, s->righe());
        f.screenshot(QStringLiteral("editor_") + tipo + QStringLiteral("_righe"));
    }

    void transmitOffSavesWithoutSdi()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        // One click turns transmission off, as it starts switched on. The single remaining action,
        // the banner and the notice must change at once, without reopening the editor.
        TestUi::clic(s->sceltaInvio()->interruttore());
        QCOMPARE(s->azioni(), QStringList{QStringLiteral("Salva e invia al cliente")});
        QCOMPARE(s->banner(),
                 QStringLiteral(
                     "Questo documento NON viene trasmesso allo SdI: resta un PDF che mandi tu al cliente."));
        QVERIFY(!s->sceltaInvio()->avviso()->isHidden());
    }

    void theClosedDualScreenUsesTheRail()
    {
        utente(TipoSoggetto::forfettario);
        auto* s = new FatturaNuovaScreen(QStringLiteral("fattura"));
        // Placed in a window of its own instead of the fixture's, because size and insets are
        // particular to this test. The unique_ptr closes the window when the test ends.
        std::unique_ptr<QWidget> finestra = TestUi::finestra(s, QSize(500, 900));
        setWindowInsets(finestra.get(), QMarginsF(0, 0, 9, 0));
        // One pixel wider than before: the resize makes the screen lay itself out again, now with
        // the right inset of 9 in place.
        finestra->resize(501, 900);
        QTRY_VERIFY_WITH_TIMEOUT(s->sessione()->pronto(), kAttesa);
        TestUi::settle();
        // The buttons leave the column; the rail carries them, "Emetti" first and primary.
        QVERIFY(s->azioni().isEmpty());
        DuoActionRail* rail = s->findChild<DuoActionRail*>();
        QVERIFY(rail);
        // The rail has its own order: "Emetti" is first here, while the list of buttons in the
        // column starts with "Valida".
        QCOMPARE(rail->buttons().size(), 2);
        QVERIFY(rail->buttons().at(0)->isPrimary());
        QCOMPARE(rail->buttons().at(0)->toolTip(), QStringLiteral("Emetti"));
        QVERIFY(!rail->buttons().at(1)->isPrimary());
        QCOMPARE(rail->buttons().at(1)->toolTip(), QStringLiteral("Valida"));
        // The rail must lead to the same checks as the column's button, so an empty invoice meets
        // the same first refusal.
        TestUi::clic(rail->buttons().at(0));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Seleziona l'attività.")));
    }

    void missingIssuerDataAreAskedFor()
    {
        // The account is registered with a name but without a complete tax profile, which is the
        // reason for the strip to appear.
        f.registra(true, QStringLiteral("Studio Prova"));
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        QTRY_VERIFY(!s->fasciaEmittente()->isHidden());
        QCOMPARE(s->fasciaEmittente()->testo(),
                 QStringLiteral(
                     "Manca un passaggio, si fa una volta sola: i dati di chi emette la fattura (partita IVA "
                     "o codice fiscale, indirizzo, CAP, comune, provincia). Se hai la partita IVA li compilo "
                     "io."));
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        QVERIFY(TestUi::snack(s).startsWith(QStringLiteral("Mancano i dati di chi emette la fattura: ")));
        // The profile opens over the editor; once it is left the editor reads the profile again.
        TestUi::clic(s->fasciaEmittente()->completa());
        QTRY_COMPARE(BvNavigator::pages(s).size(), 1);
        QVERIFY(BvNavigator::pages(s).first()->findChild<ProfiloScreen*>());
        // Written straight to the backend while the profile page is open, in place of filling in
        // its form. The editor knows nothing of it until that page is closed and it reads the
        // profile again.
        f.scriviDocumentoUtente(profiloCompleto(TipoSoggetto::forfettario).toMap());
        BvNavigator::pop(BvNavigator::pages(s).first());
        QTRY_VERIFY_WITH_TIMEOUT(s->fasciaEmittente()->isHidden(), kAttesa);
    }

    void anElevenDigitNumberAsksTheRegister()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        TestUi::scrivi(s->cliente()->denominazione(), QStringLiteral("Lumen 09876543217"));
        // The digits are found inside a text that also has a name in it. The longer wait is for
        // the lookup, which goes through the backend instead of the list of saved clients.
        QTRY_COMPARE_WITH_TIMEOUT(s->cliente()->lineeSuggerimento().size(), 1, kAttesa);
        QVERIFY(!s->cliente()->cercaInCorso());
        QVERIFY(TestUi::testo(s->cliente()->pannello(), QStringLiteral("registro")));
        f.screenshot(QStringLiteral("editor_suggerimenti"));
        TestUi::clic(s->cliente()->lineeSuggerimento().first());
        // One tap fills in the customer from the register's data, and the typed text with the
        // digits is replaced by the proper name.
        QTRY_COMPARE(s->stato().cliente.denominazione, QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(s->cliente()->campo(QStringLiteral("piva"))->text(), QStringLiteral("09876543217"));
        QCOMPARE(s->stato().cliente.nazione, QStringLiteral("IT"));
        QVERIFY(s->cliente()->pannello()->isHidden());
    }

    // A refused issue takes the user to the field it names, with the reason beside it.
    void aRefusedIssueShowsTheActivityField()
    {
        utente(TipoSoggetto::forfettario);
        PrefillFattura p = PrefillFattura::perCliente(clienteForno());
        p.righe << senzaIva(QStringLiteral("Consulenza"), 50);
        // Opened with client and row but not through pronta, which would choose the activity: that
        // missing choice is what the issue has to refuse.
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"), p);
        // hasFocus is true only within the active window, so without this line the wait for the
        // focus below could not succeed.
        QApplication::setActiveWindow(s->window());
        mostraSotto(s, s->pulsante(QStringLiteral("Emetti")));
        QComboBox* combo = s->attivita()->combo();
        // An empty visible region means that the field is scrolled out of sight. Without this
        // starting point the later check would not prove that the editor scrolled back to it.
        QVERIFY(combo->visibleRegion().isEmpty());
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        QVERIFY(TestUi::aspettaSnack(s, QStringLiteral("Seleziona l'attività.")));
        QTRY_VERIFY(combo->hasFocus());
        QVERIFY(!combo->visibleRegion().isEmpty());
        auto* motivo = s->findChild<BvLabel*>(QStringLiteral("erroreAttivita"));
        QVERIFY(motivo && motivo->isVisible());
        QCOMPARE(motivo->text(), QStringLiteral("Seleziona l'attività."));
        QVERIFY(!motivo->visibleRegion().isEmpty());
        // Choosing an activity must take the reason away by itself, without another press of
        // "Emetti".
        scegliPrimaAttivita(s);
        QVERIFY(motivo->isHidden());
    }

    // The recipient code is refused where it is typed, under its own field; corrected, the refusal
    // goes; refused at "Emetti" it takes the user back there; the next blank invoice starts clean.
    void theRecipientCodeIsCheckedWhereTyped()
    {
        utente(TipoSoggetto::forfettario);
        FatturaNuovaScreen* s = pronta(clienteForno(), senzaIva(QStringLiteral("Consulenza"), 50));
        QApplication::setActiveWindow(s->window());
        QLineEdit* codice = s->cliente()->campo(QStringLiteral("codiceDestinatario"));
        // The error belongs to the field around the line edit. If a field were built differently
        // the cast would give null, which the check after the next line catches.
        auto* campoCodice = qobject_cast<BvCampo*>(codice->parentWidget());
        auto* campoPiva = qobject_cast<BvCampo*>(s->cliente()->campo(QStringLiteral("piva"))->parentWidget());
        QVERIFY(campoCodice && campoPiva);
        const QString errato = QStringLiteral(
            "Il codice destinatario AB1 non è valido: deve avere 7 lettere o cifre (6 per una pubblica "
            "amministrazione). Se il cliente non ne ha uno, scrivi 0000000.");

        TestUi::scrivi(codice, QStringLiteral("AB1"));
        // No refusal while the code is being typed, since three characters may just be the
        // beginning. It comes when Tab leaves the field.
        QVERIFY(campoCodice->errore().isEmpty());
        QTest::keyClick(codice, Qt::Key_Tab);
        QCOMPARE(campoCodice->errore(), errato);
        // The refusal must stay with its own field: an error on the VAT number would send the user
        // to the wrong place.
        QVERIFY(campoPiva->errore().isEmpty());
        auto* sotto = campoCodice->findChild<QWidget*>(QStringLiteral("erroreCampo"));
        QVERIFY(sotto && sotto->isVisible());
        QVERIFY(sotto->geometry().top() > codice->geometry().bottom());

        // "Emetti" refuses it and takes the user to the code, the refusal under it.
        mostraSotto(s, s->pulsante(QStringLiteral("Emetti")));
        // The page has been scrolled down to the button, so finding the code focused and its
        // message visible afterwards shows that the editor went back up.
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        QVERIFY(TestUi::aspettaSnack(s, errato));
        QTRY_VERIFY(codice->hasFocus());
        QCOMPARE(campoCodice->errore(), errato);
        QVERIFY(campoPiva->errore().isEmpty());
        QVERIFY(!sotto->visibleRegion().isEmpty());

        // Corrected, the refusal goes and stays gone when the field is left.
        TestUi::scrivi(codice, QStringLiteral("M5UXCR1"));
        // Seven characters make the code acceptable, and the message goes while the field still
        // has the focus. Leaving the field runs the check again and must not bring it back.
        QVERIFY(campoCodice->errore().isEmpty());
        QTest::keyClick(codice, Qt::Key_Tab);
        QVERIFY(campoCodice->errore().isEmpty());

        // Issued: the next blank invoice has no refusal left under any field.
        TestUi::clic(s->pulsante(QStringLiteral("Emetti")));
        rispondi(s, QStringLiteral("Emettere la fattura?"), QStringLiteral("Emetti"));
        rispondi(s, QStringLiteral("Inviata ✓"), QStringLiteral("No, grazie"));
        // The next number tells that the editor has moved on to a new document. The fields are
        // looked at after that, or they would be those of the invoice just sent.
        QTRY_COMPARE(s->numero()->text(), QStringLiteral("2"));
        for (const BvCampo* c : s->findChildren<BvCampo*>())
            QVERIFY2(c->errore().isEmpty(), qPrintable(c->label()));
    }

    // Going back from an edited document asks; "Annulla" keeps it; a draft left behind leaves no
    // default activity behind either.
    void leavingAnEditedDocumentAsks()
    {
        utente(TipoSoggetto::forfettario);
        // A plain page to go back to: the editor is opened over it as a page of the navigator, so
        // leaving really closes and destroys it.
        auto* sotto = new QWidget;
        f.mostra(sotto);
        // The Escape key is handled at the level of the window, so its shortcuts must be installed
        // for the second way out below.
        ScorciatoieFinestra::installa(f.finestra());
        QApplication::setActiveWindow(f.finestra());
        auto apriEditor = [&] {
            FatturaNuovaScreen* e = FatturaNuovaScreen::apri(sotto, QStringLiteral("fattura"));
            [&] { QTRY_VERIFY_WITH_TIMEOUT(e->sessione()->pronto(), kAttesa); }();
            TestUi::settle();
            return e;
        };
        auto indietro = [](FatturaNuovaScreen* e) { TestUi::clic(e->findChild<BvBarraTitolo*>()->indietro()); };

        // The QPointer is how leaving is recognised: it becomes null when the editor is deleted,
        // where a plain pointer would go on pointing at freed memory.
        QPointer<FatturaNuovaScreen> s = apriEditor();
        QVERIFY(!s->modificheNonSalvate());
        indietro(s);
        QTRY_VERIFY(!s); // nothing changed: no question
        QVERIFY(TestUi::overlays(f.finestra()).isEmpty());

        s = apriEditor();
        scegliPrimaAttivita(s);
        TestUi::scrivi(s->cliente()->denominazione(), QStringLiteral("Forno Rossi"));
        QVERIFY(s->modificheNonSalvate());
        indietro(s);
        // The window is passed and not the editor, since the answer may destroy the editor while
        // the helper is still settling.
        QCOMPARE(rispondi(f.finestra(), QStringLiteral("Modifiche non salvate"), QStringLiteral("Annulla")),
                 QStringLiteral("Hai cambiato dei dati senza salvarli. Se esci adesso, le modifiche vanno perse."));
        QVERIFY(s);
        QCOMPARE(s->cliente()->denominazione()->text(), QStringLiteral("Forno Rossi"));

        // Escape has to ask the same question as the back arrow. This time the answer is to leave,
        // and the page must be gone.
        QTest::keyClick(s->cliente()->denominazione(), Qt::Key_Escape);
        rispondi(f.finestra(), QStringLiteral("Modifiche non salvate"), QStringLiteral("Esci senza salvare"));
        QTRY_VERIFY(!s);
        QVERIFY(BvNavigator::pages(f.finestra()).isEmpty());
        // An activity was chosen in the draft that was thrown away. It must not have been stored
        // as the default for later documents.
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()), std::nullopt);
    }

    void theRowSheet()
    {
        utente(TipoSoggetto::ordinario);
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        DialogoRiga* d = apriSheet(s);
        // An ordinary user's sheet starts at 22, and with a rate above zero there is no nature to
        // give, so the field is hidden.
        QCOMPARE(d->aliquota()->text(), QStringLiteral("22"));
        QVERIFY(!d->naturaVisibile());
        TestUi::scrivi(d->descrizione(), QStringLiteral("Cessione software a cliente tedesco"));
        TestUi::scrivi(d->quantita(), QStringLiteral("3"));
        TestUi::scrivi(d->prezzo(), QStringLiteral("99,90"));
        TestUi::scrivi(d->aliquota(), QStringLiteral("0"));
        // Rate 0: the nature is asked at once.
        QVERIFY(d->naturaVisibile());
        QComboBox* natura = d->natura()->combo();
        QCOMPARE(natura->count(), 21);
        natura->setFocus();
        // Five steps down from the starting entry reach N3.2, so the test depends on the order of
        // the list as well as on its 21 entries.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(natura, Qt::Key_Down);
        QCOMPARE(d->bozza().natura, std::optional<QString>(QStringLiteral("N3.2")));
        f.screenshot(QStringLiteral("editor_riga"));
        // A rate above zero hides the nature without forgetting it: back at 0, the row is added
        // with the N3.2 chosen before.
        TestUi::scrivi(d->aliquota(), QStringLiteral("4"));
        QVERIFY(!d->naturaVisibile());
        TestUi::scrivi(d->aliquota(), QStringLiteral("0"));
        TestUi::clic(d->aggiungi());
        QTRY_COMPARE(s->stato().righe.size(), 1);
        QCOMPARE(s->stato().righe.first().natura, std::optional<QString>(QStringLiteral("N3.2")));
        QCOMPARE(s->stato().righe.first().quantita, 3.0);
        rispondi(s, QStringLiteral("Salvare nel listino?"), QStringLiteral("No"));
        // The close icon removes it.
        TestUi::clic(s->righe()->chiudiRiga(0));
        QTRY_COMPARE(s->stato().righe.size(), 0);
        // With no rows left the total is an empty text and not an amount of zero.
        QCOMPARE(s->righe()->totale(), QString());
    }

    // The price is read as every amount field reads it; one that does not read
    // keeps the sheet open with the reason, and no row of 0 € comes of it.
    void theRowPriceAsTyped_data()
    {
        // A point can separate thousands or decimals, and the digits after it decide: "1.200" is
        // 1200, while "1200.50" is 1200.5. Where a comma is present too, as in "1.200,50", the
        // comma marks the decimals.
        QTest::addColumn<QString>("prezzo");
        QTest::addColumn<double>("letto"); // -1: refused
        QTest::newRow("italian thousands and decimals") << "1.200,50" << 1200.5;
        QTest::newRow("decimal comma") << "1200,50" << 1200.5;
        QTest::newRow("decimal point") << "1200.50" << 1200.5;
        QTest::newRow("thousands point") << "1.200" << 1200.0;
        QTest::newRow("letters") << "12a" << -1.0;
    }
    void theRowPriceAsTyped()
    {
        QFETCH(QString, prezzo);
        QFETCH(double, letto);
        utente(TipoSoggetto::ordinario);
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"));
        DialogoRiga* d = apriSheet(s);
        TestUi::scrivi(d->descrizione(), QStringLiteral("Consulenza"));
        TestUi::scrivi(d->prezzo(), prezzo);
        TestUi::clic(d->aggiungi());
        // For a refused price the typed text stays in the field and the same sheet stays open, so
        // the user can correct it. No number is guessed from the leading digits of "12a".
        if (letto < 0) {
            QCOMPARE(d->errore(), QStringLiteral("Importo non valido: scrivilo in cifre, per esempio 1.200,50."));
            QCOMPARE(d->prezzo()->text(), prezzo);
            QVERIFY(s->window()->findChild<DialogoRiga*>() == d);
            QVERIFY(s->stato().righe.isEmpty());
            return;
        }
        QTRY_COMPARE(s->stato().righe.size(), 1);
        QCOMPARE(s->stato().righe.first().prezzoUnitario, letto);
    }

    void theInstalmentsCard()
    {
        utente(TipoSoggetto::forfettario);
        PrefillFattura p = PrefillFattura::perCliente(clienteForno());
        p.righe << RigaFattura{
            QStringLiteral("Percorso di formazione"), 1, 100, 0, std::nullopt, QStringLiteral("N2.2")};
        // The last day of January is chosen to make the two ways of counting differ: thirty days
        // later is already 2 March, as February 2027 has 28 days.
        p.data = QDateTime(QDate(2027, 1, 31), QTime(10, 0));
        FatturaNuovaScreen* s = apri(QStringLiteral("fattura"), p);
        PagamentoCard* c = s->pagamento();
        QComboBox* termine = c->termine()->combo();
        termine->setFocus();
        // End goes to the last entry of the list, which is the one for instalments; the state
        // checked next confirms it.
        QTest::keyClick(termine, Qt::Key_End);
        QCOMPARE(s->stato().termine, QStringLiteral("rate"));
        QVERIFY(!c->boxRate()->isHidden());
        // 100 in three parts shows as 33.33 each. The first date is 2 March moved to the end of
        // its month, which gives 31 March.
        QCOMPARE(c->riepilogoRate(),
                 QStringLiteral("3 rate da ") + euro2(33.33) + QStringLiteral(" · prima il 31/03/2027"));
        // Zero instalments cannot be divided or dated, so the summary must be empty instead of
        // showing an amount.
        TestUi::scrivi(c->numeroRate(), QStringLiteral("0"));
        QCOMPARE(c->riepilogoRate(), QString());
        TestUi::scrivi(c->numeroRate(), QStringLiteral("4"));
        // The end-of-month option starts switched on, so this click turns it off.
        TestUi::clic(c->fineMese());
        QVERIFY(!s->stato().fineMeseRate);
        // Four parts of 100 are 25 each, and without the move to the end of the month the first
        // date stays at 2 March.
        QCOMPARE(c->riepilogoRate(),
                 QStringLiteral("4 rate da ") + euro2(25) + QStringLiteral(" · prima il 02/03/2027"));
        mostraSotto(s, c->boxRate());
        f.screenshot(QStringLiteral("editor_rate"));
    }
};

// Creates the QApplication and runs the slots of the class above; the moc output follows because
// the class is declared in this .cpp file.
QTEST_MAIN(TestFatturaNuovaScreen)
#include "test_fattura_nuova_screen.moc"
