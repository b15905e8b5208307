// The billing-data screen and its logo card with real widgets over the local backend.
#include "profilo_test_support.h"

#include "backend/rest_firestore.h"
#include "platform/file_dialogs.h"
#include "screens/profilo/dialogo_conto.h"
#include "screens/profilo/logo_aziendale_card.h"
#include "screens/profilo/profilo_fatturazione_screen.h"
#include "services/profilo/logo_service.h"
#include "services/profilo/profilo_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_stato_pagina.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>

using namespace ProfiloTest;

// Works the billing-data screen with real clicks and keystrokes, then reads the stored document
// back, so a test can compare what the page shows with what reached the local backend. init()
// resets the backend, signs up a new user and installs scripted file dialogs. A test may then seed
// the document with scriviPagamento(), and has to do it before apri(), which builds the screen and
// waits for its first read to end. The fixture's proxy scripts failing replies and keeps a log of
// requests, from which the tests count reads and rule out writes. cleanup() deletes the window
// and, with it, the screen parented to it.
class TestProfiloFatturazione : public QObject
{
    Q_OBJECT

private:
    BackendFixture fx;
    // Guarded pointers: deleting the window in cleanup() also deletes the screen, and both then
    // read as null. A test that stops before apri() leaves the window null, and deleting null does
    // nothing.
    QPointer<QWidget> win;
    QPointer<ProfiloFatturazioneScreen> screen;
    // The object belongs to Platform once init() has installed it; this raw pointer stays so that
    // tests can queue the file the next dialog will answer. Each init() replaces it.
    ScriptedFileDialogs* dialoghi = nullptr;
    // One directory for the whole run, removed with the test object. Files outlive the test that
    // wrote them, so two tests using the same name would share a file.
    QTemporaryDir tmp;
    // Calls of the guided mode's done callback. It is a count and not a flag, so a callback fired
    // twice shows up as 2.
    int fatto = 0;
    QString uid;

    // Uses uid as it is at the call, so it means something only after init() has signed the user
    // up: for uid "abc" it gives users/abc/meta/pagamento.
    QString pathPagamento() const { return QStringLiteral("users/") + uid + QStringLiteral("/meta/pagamento"); }
    // Reads the document from the database and not from the screen, so a test sees what was really
    // written. Callers that use the result unchecked do so after a save has been confirmed.
    std::optional<ValueMap> pagamento()
    {
        return TestWait::waitFor(RestBackend::instance().db().getDoc(pathPagamento()));
    }
    void scriviPagamento(const ValueMap& m)
    {
        TestWait::waitFor(RestBackend::instance().db().setDoc(pathPagamento(), m, false));
    }

    // With `guidata` the page gets a callback and becomes a step of the guided path, with its skip
    // button; without it, it is the plain page. It returns on a failed read too, so a test that
    // needs data checks caricato(). A QVERIFY failing in here leaves this helper, not the test
    // that called it.
    void apri(bool guidata)
    {
        fatto = 0;
        screen = guidata ? new ProfiloFatturazioneScreen([this] { ++fatto; }) : new ProfiloFatturazioneScreen;
        win = finestra(screen);
        // Either outcome ends the wait. Waiting for caricato() alone would use up the 15 seconds
        // and fail in the tests that script a failing read.
        QVERIFY(QTest::qWaitFor(
            [&] { return screen->caricato() || (screen->statoPagina()->stato() == BvStatoPagina::Stato::Errore); },
            15000));
    }

    // Looks the dialog up afresh at each call, so null means that none is open now; waiting for a
    // dialog to close relies on this.
    DialogoConto* dialogo() { return overlayDi<DialogoConto>(win); }

    // Saved with "Salva", or with Enter in the last field typed (`invio`).
    void aggiungiConto(const QString& nome, TipoConto tipo, const QString& iban, const QString& ultime4 = {},
                       bool invio = false)
    {
        // Taken before the click, so the final check asks for exactly one more account whatever
        // the page already held.
        const qsizetype prima = screen->contiInModifica().size();
        // The step is 1000 ms, so the second account added by a test cannot get the first one's
        // id.
        fx.clock->advance(std::chrono::seconds(1)); // a new account's id is the time in milliseconds
        clic(screen->pulsanteAggiungi());
        DialogoConto* d = dialogo();
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Nuovo conto"));
        scegli(d->sceltaTipo(), TipoContoX::name(tipo));
        scrivi(d->campoNome()->edit(), nome);
        // An empty argument leaves its field untouched, as for a card, which is given its last
        // four digits and no IBAN.
        if (!iban.isEmpty())
            scrivi(d->campoIban()->edit(), iban);
        if (!ultime4.isEmpty())
            scrivi(d->campoUltime4()->edit(), ultime4);
        if (invio) {
            // Enter saves through the dialog's default button. Checking it first makes a wrong
            // default fail here, and not later as an account that never arrives.
            QCOMPARE(d->defaultButton(), d->pulsanteSalva());
            QTest::keyClick(ultime4.isEmpty() ? d->campoNome()->edit() : d->campoUltime4()->edit(), Qt::Key_Return);
        } else {
            clic(d->pulsanteSalva());
        }
        // The account counts as added when the page's own list has grown; nothing is stored until
        // the page itself is saved.
        QTRY_COMPARE(screen->contiInModifica().size(), prima + 1);
    }

    // Draws a 900 by 300 picture, a disc with a word beside it, and returns the path of the PNG.
    // Each call overwrites the same file.
    QString logoPng(QColor colore, bool trasparente)
    {
        QImage img(900, 300, QImage::Format_ARGB32);
        // A new QImage holds undefined pixels, so the background has to be filled before drawing.
        // The format has an alpha channel, which the transparent variant needs.
        img.fill(trasparente ? Qt::transparent : Qt::white);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colore);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(40, 50, 200, 200));
        p.setFont(QFont(QStringLiteral("Poppins"), 72, 800));
        p.setPen(colore);
        p.drawText(QRect(270, 40, 620, 220), Qt::AlignVCenter, QStringLiteral("Lumen"));
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString path = tmp.filePath(QStringLiteral("logo.png"));
        img.save(path);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installaTema();
        QVERIFY2(fx.start(), qPrintable(fx.error));
    }
    void init()
    {
        fx.reset();
        auto d = std::make_unique<ScriptedFileDialogs>();
        // The raw pointer is taken before the move, which leaves `d` empty.
        dialoghi = d.get();
        Platform::install(std::move(d));
        // The logo service is one object for the whole process, so what it remembers of the
        // previous test's user is dropped before the new one signs up.
        LogoService::instance().dimentica();
        uid = fx.signUp();
        // Comes last, so the requests of the sign-up are not in the log the test looks at.
        fx.proxy->requests.clear();
    }
    void cleanup() { delete win; }
    void cleanupTestCase() { fx.stop(); }

    void prefillsFromProfileAndEditsAccounts()
    {
        ProfiloFiscale p;
        // No billing document exists yet, so the page takes the beneficiary from this name; the
        // blanks around it check that it is trimmed.
        p.ragioneSociale = QStringLiteral("  Studio Fittizio Verdi ");
        TestWait::waitFor(ProfiloService::instance().salva(p));
        apri(false);
        QCOMPARE(screen->campoBeneficiario()->text(), QStringLiteral("Studio Fittizio Verdi"));
        QCOMPARE(screen->metodo(), QStringLiteral("MP05"));
        QCOMPARE(screen->termine(), QStringLiteral("immediata"));
        QVERIFY(!screen->pulsanteSalta()->isVisible());
        QVERIFY(!screen->pulsanteIndietro()->isVisible());

        aggiungiConto(QStringLiteral("Conto Intesa"), TipoConto::iban,
                      QStringLiteral("IT60 X054 2811 1010 0000 0123 456"));
        aggiungiConto(QStringLiteral("Carta aziendale"), TipoConto::visa, {}, QStringLiteral("4242"), true);
        QCOMPARE(screen->contiInModifica().size(), 2);
        // The first account added becomes the default by itself, and adding a second one does not
        // move the mark.
        QVERIFY(screen->contiInModifica()[0].predefinito);
        QVERIFY(!screen->contiInModifica()[1].predefinito);
        // Typed in groups of four, kept without blanks: "IT60 X054 ..." becomes "IT60X054...".
        QCOMPARE(screen->contiInModifica()[0].iban, QStringLiteral("IT60X0542811101000000123456"));
        // Nobody typed a holder: the new account took it from the page's beneficiary.
        QCOMPARE(screen->contiInModifica()[0].intestatario, QStringLiteral("Studio Fittizio Verdi"));
        QVERIFY(screen->contiInModifica()[1].descrizione().contains(QStringLiteral("••••4242")));
        scegli(screen->sceltaTermine(), QStringLiteral("30fm"));
        screenshot(screen, QStringLiteral("fatturazione_conti"));

        // Deleting the default makes the first remaining account the default.
        clic(screen->rigaConto(0));
        DialogoConto* d = dialogo();
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Modifica conto"));
        screenshot(screen, QStringLiteral("fatturazione_modifica_conto"));
        clic(d->pulsanteElimina());
        QTRY_COMPARE(screen->contiInModifica().size(), 1);
        // The account left is the card, which was not the default before the deletion.
        QVERIFY(screen->contiInModifica()[0].predefinito);

        clic(screen->pulsanteSalva());
        QVERIFY(aspettaSnack(screen, QStringLiteral("Profilo fatturazione salvato ✓")));
        QVERIFY(screen); // opened from the sidebar, it stays
        const auto doc = pagamento();
        QVERIFY(doc);
        QCOMPARE(doc->value(u"conti").toList().size(), 1);
        QCOMPARE(doc->value(u"metodo").toString(), QStringLiteral("MP05")); // the page's method, not the card's
        QCOMPARE(doc->value(u"termine").toString(), QStringLiteral("30fm"));
        QCOMPARE(doc->value(u"beneficiario").toString(), QStringLiteral("Studio Fittizio Verdi"));
        // The account with the IBAN was deleted and the card has none, so the document's own IBAN
        // is empty. A missing field would read as an empty string too.
        QCOMPARE(doc->value(u"iban").toString(), QString());
    }

    void unknownMethodAndTermsFallBack()
    {
        // Two codes the page does not offer beside a good name: the fallback works field by field,
        // so the name has to survive.
        scriviPagamento(ValueMap{{"metodo", "MP99"}, {"termine", "domani"}, {"beneficiario", "Mario Rossi"}});
        apri(false);
        QCOMPARE(screen->metodo(), QStringLiteral("MP05"));
        QCOMPARE(screen->termine(), QStringLiteral("immediata"));
        QCOMPARE(screen->campoBeneficiario()->text(), QStringLiteral("Mario Rossi"));
    }

    void legacyIbanBecomesMainAccount()
    {
        // The older shape: an IBAN directly in the document and no list of accounts. Opening the
        // page turns it into one account, and saving writes it back as a list.
        scriviPagamento(ValueMap{{"iban", "IT60X0542811101000000123456"}, {"beneficiario", "Mario Rossi"}});
        apri(false);
        QCOMPARE(screen->contiInModifica().size(), 1);
        QCOMPARE(screen->contiInModifica()[0].etichetta, QStringLiteral("Conto principale"));
        QVERIFY(screen->contiInModifica()[0].predefinito);
        clic(screen->pulsanteSalva());
        QVERIFY(aspettaSnack(screen, QStringLiteral("Profilo fatturazione salvato ✓")));
        const auto conti = pagamento()->value(u"conti").toList();
        QCOMPARE(conti.size(), 1);
        // The converted account has a fixed id, where one added by hand takes the time.
        QCOMPARE(conti[0].toMap().value(u"id").toString(), QStringLiteral("principale"));
    }

    // The billing data and the accounts are one document: the page reads it once.
    void theDataAndTheAccountsAreOneRead()
    {
        scriviPagamento(ValueMap{{"beneficiario", "Mario Rossi"},
                                 {"conti", ValueList{Value(ValueMap{{"id", "1"},
                                                                    {"etichetta", "Banca"},
                                                                    {"tipo", "iban"},
                                                                    {"iban", "IT60X0542811101000000123456"},
                                                                    {"predefinito", true}})}}});
        // Counted after the seeding, since that write goes to the same path and would otherwise be
        // added to the page's reads.
        const int prima = fx.proxy->count("meta/pagamento");
        apri(false);
        // apri() returns on a failed read as well, and that would also count as one request.
        QVERIFY(screen->caricato());
        QCOMPARE(fx.proxy->count("meta/pagamento") - prima, 1);
        QCOMPARE(screen->contiInModifica().size(), 1);
        QCOMPARE(screen->contiInModifica()[0].etichetta, QStringLiteral("Banca"));
    }

    void noAccountKeepsChosenMethod()
    {
        apri(false);
        scegli(screen->sceltaMetodo(), QStringLiteral("MP01"));
        clic(screen->pulsanteSalva());
        QVERIFY(aspettaSnack(screen, QStringLiteral("Profilo fatturazione salvato ✓")));
        const auto doc = pagamento();
        // The method picked on the page is stored even with no account to go with it.
        QVERIFY(doc->value(u"conti").toList().isEmpty());
        QCOMPARE(doc->value(u"iban").toString(), QString());
        QCOMPARE(doc->value(u"metodo").toString(), QStringLiteral("MP01"));
    }

    void invalidIbanCannotBeSaved()
    {
        apri(false);
        clic(screen->pulsanteAggiungi());
        DialogoConto* d = dialogo();
        scrivi(d->campoIban()->edit(), QStringLiteral("IT00 1234"));
        // The error comes while typing, before any attempt to save.
        QVERIFY(d->erroreIban());
        QVERIFY(!d->pulsanteSalva()->isEnabled());
        // The message adds its own height: no field is squeezed below its own.
        QCoreApplication::processEvents();
        for (BvCampo* c : {d->campoNome(), d->campoIntestatario(), d->campoIban()})
            QVERIFY2(c->height() >= c->sizeHint().height(), qPrintable(c->label()));
        // A whole IBAN fits its field.
        QLineEdit* iban = d->campoIban()->edit();
        // The sample has 31 characters against the 27 of an Italian IBAN, so a field just wide
        // enough for the latter fails here.
        QVERIFY(iban->width() >=
                iban->fontMetrics().horizontalAdvance(QStringLiteral("MT84MALT011000012345MTLCAST001S")));
        screenshot(screen, QStringLiteral("fatturazione_iban_errato"));
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!dialogo());
        QVERIFY(screen->contiInModifica().isEmpty());
    }

    void ibanNoteIsTheFieldsHelperLine()
    {
        apri(false);
        clic(screen->pulsanteAggiungi());
        DialogoConto* d = dialogo();
        QVERIFY(d);
        // The keyboard starts inside the dialog, on its first control.
        QTRY_VERIFY(d->isAncestorOf(QApplication::focusWidget()));
        QLineEdit* iban = d->campoIban()->edit();
        QWidget* aiuto = parte(d, QStringLiteral("aiutoIban"));
        QVERIFY(aiuto && aiuto->isVisible());
        QVERIFY(TestUi::testo(aiuto, QStringLiteral("Anche estero")));
        // The same words are the field's accessible description, so a screen reader says them when
        // the field has the focus.
        QCOMPARE(iban->accessibleDescription(), QStringLiteral("Anche estero"));
        // Right under the field and aligned with it, so it reads as the field's note, not as an option.
        const QRect campo(iban->mapTo(d, QPoint(0, 0)), iban->size());
        // Both rectangles are in the dialog's coordinates; positions relative to different parents
        // could not be compared.
        const QRect nota(aiuto->mapTo(d, QPoint(0, 0)), aiuto->size());
        // QRect::bottom() is top + height - 1: a field at y 100, 40 high, has its bottom at 139,
        // so the note may start from 139 to 147.
        QVERIFY2(nota.top() >= campo.bottom() && nota.top() - campo.bottom() <= 8,
                 qPrintable(QStringLiteral("%1 below %2").arg(nota.top()).arg(campo.bottom())));
        QVERIFY(qAbs(nota.left() - campo.left()) <= 4);
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            QVERIFY(!b->text().contains(QStringLiteral("estero")));
        // A refusal comes under the note, which stays.
        scrivi(iban, QStringLiteral("IT00 1234"));
        QWidget* errore = parte(d, QStringLiteral("erroreIban"));
        QTRY_VERIFY(errore->isVisible());
        QVERIFY(errore->mapTo(d, QPoint(0, 0)).y() >= aiuto->mapTo(d, QPoint(0, 0)).y() + aiuto->height());
        QVERIFY(aiuto->isVisible());
        screenshot(screen, QStringLiteral("fatturazione_nota_iban"));
    }

    void guidedSkipWritesNothing()
    {
        apri(true);
        QVERIFY(screen->pulsanteSalta()->isVisible());
        screenshot(screen, QStringLiteral("fatturazione_guidata"));
        // Drops the reads made while opening, so the loop below looks at what the skip itself
        // sent.
        fx.proxy->requests.clear();
        clic(screen->pulsanteSalta());
        QCOMPARE(fatto, 1);
        for (const RecordingProxy::Request& r : fx.proxy->requests)
            QVERIFY2(r.method == "GET", r.target.constData());
    }

    void guidedSaveCallsDone()
    {
        apri(true);
        clic(screen->pulsanteSalva());
        // Saving goes through the backend, so the callback comes later, while a skip calls it
        // within the click.
        QTRY_COMPARE_WITH_TIMEOUT(fatto, 1, 15000);
    }

    void failedReadShowsRetry()
    {
        // Scripted before the screen exists, because the read starts as it opens.
        fx.proxy->script("GET", "meta/pagamento",
                         RecordingProxy::Reply{503, "{\"error\":{\"code\":503,\"message\":"
                                                    "\"unavailable\",\"status\":\"UNAVAILABLE\"}}"});
        apri(true);
        QVERIFY((screen->statoPagina()->stato() == BvStatoPagina::Stato::Errore));
        // The error page has a skip button of its own, so a failed read does not hold up the
        // guided path.
        QVERIFY(screen->pulsanteSaltaErrore()->isVisible());
        QVERIFY(!screen->caricato());
        // The reason in Italian, never the exception's own text.
        QCOMPARE(screen->statoPagina()->testoErrore(),
                 QStringLiteral("Non ho potuto leggere i dati di fatturazione: il server ha rifiutato l'operazione. "
                                "Riprova tra poco."));
        screenshot(screen, QStringLiteral("fatturazione_lettura_non_riuscita"));
        // Has to come before the retry, which would otherwise meet the same 503.
        fx.proxy->clearScripts();
        clic(screen->statoPagina()->riprova());
        QTRY_VERIFY_WITH_TIMEOUT(screen->caricato(), 15000);
        QVERIFY(screen->pulsanteSalta()->isVisible());
    }

    void failedSaveShowsError()
    {
        apri(false);
        // Matches PATCH alone, so reads of the same document still work.
        fx.proxy->script("PATCH", "meta/pagamento",
                         RecordingProxy::Reply{503, "{\"error\":{\"code\":503,\"message\":"
                                                    "\"unavailable\",\"status\":\"UNAVAILABLE\"}}"});
        clic(screen->pulsanteSalva());
        QVERIFY(
            aspettaSnack(screen, QStringLiteral("Non ho potuto salvare il profilo fatturazione: il server ha rifiutato "
                                                "l'operazione. Riprova tra poco.")));
        // A failed save must release the page, or the user could not try again.
        QVERIFY(!screen->salvando());
        QVERIFY(screen->pulsanteSalva()->isEnabled());
    }

    void logoUploadAndRemoval()
    {
        apri(false);
        LogoAziendaleCard* card = screen->cardLogo();
        QTRY_VERIFY(!card->caricamento());
        QVERIFY(!card->guidaAperta());
        QCOMPARE(card->pulsanteScegli()->text(), QStringLiteral("Carica il logo"));
        // Queued before the click, because the scripted dialog takes its answer when the button
        // opens it.
        dialoghi->openAnswers << logoPng(QColor(0x2a, 0x1a, 0x55), false);
        clic(card->pulsanteScegli());
        QVERIFY(aspettaSnack(screen, QStringLiteral("Logo salvato ✓ Da ora compare sui tuoi documenti."), 30000));
        QVERIFY(card->logo());
        QCOMPARE(card->pulsanteScegli()->text(), QStringLiteral("Cambia logo"));
        clic(card->testataGuida());
        QVERIFY(card->guida()->isVisible());
        screenshot(screen, QStringLiteral("fatturazione_logo"));
        clic(card->pulsanteTogli());
        // value(0) gives null on an empty list, where an index would assert, so a missing
        // confirmation is reported by the next check.
        BvOverlay* conferma = overlay(win).value(0);
        QVERIFY(conferma);
        clic(azione(conferma, QStringLiteral("Togli")));
        QTRY_VERIFY_WITH_TIMEOUT(!card->logo(), 15000);
        // Asks the service as well: a card that merely stopped showing the logo would pass the
        // check above.
        QVERIFY(!TestWait::waitFor(LogoService::instance().leggi()));
    }

    void logoTooLargeRefusedBeforeReading()
    {
        apri(false);
        const QString path = tmp.filePath(QStringLiteral("grande.png"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 16 MiB is 16,777,216 bytes, over 15 MB however it is counted. The content is no picture
        // at all, so the message about the size shows that the size is looked at first.
        f.resize(16 * 1024 * 1024);
        f.close();
        dialoghi->openAnswers << path;
        QTRY_VERIFY(!screen->cardLogo()->caricamento());
        clic(screen->cardLogo()->pulsanteScegli());
        // Read with no waiting: the refusal is given within the click.
        QCOMPARE(snack(screen), QStringLiteral("Il file è troppo grande (oltre 15 MB)."));
        QVERIFY(!screen->cardLogo()->logo());
    }
};

// The .moc is included below because a Q_OBJECT class declared in a .cpp needs its generated code
// in the same file.
QTEST_MAIN(TestProfiloFatturazione)
#include "test_profilo_fatturazione.moc"
