// "Invia al cliente" with real typing and clicks, and the courtesy copy's two
// roads against the local backend: the e-mail lands in the outbox, a refused
// address sends nothing, an account off the allow-list gets the save dialog.
#include "support/screens_fixture.h"
#include "support/wait_for.h"

#include "config/impostazioni_documenti.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "screens/fatture/dialogo_invia_cliente.h"
#include "services/fatture/fattura_pdf_service.h"
#include "services/fatture/email_cortesia_service.h"
#include "widgets/bv_label.h"
#include "widgets/bv_riquadro.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the smallest invoice the tests need: one customer and one line of 500.0 with a zero rate.
// An empty pec leaves the key out altogether, so the dialog has no address to propose. The number
// "12/A" holds a slash on purpose for the tests: stradaSalvataggio() expects it back as "12_A" in
// the file name.
PayloadFattura payloadCliente(const QString& pec = QStringLiteral("gallo@pec.officinegallo.it"))
{
    ValueMap cliente{{"denominazione", "Officine Gallo Srl"}, {"piva", "09876543210"}};
    if (!pec.isEmpty())
        cliente.insert(QStringLiteral("pec"), pec);
    return {{"numero", "12/A"},
            {"data", "2026-01-15"},
            {"cedente",
             ValueMap{{"denominazione", "Studio Lunari"}, {"piva", "01234567890"}, {"regimeFiscale", "RF19"}}},
            {"cessionario", cliente},
            {"righe",
             ValueList{ValueMap{{"descrizione", "Consulenza"}, {"prezzoUnitario", 500.0}, {"aliquota", 0.0}}}}};
}

// Written out in full instead of being read from testoAvvisoPec(true), so a changed wording makes
// the fiscal row of pecPropostaApreConLAvviso() fail.
const QString kAvvisoFiscale = QStringLiteral(
    "Questo è un indirizzo PEC. Il messaggio parte come posta ordinaria, quindi non riceverai nessuna ricevuta di "
    "consegna, e le PEC impostate per rifiutare la posta ordinaria lo scartano senza avvisare.\n\n"
    "Meglio usare l'email normale del cliente: la fattura vera gli arriva comunque dallo SdI.");

} // namespace

// Tests the address dialog at two levels. Some cases open it directly with chiedi(), whose result
// is the address or an empty optional; others run the whole inviaEmailCortesia() action against
// the local backend and look at the outbox, the snack and the scripted save dialog. Both kinds
// start the asynchronous call first, act on the dialog while it is pending, and wait for the
// result last. The backend starts once for the class, and init() clears what a case may have left:
// settings, outbox, file dialogs and screen.
class TestDialogoInviaCliente : public QObject
{
    Q_OBJECT

    ScreensFixture f;
    // Observes the double handed to Platform in init(), which replaces it before each case.
    ScriptedFileDialogs* m_dialoghi = nullptr;

    // Names, without the folder, of the messages in the outbox; callers join them with outboxDir()
    // again to open or remove them.
    QStringList eml() const
    {
        return QDir(f.backend.backend.outboxDir()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    }

    // Signs up an account and puts it on the e-mail allow-list.
    void abilitato()
    {
        // The account has to exist first, because the allow-list holds user ids and the id comes
        // from the sign-up.
        const QString uid = f.registra(false);
        ImpostazioniDocumenti i = ImpostazioniDocumenti::defaults();
        i.emailAbilitati = {uid};
        // The settings are global, so this stays in force until init() puts the defaults back.
        ImpostazioniDocumenti::setCurrent(i);
    }

    // Null when no dialog is open. The tests use that both to poll for the dialog and to prove
    // that none appeared.
    DialogoInviaCliente* dialogo() const { return TestUi::overlay<DialogoInviaCliente>(f.finestra()); }

private Q_SLOTS:
    void initTestCase()
    {
        // A failure here makes QtTest skip all the test functions, so none of them runs without a
        // backend.
        if (!f.start())
            QFAIL(qPrintable(f.error));
        // BRIVANA_BIN_DIR is a string literal that the compiler joins with "/data".
        FatturaPdfService::setCartellaDati(QStringLiteral(BRIVANA_BIN_DIR "/data"));
    }
    void init()
    {
        f.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        m_dialoghi = d.get();
        Platform::install(std::move(d));
        // Takes back the allow-list entry that abilitato() may have made in the previous case.
        ImpostazioniDocumenti::setCurrent(ImpostazioniDocumenti::defaults());
        // The backend keeps running between cases, so its outbox keeps old messages too; one left
        // over would break the checks for exactly one message or none.
        for (const QString& e : eml())
            QFile::remove(QDir(f.backend.backend.outboxDir()).filePath(e));
        // A blank screen is enough, since dialogs and snacks are looked up from f.finestra().
        f.mostra(new QWidget);
    }

    void avvisoPecSegueLaDigitazione_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::addColumn<bool>("pec");
        QTest::newRow("ordinary") << "amministrazione@officinegallo.it" << false;
        QTest::newRow("pec label") << "gallo@pec.officinegallo.it" << true;
        // Capitals and surrounding blanks must not hide a PEC address.
        QTest::newRow("pec label in capitals") << "  Gallo@PEC.officinegallo.it " << true;
        QTest::newRow("provider domain") << "officinegallo@legalmail.it" << true;
        QTest::newRow("provider subdomain") << "officinegallo@cert.legalmail.it" << true;
        // The domain ends with the same letters as legalmail.it but has no dot before them, so a
        // plain suffix comparison would warn wrongly here.
        QTest::newRow("provider name without the dot") << "officinegallo@notlegalmail.it" << false;
        // Not a valid address, so there is no warning although the text ends in pec.it.
        QTest::newRow("two at signs") << "a@b@pec.it" << false;
    }
    // Opens the dialog with no proposed address, checks the neutral state, then types and expects
    // the warning and the button text to change together. Cancelling at the end also shows that
    // typed text is not returned.
    void avvisoPecSegueLaDigitazione()
    {
        QFETCH(QString, indirizzo);
        QFETCH(bool, pec);
        auto risposta = DialogoInviaCliente::chiedi(f.finestra(), QString(), true);
        DialogoInviaCliente* d = dialogo();
        QVERIFY(d);
        // Asks the window for its focus widget instead of the application, so the check does not
        // need the window to be active on the desktop.
        QCOMPARE(d->window()->focusWidget(), d->campo());
        QVERIFY(!d->avvisoPec()->isVisible());
        QCOMPARE(d->pulsanteInvia()->text(), QStringLiteral("Invia"));
        TestUi::scrivi(d->campo(), indirizzo);
        QCOMPARE(d->avvisoPec()->isVisible(), pec);
        QCOMPARE(d->pulsanteInvia()->text(), pec ? QStringLiteral("Invia comunque") : QStringLiteral("Invia"));
        TestUi::clic(d->pulsanteAnnulla());
        // An empty optional means that the user gave no answer, which is different from an empty
        // address.
        QCOMPARE(TestWait::waitFor(std::move(risposta)), std::optional<QString>());
    }

    // An accented local part is refused where it is typed, and the refusal goes once it is corrected.
    void parteLocaleAccentataAlCampo()
    {
        auto risposta = DialogoInviaCliente::chiedi(f.finestra(), QString(), true);
        DialogoInviaCliente* d = dialogo();
        QVERIFY(d);
        QVERIFY(!d->errore()->isVisible());
        TestUi::scrivi(d->campo(), QStringLiteral("mariò@example.it"));
        QVERIFY(d->errore()->isVisible());
        QCOMPARE(d->errore()->text(), *EmailCortesiaService::erroreAlCampo(QStringLiteral("mariò@example.it")));
        // The comparison above takes its text from the service and would accept any wording, so
        // this pins the part that names the cause.
        QVERIFY(d->errore()->text().contains(QStringLiteral("lettere accentate")));
        // Unlike the PEC warning, which leaves sending possible, this error blocks the button.
        QVERIFY(!d->pulsanteInvia()->isEnabled());
        // The label stands right under the field, not elsewhere in the dialog.
        const QPoint campo = d->campo()->mapTo(d, QPoint(0, d->campo()->height()));
        const QPoint errore = d->errore()->mapTo(d, QPoint(0, 0));
        // Both points are in dialog coordinates: the bottom edge of the field and the top of the
        // label. With the field ending at 120, a label starting from 120 to 143 passes, while 119
        // or 144 fails.
        QVERIFY2(errore.y() >= campo.y() && errore.y() - campo.y() < 24,
                 qPrintable(QString::number(errore.y() - campo.y())));
        TestUi::scrivi(d->campo(), QStringLiteral("mario@example.it"));
        QVERIFY(!d->errore()->isVisible());
        QVERIFY(d->pulsanteInvia()->isEnabled());
        TestUi::clic(d->pulsanteInvia());
        QCOMPARE(TestWait::waitFor(std::move(risposta)), std::optional<QString>(QStringLiteral("mario@example.it")));
    }

    void pecPropostaApreConLAvviso_data()
    {
        QTest::addColumn<bool>("fiscale");
        QTest::addColumn<QString>("avviso");
        QTest::newRow("fiscal document") << true << kAvvisoFiscale;
        // Here the expected text comes from the dialog's own function, so this row proves which
        // variant is shown; the closing check of the test pins its last sentence.
        QTest::newRow("quote") << false << DialogoInviaCliente::testoAvvisoPec(false);
    }
    void pecPropostaApreConLAvviso()
    {
        QFETCH(bool, fiscale);
        QFETCH(QString, avviso);
        // The address is there from the start, so the warning has to be worked out on opening and
        // not only on typing.
        auto risposta = DialogoInviaCliente::chiedi(f.finestra(), QStringLiteral("gallo@pec.officinegallo.it"),
                                                    fiscale);
        DialogoInviaCliente* d = dialogo();
        QVERIFY(d->avvisoPec()->isVisible());
        QCOMPARE(d->avvisoPec()->testo(), avviso);
        QCOMPARE(d->pulsanteInvia()->text(), QStringLiteral("Invia comunque"));
        if (fiscale)
            f.screenshot(QStringLiteral("dialogo_invia_cliente_pec"));
        // The warning advises but does not stop: the PEC address comes back as the answer.
        TestUi::clic(d->pulsanteInvia());
        QCOMPARE(TestWait::waitFor(std::move(risposta)),
                 std::optional<QString>(QStringLiteral("gallo@pec.officinegallo.it")));
        QCOMPARE(DialogoInviaCliente::testoAvvisoPec(false).endsWith(
                     QStringLiteral("\n\nMeglio usare l'email normale del cliente.")),
                 true);
    }

    void escapeNonRisponde()
    {
        auto risposta = DialogoInviaCliente::chiedi(f.finestra(), QStringLiteral("a@b.it"), true);
        // The key goes to the field, because Escape has to close the dialog while the user is
        // typing.
        QTest::keyClick(dialogo()->campo(), Qt::Key_Escape);
        QCOMPARE(TestWait::waitFor(std::move(risposta)), std::optional<QString>());
    }

    void stradaEmailFinisceNellOutbox()
    {
        abilitato();
        auto azione = inviaEmailCortesia(f.finestra(), payloadCliente(), QStringLiteral("FATTURA"));
        // The dialog opens only after the asynchronous customer lookup, so it is polled for up to
        // 15 seconds instead of being read at once.
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), 15000);
        // No registry entry: the customer's PEC is proposed.
        QCOMPARE(dialogo()->campo()->text(), QStringLiteral("gallo@pec.officinegallo.it"));
        TestUi::scrivi(dialogo()->campo(), QStringLiteral("amministrazione@officinegallo.it"));
        TestUi::clic(dialogo()->pulsanteInvia());
        // The snack and the outbox are read only after the action has ended; before that the
        // message may not have been written.
        TestWait::waitFor(std::move(azione));
        QCOMPARE(TestUi::snack(f.finestra()), QStringLiteral("Email inviata a amministrazione@officinegallo.it ✓"));
        QCOMPARE(eml().size(), 1);
        QFile file(QDir(f.backend.backend.outboxDir()).filePath(eml().first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The line end is part of the match, so a second recipient after the address would fail.
        QVERIFY(file.readAll().contains("To: amministrazione@officinegallo.it\r\n"));
        // No suggested name means that the save dialog was never asked for.
        QVERIFY(m_dialoghi->suggestedNames.isEmpty());
    }

    void indirizziRifiutatiNonPartono_data()
    {
        QTest::addColumn<QString>("indirizzo");
        QTest::newRow("empty") << "";
        QTest::newRow("at sign alone") << "@";
        QTest::newRow("no dotted domain") << "mario@localhost";
        QTest::newRow("two recipients") << "a@officinegallo.it;b@officinegallo.it";
    }
    // These addresses pass the dialog, whose button still accepts the click, and are refused
    // afterwards with a snack. The action must end without leaving a message in the outbox.
    void indirizziRifiutatiNonPartono()
    {
        QFETCH(QString, indirizzo);
        abilitato();
        // With no PEC in the payload the field starts blank, so the address under test is the only
        // one in play.
        auto azione = inviaEmailCortesia(f.finestra(), payloadCliente(QString()), QStringLiteral("FATTURA"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), 15000);
        QCOMPARE(dialogo()->campo()->text(), QString());
        TestUi::scrivi(dialogo()->campo(), indirizzo);
        TestUi::clic(dialogo()->pulsanteInvia());
        TestWait::waitFor(std::move(azione));
        QCOMPARE(TestUi::snack(f.finestra()), QStringLiteral("Inserisci un indirizzo email valido."));
        QVERIFY(eml().isEmpty());
    }

    // The registry refuses the lookup: said over the window, and the invoice's own PEC proposed.
    void ricercaClienteFallita()
    {
        abilitato();
        const RecordingProxy::Reply guasto{500, R"({"error":{"code":500,"message":"guasto","status":"INTERNAL"}})"};
        // Both forms of request are scripted to fail, a query and a plain read of
        // clienti_anagrafica. This comes after abilitato(), so the sign-up is not affected.
        f.backend.proxy->script("POST", ":runQuery", guasto);
        f.backend.proxy->script("GET", "clienti_anagrafica", guasto);
        auto azione = inviaEmailCortesia(f.finestra(), payloadCliente(), QStringLiteral("FATTURA"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), 15000);
        // Read while the dialog is still open: the failed lookup is reported but does not stop the
        // user from sending.
        QVERIFY2(TestUi::snack(f.finestra()).startsWith(QStringLiteral("Non riesco a leggere l'email del cliente")),
                 qPrintable(TestUi::snack(f.finestra())));
        QCOMPARE(dialogo()->campo()->text(), QStringLiteral("gallo@pec.officinegallo.it"));
        TestUi::clic(dialogo()->pulsanteAnnulla());
        TestWait::waitFor(std::move(azione));
        QVERIFY(eml().isEmpty());
    }

    void annullaNonFaNiente()
    {
        abilitato();
        auto azione = inviaEmailCortesia(f.finestra(), payloadCliente(), QStringLiteral("FATTURA"));
        QTRY_VERIFY_WITH_TIMEOUT(dialogo(), 15000);
        TestUi::clic(dialogo()->pulsanteAnnulla());
        TestWait::waitFor(std::move(azione));
        // Cancelling is silent, with neither a confirmation nor an error.
        QCOMPARE(TestUi::snack(f.finestra()), QString());
        QVERIFY(eml().isEmpty());
    }

    // Off the allow-list (and signed out) no dialog: the PDF goes to the save dialog.
    void stradaSalvataggio_data()
    {
        QTest::addColumn<bool>("connesso");
        QTest::newRow("signed in") << true;
        QTest::newRow("signed out") << false;
    }
    // Runs the action with an account that is not on the list, or with none, and expects a PDF on
    // disk. Nothing has to be clicked, so the call is waited for directly.
    void stradaSalvataggio()
    {
        QFETCH(bool, connesso);
        // init() has restored the default settings, and registra() alone does not put the new
        // account on the list.
        if (connesso)
            f.registra(false);
        QTemporaryDir cartella;
        const QString file = cartella.filePath(QStringLiteral("copia.pdf"));
        // The answer must be queued before the action starts, because the save dialog takes it
        // from here during the call.
        m_dialoghi->saveAnswers.append(file);
        TestWait::waitFor(inviaEmailCortesia(f.finestra(), payloadCliente(), QStringLiteral("FATTURA"), true,
                                             QStringLiteral("https://firma.example/x")));
        QVERIFY(!dialogo());
        // The user is told why a save dialog opens rather than an e-mail.
        QCOMPARE(TestUi::snack(f.finestra()), EmailCortesiaService::motivoSalvataggio());
        // The name joins the document type and the number, with the slash turned into an
        // underscore: "FATTURA" and "12/A" give FATTURA_12_A.pdf. A slash left in would read as a
        // folder separator.
        QCOMPARE(m_dialoghi->suggestedNames, QStringList{QStringLiteral("FATTURA_12_A.pdf")});
        QFile pdf(file);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        // Every PDF file begins with these five bytes, so an empty file or an error text would
        // fail.
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
        QVERIFY(eml().isEmpty());
    }

    // The demo's settings file puts its accounts on the allow-list.
    void elencoDalFileImpostazioni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("abilitati");
        QTest::newRow("one account") << QByteArray("[documenti]\nemailAbilitati=demo-user-0001\n")
                                     << QStringList{"demo-user-0001"};
        // The blank after the comma must not become part of the second id.
        QTest::newRow("two accounts") << QByteArray("[documenti]\nemailAbilitati=demo-user-0001, demo-user-0002\n")
                                      << QStringList{"demo-user-0001", "demo-user-0002"};
        // A settings file without the group leaves the default list in force.
        QTest::newRow("no group") << QByteArray("[backend]\nprojectId=x\n")
                                  << ImpostazioniDocumenti::defaults().emailAbilitati;
    }
    void elencoDalFileImpostazioni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, abilitati);
        QTemporaryDir cartella;
        QFile file(cartella.filePath(QStringLiteral("backend.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
        // Closing flushes the text to disk before fromFile() opens the same path.
        file.close();
        QCOMPARE(ImpostazioniDocumenti::fromFile(file.fileName()).emailAbilitati, abilitati);
    }
};

QTEST_MAIN(TestDialogoInviaCliente)
#include "test_dialogo_invia_cliente.moc"
