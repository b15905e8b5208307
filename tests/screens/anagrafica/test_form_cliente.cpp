// The client form in its bottom sheet over the local backend: country and SdI
// code, the VIES block, filling from the register, saving and its refusals.
#include "registry_clienti.h"
#include "registry_support.h"

#include "support/backend_fixture.h"
#include "backend/rest_backend.h"
#include "screens/anagrafica/cerca_impresa_screen.h"
#include "screens/anagrafica/form_cliente.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "support/service_test.h"
#include "widgets/bv_scelta.h"
#include "widgets/bv_sheet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QPointer>

using namespace RegistroTest;

namespace {

// Reads the signed-in user's clients from the database instead of asking the form, so a test sees
// what was really written. It blocks until the query is answered.
QList<ValueMap> clientiSalvati()
{
    return TestWait::waitFor(
        fiscalDb().query(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/clienti_anagrafica")));
}

} // namespace

// The tests put the form in a sheet with apri(), fill it through its own widgets and then compare
// three things: what the form shows, which requests the proxy recorded, and what clientiSalvati()
// finds in the database. The form just emits salvato or annullato; the fixture stands in for the
// caller that closes the sheet, and notes which signal came.
class TestFormCliente : public QObject
{
    Q_OBJECT

    BackendFixture f;
    std::unique_ptr<QWidget> m_window;
    // QPointers, since closing may delete the sheet and the form while the test still runs. Tests
    // check m_sheet itself before using it, or to prove that the sheet is still there.
    QPointer<BvSheet> m_sheet;
    QPointer<FormCliente> m_form;
    // Which of the two signals ended the form. Both stay false while it is open, so a refused or
    // failed save shows as m_chiuso still false.
    bool m_chiuso = false;
    bool m_annullato = false;

    void apri(std::optional<ClienteAnagrafica> c = std::nullopt, QSize size = QSize(1000, 1000))
    {
        // A new window replaces the previous one, so a test can call this twice and start clean,
        // as leavingAsksOnlyWhenSomethingWasTyped does.
        m_window = finestra(nullptr, size);
        m_form = new FormCliente(std::move(c));
        m_sheet = new BvSheet(m_window.get(), m_form);
        m_sheet->setMaxHeightFraction(1.0);
        m_chiuso = false;
        m_annullato = false;
        // Connected before the sheet opens so that no signal is missed. The sheet is the context
        // object, so the connection ends with it. The flag is set before done(), which may start
        // tearing the sheet down.
        connect(m_form, &FormCliente::salvato, m_sheet, [this] {
            m_chiuso = true;
            m_sheet->done(1);
        });
        connect(m_form, &FormCliente::annullato, m_sheet, [this] {
            m_annullato = true;
            m_sheet->done(0);
        });
        m_sheet->open();
        settle();
    }

    // Picks an entry of the country list as a user does: open it, click the entry.
    void scegli(const QString& codice)
    {
        QComboBox* combo = m_form->selettorePaese()->combo();
        int indice = -1;
        // An entry matches by its stored code or by the code in brackets at the end of its text,
        // so "DE" finds "Germania (DE)". The bracket is part of the match, so letters inside a
        // country name do not count.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toString() == codice || combo->itemText(i).endsWith(u'(' + codice + u')'))
                indice = i;
        // The entry for countries outside the EU has no two-letter code to match; it is found by
        // position, as the last of the list.
        if (codice == FormCliente::kAltro)
            indice = combo->count() - 1;
        QVERIFY(indice >= 0);
        // The order matters: the list must be open and laid out before the entry has a position,
        // and an entry further down must be scrolled into view before it can be clicked.
        combo->showPopup();
        settle();
        QAbstractItemView* view = combo->view();
        const QModelIndex i = view->model()->index(indice, 0);
        view->scrollTo(i);
        settle();
        clic(view->viewport(), view->visualRect(i).center());
        settle();
    }

    // The text the user reads, "Germania (DE)", to set against sceltaPaese(), which gives the code
    // "DE".
    QString mostrato() const { return m_form->selettorePaese()->combo()->currentText(); }

private Q_SLOTS:
    void initTestCase()
    {
        TestUi::installTheme();
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        f.signUp();
    }
    // Destroying the window takes the sheet and the form with it; settle() then handles what is
    // still queued, before the next test starts.
    void cleanup()
    {
        m_window.reset();
        settle();
    }
    void cleanupTestCase() { f.stop(); }

    void aNewForm()
    {
        apri();
        QCOMPARE(m_form->titolo(), QStringLiteral("Nuovo cliente"));
        QCOMPARE(m_form->sceltaPaese(), QStringLiteral("IT"));
        QCOMPARE(mostrato(), QStringLiteral("Italia (IT)"));
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("0000000"));
        // On a new client the button does not exist at all, it is not merely hidden. Code that
        // uses bottoneEstratto() has to check for null first.
        QVERIFY(!m_form->bottoneEstratto());
        QVERIFY(!m_form->bloccoVies()->isVisible());
        QVERIFY(!m_form->campoSigla()->isVisible());
        QVERIFY(!m_form->notaEstero()->isVisible());
        QComboBox* combo = m_form->selettorePaese()->combo();
        // The 27 member states plus one entry for everything else. The states are ordered by
        // Italian name, not by code, and the last index, 27, belongs to "Altro (fuori UE)".
        QCOMPARE(combo->count(), 28);
        QCOMPARE(combo->itemText(0), QStringLiteral("Austria (AT)"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Belgio (BE)"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Bulgaria (BG)"));
        QCOMPARE(combo->itemText(3), QStringLiteral("Cechia (CZ)"));
        QCOMPARE(combo->itemText(27), QStringLiteral("Altro (fuori UE)"));
        QVERIFY(screenshot(m_form, QStringLiteral("form_cliente_nuovo")));
    }

    void aStoredClientOutsideTheEu()
    {
        ClienteAnagrafica c = cliente(QStringLiteral("Alpen Uhren AG"), QStringLiteral("CHE123456789"), {},
                                      QStringLiteral("Zürich"), {});
        // Stored in lower case on purpose: the form has to recognise the country as one outside
        // its list and show the code as "CH".
        c.nazione = QStringLiteral("ch");
        c.codiceDestinatario = QStringLiteral("XXXXXXX");
        // The id given by the save is what makes the form open on a stored client instead of a new
        // one.
        c.id = salva(c);
        apri(c);
        QCOMPARE(m_form->titolo(), QStringLiteral("Modifica cliente"));
        QCOMPARE(m_form->sceltaPaese(), FormCliente::kAltro);
        QCOMPARE(mostrato(), QStringLiteral("Altro (fuori UE)"));
        QVERIFY(m_form->campoSigla()->isVisible());
        QCOMPARE(m_form->sigla()->text(), QStringLiteral("CH"));
        QVERIFY(m_form->notaEstero()->isVisible());
        QVERIFY(!m_form->bloccoVies()->isVisible());
        QVERIFY(m_form->bottoneEstratto() && m_form->bottoneEstratto()->isVisible());
        clic(m_form->bottoneEstratto());
        // The statement opens as a page of the navigator the form belongs to. It is popped at the
        // end so that the test does not finish with a page still on top.
        QTRY_VERIFY(!BvNavigator::pages(m_form).isEmpty());
        QVERIFY(qobject_cast<EstrattoClienteScreen*>(BvNavigator::pages(m_form).last()));
        BvNavigator::pop(BvNavigator::pages(m_form).last());
    }

    void theCountryMovesTheRecipientCode()
    {
        apri();
        scegli(QStringLiteral("DE"));
        QCOMPARE(m_form->sceltaPaese(), QStringLiteral("DE"));
        QCOMPARE(mostrato(), QStringLiteral("Germania (DE)"));
        // In Italian electronic invoicing XXXXXXX is the recipient code for foreign clients and
        // 0000000 the one for Italian clients without a code. The form swaps one for the other as
        // the country changes, in both directions.
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("XXXXXXX"));
        QVERIFY(m_form->bloccoVies()->isVisible());
        QVERIFY(m_form->notaEstero()->isVisible());
        scegli(QStringLiteral("IT"));
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("0000000"));
        QVERIFY(!m_form->bloccoVies()->isVisible());
        QVERIFY(!m_form->notaEstero()->isVisible());
    }

    void aRealRecipientCodeStays()
    {
        apri();
        // A code that is neither of the two fillers belongs to the client. The country is changed
        // abroad and back, because either step could overwrite it.
        scrivi(m_form->codiceDestinatario(), QStringLiteral("M5UXCR1"));
        scegli(QStringLiteral("FR"));
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("M5UXCR1"));
        scegli(QStringLiteral("IT"));
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("M5UXCR1"));
    }

    void theFreeCountryCode()
    {
        apri();
        scegli(FormCliente::kAltro);
        QVERIFY(m_form->campoSigla()->isVisible());
        // Picking the entry is not enough to move the code: no country is known yet. It changes to
        // XXXXXXX once two letters have been typed.
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("0000000"));
        QTest::keyClicks(m_form->sigla(), QStringLiteral("ch"));
        // The effective country is in upper case although the field keeps the letters as typed,
        // "ch", as checked further down.
        QCOMPARE(m_form->paeseEffettivo(), QStringLiteral("CH"));
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("XXXXXXX"));
        QVERIFY(m_form->notaEstero()->isVisible());
        QVERIFY(!m_form->bloccoVies()->isVisible());
        // At most two characters.
        QTest::keyClicks(m_form->sigla(), QStringLiteral("x"));
        QCOMPARE(m_form->sigla()->text(), QStringLiteral("ch"));
        // A member state typed here is checked in VIES too.
        scrivi(m_form->sigla(), QStringLiteral("AT"));
        QVERIFY(m_form->bloccoVies()->isVisible());
    }

    // Without a code an invoice to a client outside the EU would go out as Italian.
    void outsideTheEuNeedsTwoLetters_data()
    {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("salvata"); // empty: refused
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("one letter") << "C"
                                    << "";
        QTest::newRow("digits") << "12"
                                << "";
        // Lower case is accepted and raised on saving: "ch" is typed, "CH" is stored. The digits
        // above have the right length but are refused, since both characters must be letters.
        QTest::newRow("lower case") << "ch"
                                    << "CH";
        QTest::newRow("upper case") << "US"
                                    << "US";
    }
    void outsideTheEuNeedsTwoLetters()
    {
        QFETCH(QString, sigla);
        QFETCH(QString, salvata);
        apri();
        scrivi(m_form->denominazione(), QStringLiteral("Maple Leaf Ltd"));
        scegli(FormCliente::kAltro);
        scrivi(m_form->sigla(), sigla);
        clic(m_form->bottoneSalva());
        // In a refused row the message must sit on the code's field and the focus must move there.
        // The proxy has to be idle before the database is read, or a write still under way would
        // go unnoticed.
        if (salvata.isEmpty()) {
            settle();
            QCOMPARE(TestUi::erroreCampo(m_form->sigla()),
                     QStringLiteral("Scrivi la sigla del paese: due lettere, per esempio CH."));
            QVERIFY(m_form->sigla()->hasFocus());
            QVERIFY(f.proxy->waitIdle());
            QVERIFY(!m_chiuso);
            QVERIFY(clientiSalvati().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_chiuso, 15000);
        const QList<ValueMap> salvati = clientiSalvati();
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"nazione").toString(), salvata);
        // The test never touches the recipient code: it has followed the country typed in the free
        // field.
        QCOMPARE(salvati.first().value(u"codiceDestinatario").toString(), QStringLiteral("XXXXXXX"));
    }

    void theNameIsRequired()
    {
        apri();
        // Three blanks count as no name. The VAT number is not acceptable either, since its first
        // ten digits give the sum 43 and call for a final 7, not 0; the name is still the field
        // that is refused and takes the focus.
        scrivi(m_form->denominazione(), QStringLiteral("   "));
        scrivi(m_form->piva(), QStringLiteral("01234567890"));
        clic(m_form->bottoneSalva());
        QCOMPARE(TestUi::erroreCampo(m_form->denominazione()), QStringLiteral("Inserisci la denominazione."));
        QVERIFY(m_form->denominazione()->hasFocus());
        QVERIFY(f.proxy->waitIdle());
        QVERIFY(clientiSalvati().isEmpty());
        QVERIFY(m_form->bottoneSalva()->isEnabled());
    }

    void savingKeepsTheSource_data()
    {
        QTest::addColumn<QString>("fonte");
        QTest::addColumn<bool>("salvato");
        // The first row opens a client with data but no id, as when it comes from the register;
        // the second opens one already in the database. Neither source may be replaced when the
        // user edits and saves.
        QTest::newRow("from the register, new") << "company" << false;
        QTest::newRow("imported, stored") << "fic" << true;
    }
    void savingKeepsTheSource()
    {
        QFETCH(QString, fonte);
        QFETCH(bool, salvato);
        ClienteAnagrafica c = cliente(QStringLiteral("Fonte Prova"), QStringLiteral("04567890126"), {},
                                      QStringLiteral("Bologna"), QStringLiteral("bo"), fonte);
        // The id alone separates the two cases, and with it the title: data without an id still
        // makes a "Nuovo cliente".
        if (salvato)
            c.id = salva(c);
        apri(c);
        QCOMPARE(m_form->titolo(), salvato ? QStringLiteral("Modifica cliente") : QStringLiteral("Nuovo cliente"));
        scrivi(m_form->email(), QStringLiteral("amministrazione@fonteprova.it"));
        clic(m_form->bottoneSalva());
        QTRY_VERIFY_WITH_TIMEOUT(m_chiuso, 15000);
        const QList<ValueMap> salvati = clientiSalvati();
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"fonte").toString(), fonte);
        // The province was given as "bo": it is stored in upper case.
        QCOMPARE(salvati.first().value(u"provincia").toString(), QStringLiteral("BO"));
        QCOMPARE(salvati.first().value(u"email").toString(), QStringLiteral("amministrazione@fonteprova.it"));
        // Together with the count of one above, the same id proves that the stored client was
        // rewritten and no second one added.
        if (salvato)
            QCOMPARE(salvati.first().value(u"id").toString(), c.id);
    }

    void aFailedSaveKeepsTheInput()
    {
        apri();
        scrivi(m_form->denominazione(), QStringLiteral("Resta Qui S.r.l."));
        f.proxy->script("PATCH", "clienti_anagrafica",
                        RecordingProxy::Reply{503, "{\"error\":{\"code\":503,\"status\":\"UNAVAILABLE\","
                                                   "\"message\":\"servizio giù\"}}"});
        clic(m_form->bottoneSalva());
        // An Italian sentence above the buttons; the server's own words go to the log.
        QTRY_COMPARE_WITH_TIMEOUT(m_form->erroreSalvataggio(),
                                  QStringLiteral(
                                      "Cliente non salvato: il server ha rifiutato l'operazione. Riprova tra poco."),
                                  15000);
        // After a refusal the sheet is still there, the name is still in its field and the button
        // works again, so the user can retry without typing anything twice.
        QVERIFY(!m_chiuso);
        QVERIFY(m_sheet);
        QCOMPARE(m_form->denominazione()->text(), QStringLiteral("Resta Qui S.r.l."));
        QVERIFY(m_form->bottoneSalva()->isEnabled());
    }

    // The write lands but its answer is lost: the form says it may be saved, and
    // saving again rewrites that client instead of adding a second one.
    void aSaveWithNoAnswerIsRetriedIntoTheSameClient()
    {
        apri();
        scrivi(m_form->denominazione(), QStringLiteral("Lenta Risposta S.r.l."));
        // The first write is passed on to the backend but its answer never reaches the form. The
        // script covers one request, so the second save gets a normal answer.
        f.proxy->script("PATCH", "clienti_anagrafica", RecordingProxy::Reply{.forwardSilently = true}, 1);
        clic(m_form->bottoneSalva());
        // Far longer than the other waits: the form has to give up on the missing answer before it
        // can say anything.
        QTRY_VERIFY_WITH_TIMEOUT(!m_form->erroreSalvataggio().isEmpty(), 40000);
        QVERIFY2(m_form->erroreSalvataggio().contains(
                     QStringLiteral("potrebbe essere stato salvato: controlla prima di riprovare")),
                 qPrintable(m_form->erroreSalvataggio()));
        // The client is already in the database although the form could not confirm it. That is
        // why the message asks the user to check, instead of saying that nothing was saved.
        QCOMPARE(clientiSalvati().size(), 1);
        QVERIFY(!m_chiuso);
        clic(m_form->bottoneSalva());
        QTRY_VERIFY_WITH_TIMEOUT(m_chiuso, 15000);
        const QList<ValueMap> salvati = clientiSalvati();
        // Still one client after the second save. If each press chose a new id, the retry would
        // leave two with the same name.
        QCOMPARE(salvati.size(), 1);
        QCOMPARE(salvati.first().value(u"denominazione").toString(), QStringLiteral("Lenta Risposta S.r.l."));
    }

    void italianIdentifiersAreCheckedWhereTyped_data()
    {
        QTest::addColumn<QString>("paese");
        QTest::addColumn<QString>("piva");
        QTest::addColumn<QString>("cf");
        QTest::addColumn<QString>("codice"); // the recipient code; empty: as the form starts
        QTest::addColumn<QString>("errore"); // empty: saved
        QTest::addColumn<QString>("campo");  // the refused field that takes the focus: piva, cf or codice
        // The message quotes the refused code in place of %1, so each row builds its expected text
        // from the value it types.
        const QString codiceErrato = QStringLiteral(
            "Il codice destinatario %1 non è valido: deve avere 7 lettere o cifre (6 per una pubblica "
            "amministrazione). Se il cliente non ne ha uno, scrivi 0000000.");
        QTest::newRow("short VAT number") << "IT"
                                          << "12345"
                                          << ""
                                          << ""
                                          << "La partita IVA italiana è fatta di 11 cifre."
                                          << "piva";
        // The last digit is computed from the first ten. Odd places add up as they are: 1+3+5+7+9
        // = 25. Even places are doubled, less 9 when above 9: 4+8+3+7+0 = 22. The sum is 47, and 3
        // is missing to reach 50, so 12345678903 is right and a final 1 is not.
        QTest::newRow("wrong check digit") << "IT"
                                           << "12345678901"
                                           << ""
                                           << ""
                                           << "Partita IVA non valida: l'ultima cifra non torna, controlla di averla "
                                              "scritta bene."
                                           << "piva";
        // Eleven characters long, like a company's tax code, but with letters in it: it fits
        // neither the sixteen-character shape nor the eleven digits.
        QTest::newRow("tax code of the wrong shape") << "IT"
                                                     << ""
                                                     << "RSSMRA80A01"
                                                     << ""
                                                     << "Codice fiscale non valido: sono 16 caratteri (come "
                                                        "RSSMRA80A01H501U) o, per una società, 11 cifre."
                                                     << "cf";
        // The personal tax code is typed in lower case and must pass all the same.
        QTest::newRow("valid pair") << "IT"
                                    << "12345678903"
                                    << "rssmra80a01h501u"
                                    << ""
                                    << ""
                                    << "";
        // The same "12345" that is refused for Italy in the first row: the eleven digits and the
        // check digit are not asked of a foreign number.
        QTest::newRow("a German number follows German rules") << "DE"
                                                              << "12345"
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "";
        QTest::newRow("recipient code of three") << "IT"
                                                 << "12345678903"
                                                 << ""
                                                 << "AB1" << codiceErrato.arg("AB1") << "codice";
        QTest::newRow("recipient code of eight") << "IT"
                                                 << "12345678903"
                                                 << ""
                                                 << "ABC12345" << codiceErrato.arg("ABC12345") << "codice";
        // Seven characters, so the length is right: the hyphen alone makes the code wrong.
        QTest::newRow("recipient code with a sign") << "IT"
                                                    << "12345678903"
                                                    << ""
                                                    << "ABC-123" << codiceErrato.arg("ABC-123") << "codice";
        QTest::newRow("recipient code of seven") << "IT"
                                                 << "12345678903"
                                                 << ""
                                                 << "M5UXCR1"
                                                 << ""
                                                 << "";
        // Six characters are right for a public office. The form does not ask for seven here, and
        // the code is stored as typed, not padded.
        QTest::newRow("public administration office") << "IT"
                                                      << "12345678903"
                                                      << ""
                                                      << "UFY9MH"
                                                      << ""
                                                      << "";
    }

    void italianIdentifiersAreCheckedWhereTyped()
    {
        QFETCH(QString, paese);
        QFETCH(QString, piva);
        QFETCH(QString, cf);
        QFETCH(QString, codice);
        QFETCH(QString, errore);
        QFETCH(QString, campo);
        apri();
        if (paese != QLatin1String("IT"))
            scegli(paese);
        scrivi(m_form->denominazione(), QStringLiteral("Identificativi Prova"));
        scrivi(m_form->piva(), piva);
        scrivi(m_form->codiceFiscale(), cf);
        // An empty column leaves the code the form chose by itself, so that these rows test the
        // other two fields without disturbing it.
        if (!codice.isEmpty())
            scrivi(m_form->codiceDestinatario(), codice);
        // Leaving the field shows the refusal at once: under the two fields, or under the code's own.
        m_form->indirizzo()->setFocus();
        settle();
        const bool suCodice = campo == u"codice";
        // The form has two places for a refusal: one for the recipient code, one shared by VAT
        // number and tax code. This reads the one the row is about; the other must stay empty,
        // which the second comparison checks.
        auto rifiuto = [&] { return suCodice ? m_form->erroreCodiceDestinatario() : m_form->erroreIdentificativi(); };
        QCOMPARE(rifiuto(), errore);
        QCOMPARE(suCodice ? m_form->erroreIdentificativi() : m_form->erroreCodiceDestinatario(), QString());
        clic(m_form->bottoneSalva());
        if (!errore.isEmpty()) {
            // The press on save must leave the same message in place that leaving the field had
            // already shown.
            QCOMPARE(rifiuto(), errore);
            QLineEdit* errato = campo == u"piva" ? m_form->piva()
                                : campo == u"cf" ? m_form->codiceFiscale()
                                                 : m_form->codiceDestinatario();
            QVERIFY(errato->hasFocus());
            // The code's message lives beside its field, inside the same parent; the shared one is
            // looked up by name in the whole form.
            const QWidget* sotto = suCodice ? errato->parentWidget()->findChild<QWidget*>(QStringLiteral("erroreCampo"))
                                            : m_form->findChild<QWidget*>(QStringLiteral("erroreIdentificativi"));
            // A widget can count as visible while it is scrolled out of sight. Its visible region
            // is empty then, so this check asks for a message the user can actually see.
            QVERIFY(sotto && !sotto->visibleRegion().isEmpty());
            if (suCodice)
                QVERIFY(sotto->geometry().top() > errato->geometry().bottom());
            QVERIFY(!m_chiuso);
            // A refusal stops the save before anything is sent: the proxy saw no request for a
            // client.
            QCOMPARE(f.proxy->count("clienti_anagrafica/"), 0);
            // Typing again clears the refusal.
            QTest::keyClick(errato ? errato : m_form->piva(), Qt::Key_0);
            // The key has cleared the message without a new check of the field: one added 0 does
            // not make the value right, yet the refusal is gone.
            QVERIFY(rifiuto().isEmpty());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_chiuso, 15000);
            QCOMPARE(clientiSalvati().size(), 1);
            if (!codice.isEmpty())
                QCOMPARE(clientiSalvati().first().value(u"codiceDestinatario").toString(), codice);
        }
    }

    // At the default window the refused code's message is read whole, between its field and the next row.
    void theRecipientCodeMessageHasItsRoom()
    {
        // A lower window than the one the other tests use, so that the rows compete for the
        // height.
        apri(std::nullopt, QSize(1280, 720));
        scrivi(m_form->denominazione(), QStringLiteral("Luca Conti"));
        scrivi(m_form->codiceDestinatario(), QStringLiteral("ABC"));
        clic(m_form->bottoneSalva());
        settle();
        QVERIFY(!m_form->erroreCodiceDestinatario().isEmpty());
        QLineEdit* codice = m_form->codiceDestinatario();
        auto* messaggio = codice->parentWidget()->findChild<BvLabel*>(QStringLiteral("erroreCampo"));
        QVERIFY(messaggio && messaggio->isVisible());
        // First make sure that the message really wraps to more than two lines at this width. A
        // short one would fit anywhere and the checks below would prove nothing.
        QVERIFY(messaggio->heightForWidth(messaggio->width()) > messaggio->fontMetrics().height() * 2);
        const int serve = messaggio->heightForWidth(messaggio->width());
        // heightForWidth() is the height the whole text needs at the width the label has got. A
        // label any lower would cut off its last lines.
        QVERIFY2(messaggio->height() >= serve,
                 qPrintable(QStringLiteral("%1 < %2").arg(messaggio->height()).arg(serve)));
        // The widgets have different parents, so their own positions cannot be compared. This
        // brings them all into the form's coordinates.
        auto dove = [&](const QWidget* w) { return QRect(w->mapTo(m_form, QPoint(0, 0)), w->size()); };
        QVERIFY(dove(messaggio).top() > dove(codice).bottom());
        // The next row starts with its title, below the whole message.
        const QWidget* email = m_form->email()->parentWidget();
        QVERIFY2(dove(email).top() > dove(messaggio).bottom(),
                 qPrintable(QStringLiteral("email at %1, message ends at %2")
                                .arg(dove(email).top())
                                .arg(dove(messaggio).bottom())));
        // The PEC stays level with the code, not pushed down beside the message.
        QCOMPARE(dove(m_form->pec()).top(), dove(codice).top());
    }

    void leavingAsksOnlyWhenSomethingWasTyped_data()
    {
        QTest::addColumn<int>("via"); // 0: Escape, 1: "Annulla", 2: the close button
        QTest::newRow("escape") << 0;
        QTest::newRow("cancel") << 1;
        QTest::newRow("close") << 2;
    }

    void leavingAsksOnlyWhenSomethingWasTyped()
    {
        QFETCH(int, via);
        // The three ways out share one path through the test, since all must ask the same question
        // under the same conditions. Escape is sent to the name field, which has the focus.
        auto esci = [&] {
            if (via == 0)
                QTest::keyClick(m_form->denominazione(), Qt::Key_Escape);
            else if (via == 1)
                clic(m_form->bottoneAnnulla());
            else
                clic(m_form->bottoneChiudi());
            settle();
        };
        apri();
        m_form->denominazione()->setFocus();
        esci();
        QTRY_VERIFY(m_annullato); // nothing typed: no question

        // The form has been left, so a new one is opened; apri() also puts m_annullato back to
        // false, which the check after the first answer depends on.
        apri();
        m_form->denominazione()->setFocus();
        QTest::keyClicks(m_form->denominazione(), QStringLiteral("Da non perdere"));
        esci();
        auto* domanda = overlay<BvDialog>(m_window.get());
        QVERIFY(domanda);
        QCOMPARE(domanda->title(), QStringLiteral("Modifiche non salvate"));
        // This "Annulla" belongs to the question, not to the form: it means staying. The sheet,
        // the flag and the typed name must all be as before.
        clic(bottone(domanda, QStringLiteral("Annulla")));
        QTRY_VERIFY(!overlay<BvDialog>(m_window.get()));
        QVERIFY(!m_annullato && m_sheet);
        QCOMPARE(m_form->denominazione()->text(), QStringLiteral("Da non perdere"));
        settle(); // the form hears the answer once the dialog's queued resume has run

        // Staying once is not remembered as an answer: the second attempt has to ask again, with a
        // new dialog that must be looked up afresh.
        esci();
        domanda = overlay<BvDialog>(m_window.get());
        QVERIFY(domanda);
        clic(bottone(domanda, QStringLiteral("Esci senza salvare")));
        QTRY_VERIFY(m_annullato);
        QVERIFY(clientiSalvati().isEmpty());
    }

    void viesNeedsTheVatNumber()
    {
        apri();
        scegli(QStringLiteral("DE"));
        // Dropping the earlier requests leaves just what the press itself causes, which here must
        // be nothing.
        f.proxy->requests.clear();
        clic(m_form->bottoneVies());
        QCOMPARE(snack(m_form), QStringLiteral("Scrivi prima la P.IVA del cliente."));
        QCOMPARE(f.proxy->count("verificaVies"), 0);
    }

    void viesOutcomes_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<bool>("valido");
        QTest::newRow("registered") << "123456789" << true;
        QTest::newRow("not registered") << "000000000" << false;
    }
    void viesOutcomes()
    {
        QFETCH(QString, piva);
        QFETCH(bool, valido);
        apri();
        scrivi(m_form->denominazione(), QStringLiteral("Gamma Software GmbH"));
        scegli(QStringLiteral("DE"));
        scrivi(m_form->piva(), piva);
        clic(m_form->bottoneVies());
        // The outcome block appears when the answer has come, so its visibility is what the test
        // waits for.
        QTRY_VERIFY_WITH_TIMEOUT(m_form->esitoVies()->isVisible(), 15000);
        const QString testo = m_form->testoEsitoVies();
        // The sentence starts with country and number joined, for example "DE123456789 è iscritta
        // al VIES". A number that is not registered is an outcome as well, not an error: it fills
        // the same block with the opposite tax advice.
        QVERIFY2(testo.startsWith(valido
                                      ? QStringLiteral("DE") + piva +
                                            QStringLiteral(" è iscritta al VIES: puoi fatturare non imponibile (N3.2).")
                                      : QStringLiteral("DE") + piva +
                                            QStringLiteral(" NON risulta iscritta al VIES. L'operazione è "
                                                           "imponibile: l'IVA la devi addebitare tu.")),
                 qPrintable(testo));
        QVERIFY(testo.contains(QStringLiteral("\nVerificata il ")));
        // The note on a saved check belongs to answers the service took from its cache. These are
        // first checks, so it must be missing.
        QVERIFY(!testo.contains(QStringLiteral("(verifica salvata)")));
        QCOMPARE(m_form->denominazione()->text(), QStringLiteral("Gamma Software GmbH"));
        QVERIFY(m_form->bottoneVies()->isEnabled());
        if (valido)
            QVERIFY(screenshot(m_form, QStringLiteral("form_cliente_vies")));
        // Another country clears the outcome.
        scegli(QStringLiteral("AT"));
        // The outcome was about a German number. Left on screen under Austria it would vouch for a
        // check nobody made.
        QVERIFY(!m_form->esitoVies()->isVisible());
    }

    void aRegisteredNameFillsOnlyABlankName_data()
    {
        QTest::addColumn<QString>("digitato");
        QTest::addColumn<QString>("atteso");
        // Two blanks count as an empty name and are replaced; anything the user really typed wins
        // over the registered name, as the second row shows.
        QTest::newRow("blank") << "  "
                               << "Gamma Software GmbH";
        QTest::newRow("typed") << "Gamma (nostro nome)"
                               << "Gamma (nostro nome)";
    }
    void aRegisteredNameFillsOnlyABlankName()
    {
        QFETCH(QString, digitato);
        QFETCH(QString, atteso);
        apri();
        scrivi(m_form->denominazione(), digitato);
        scegli(QStringLiteral("DE"));
        scrivi(m_form->piva(), QStringLiteral("123456789"));
        // Scripted so that the time of the check and the cache flag are known in advance and can
        // be compared to the letter.
        f.proxy->script("POST", "verificaVies",
                        risultato(ValueMap{{"valido", true},
                                           {"denominazione", "Gamma Software GmbH"},
                                           {"paese", "DE"},
                                           {"partitaIva", "123456789"},
                                           {"verificatoIl", "2026-03-05T09:07:00Z"},
                                           {"daCache", true}}));
        clic(m_form->bottoneVies());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->esitoVies()->isVisible(), 15000);
        QCOMPARE(m_form->denominazione()->text(), atteso);
        // The service gives the time in UTC and the form shows local time. The expected text is
        // converted the same way, so the test holds in any zone: 09:07 UTC on that day reads 10:07
        // in Italy.
        const QDateTime quando = QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::UTC).toLocalTime();
        QVERIFY(m_form->testoEsitoVies().endsWith(QStringLiteral("Verificata il ") + FormCliente::dataOra(quando) +
                                                  QStringLiteral(" (verifica salvata)")));
        // The registered name has a line of its own between the verdict and the date, even when
        // the form keeps the name the user typed.
        QVERIFY(m_form->testoEsitoVies().contains(QStringLiteral("\nGamma Software GmbH\n")));
    }

    void aViesRefusalShowsItsMessage()
    {
        apri();
        scegli(QStringLiteral("DE"));
        // Two digits cannot be a German VAT number. The refusal is shown as a passing message and
        // the outcome block stays hidden, because nothing has been learned about the registration.
        scrivi(m_form->piva(), QStringLiteral("12"));
        clic(m_form->bottoneVies());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_form), QStringLiteral("La partita IVA 12 non ha il formato di DE."), 15000);
        QVERIFY(!m_form->esitoVies()->isVisible());
        QVERIFY(m_form->bottoneVies()->isEnabled());
    }

    void dateAndTimeOfTheCheck()
    {
        // Day, month and hour are padded to two digits: 5 March at 9:07 becomes "05/03/2026
        // 09:07". The second date, with 31 in front, settles that the day comes before the month.
        QCOMPARE(FormCliente::dataOra(QDateTime(QDate(2026, 3, 5), QTime(9, 7))), QStringLiteral("05/03/2026 09:07"));
        QCOMPARE(FormCliente::dataOra(QDateTime(QDate(2026, 12, 31), QTime(23, 59))),
                 QStringLiteral("31/12/2026 23:59"));
    }

    void theRegisterFillForAForeignClientOnlyExplains_data()
    {
        QTest::addColumn<QString>("paese");
        QTest::addColumn<QString>("nome");
        QTest::newRow("member state") << "DE"
                                      << "Germania";
        // With a free code there is no Italian country name to show, so the sentence says "estero"
        // where a member state would be named.
        QTest::newRow("outside the EU") << "CH"
                                        << "estero";
    }
    void theRegisterFillForAForeignClientOnlyExplains()
    {
        QFETCH(QString, paese);
        QFETCH(QString, nome);
        apri();
        // Each kind of country is entered the way the form offers it: a member state from the
        // list, any other through the free code.
        if (paese == QLatin1String("DE")) {
            scegli(paese);
        } else {
            scegli(FormCliente::kAltro);
            scrivi(m_form->sigla(), paese);
        }
        scrivi(m_form->piva(), QStringLiteral("123456789"));
        f.proxy->requests.clear();
        clic(m_form->bottoneCompleta());
        QCOMPARE(snack(m_form), QStringLiteral("Questo cerca nel registro imprese italiano. Per un cliente ") + nome +
                                    QStringLiteral(" usa la verifica VIES qui sotto."));
        // The explanation appears at once, so the test still waits for the proxy to be idle before
        // it trusts that no lookup was sent.
        QVERIFY(f.proxy->waitIdle());
        QCOMPARE(f.proxy->count("companyLookup"), 0);
    }

    void theRegisterFillCompletesOnlyBlankFields()
    {
        apri();
        scrivi(m_form->piva(), QStringLiteral("09876543217"));
        // This field is filled beforehand with an address other than the register's, so the test
        // can tell whether the fill leaves it alone.
        scrivi(m_form->indirizzo(), QStringLiteral("Via Nostra 5"));
        clic(m_form->bottoneCompleta());
        // The button is off from the press until the answer is in, which keeps a second lookup
        // from starting; its return is what the next line waits for.
        QVERIFY(!m_form->bottoneCompleta()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(m_form->bottoneCompleta()->isEnabled(), 20000);
        // The message lists the fields that were really filled. The address is missing from it
        // because the user had already typed one.
        QCOMPARE(snack(m_form),
                 QStringLiteral("Recuperati: denominazione, codice fiscale, CAP, comune, provincia, codice "
                                "SDI, PEC. Controlla e salva."));
        QCOMPARE(m_form->denominazione()->text(), QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(m_form->indirizzo()->text(), QStringLiteral("Via Nostra 5"));
        // The form starts with 0000000 here, which stands for having no code, so the fill treats
        // it as blank and puts in the register's code.
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("SANDBX1"));
        QCOMPARE(m_form->comune()->text(), QStringLiteral("Milano"));
        QCOMPARE(m_form->pec()->text(), QStringLiteral("lumenprova@pec-esempio.it"));
        QVERIFY(m_form->email()->text().isEmpty());
        // A second press finds every field it could fill already taken. It says so in words of its
        // own instead of showing an empty list of fields.
        clic(m_form->bottoneCompleta());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_form), QStringLiteral("Era già tutto compilato: niente da aggiungere."),
                                  20000);
        QVERIFY(screenshot(m_form, QStringLiteral("form_cliente_compilato")));
    }

    void theRegisterFillMessages_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<QByteArray>("risposta"); // empty: the backend answers
        QTest::addColumn<QString>("messaggio");
        // Three ways to get no data: nothing to look up, a number the register refuses, and a
        // successful answer with an empty object. Each has its own message, so the user knows
        // whether to correct the number or fill the form by hand.
        QTest::newRow("no VAT number") << "" << QByteArray() << "Scrivi prima la P.IVA del cliente.";
        QTest::newRow("unknown")
            << "99999999999" << QByteArray()
            << "Nessuna impresa trovata con questi dati. Controlla la P.IVA, o compila i campi a mano.";
        QTest::newRow("no data") << "11111111111" << QByteArray("{\"result\":{\"data\":{}}}")
                                 << "Nessun dato pubblico trovato per questa P.IVA.";
    }
    void theRegisterFillMessages()
    {
        QFETCH(QString, piva);
        QFETCH(QByteArray, risposta);
        QFETCH(QString, messaggio);
        apri();
        scrivi(m_form->piva(), piva);
        // Just the last row needs a scripted answer; for the others the local backend, or the form
        // itself, gives the expected one.
        if (!risposta.isEmpty())
            f.proxy->script("POST", "companyLookup", RecordingProxy::Reply{200, risposta});
        clic(m_form->bottoneCompleta());
        QTRY_COMPARE_WITH_TIMEOUT(snack(m_form), messaggio, 20000);
        QTRY_VERIFY(m_form->bottoneCompleta()->isEnabled());
    }

    void theCompanySearchOverwritesTypedValues()
    {
        apri();
        // An address and an email are typed first, to see which survives. Picking a company by
        // hand replaces what was typed, unlike the fill by VAT number, which touches blank fields
        // alone.
        scrivi(m_form->indirizzo(), QStringLiteral("Via Vecchia 1"));
        scrivi(m_form->email(), QStringLiteral("resta@esempio.it"));
        // A country other than the initial one, so that the check at the end can tell "left as it
        // was" from "put back to Italy".
        scegli(QStringLiteral("FR"));
        clic(m_form->bottoneCercaImpresa());
        settle();
        auto* cerca = m_window->findChild<CercaImpresaScreen*>();
        QVERIFY(cerca && cerca->isVisible());
        // The sheet steps aside while the search page is open and comes back, with the same form
        // in it, once a company is picked.
        QVERIFY(!m_sheet->isVisible());
        scrivi(cerca->campo(), QStringLiteral("Forno"));
        // Return in the field starts the search as the button does.
        QTest::keyClick(cerca->campo(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(cerca->risultati().size(), 1, 15000);
        QListView* lista = cerca->lista();
        clic(lista->viewport(), lista->visualRect(lista->model()->index(0, 0)).center());
        // The pointer is tested before the visibility, because it would be null if the sheet had
        // been closed instead of hidden.
        QTRY_VERIFY_WITH_TIMEOUT(m_sheet && m_sheet->isVisible(), 5000);
        QCOMPARE(m_form->denominazione()->text(), QStringLiteral("Forno Finto di Esempio S.n.c."));
        QCOMPARE(m_form->indirizzo()->text(), QStringLiteral("Corso Immaginario 3"));
        QCOMPARE(m_form->piva()->text(), QStringLiteral("01231231232"));
        // The search brings no email for this company, so the typed one stays: fields without a
        // new value are not emptied.
        QCOMPARE(m_form->email()->text(), QStringLiteral("resta@esempio.it"));
        // The country and the recipient code stay as they were.
        QCOMPARE(m_form->sceltaPaese(), QStringLiteral("FR"));
        // The code still is the one that came with France: picking an Italian company changes
        // neither of the two.
        QCOMPARE(m_form->codiceDestinatario()->text(), QStringLiteral("XXXXXXX"));
        // Typing works again in the sheet.
        scrivi(m_form->telefono(), QStringLiteral("011 555 0101"));
        QCOMPARE(m_form->telefono()->text(), QStringLiteral("011 555 0101"));
    }
};

QTEST_MAIN(TestFormCliente)
#include "test_form_cliente.moc"
