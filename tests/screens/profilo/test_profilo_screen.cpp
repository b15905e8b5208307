// The profile screen, its issuer and activity cards and the account actions,
// with real widgets over the local backend.
#include "profilo_test_support.h"

#include "backend/firestore_codec.h"
#include "core/json.h"
#include "core/models/voce_cassa.h"
#include "platform/file_dialogs.h"
#include "platform/secure_store.h"
#include "screens/profilo/attivita_card.h"
#include "screens/profilo/dialogo_cambia_password.h"
#include "screens/profilo/emittente_card.h"
#include "screens/profilo/form_profilo_fiscale.h"
#include "screens/profilo/profilo_screen.h"
#include "services/accesso/auth_service.h"
#include "services/assistente/ai_consent_service.h"
#include "services/profilo/profilo_service.h"
#include "services/profilo/rates_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_interruttore.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_riquadro.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_voce.h"
#include "widgets/riga_interruttore.h"
#include "widgets/tessere_scelta.h"
#include <QScrollBar>

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>

using namespace ProfiloTest;
using namespace std::chrono_literals;

namespace {

// Works the profile screen's controls as a user would and compares what the form shows with what
// the profile service reads back after a save. A typical test stores a profile with
// salvaProfilo(), opens the screen with apri(), edits it, then calls salva() and salvato(); the
// seeding comes first because the screen loads as it opens. The proxy between the app and the
// backend holds the scripted replies, which bring about failures, silences and function results,
// and the log that shows what was sent or that nothing was. init() gives every test a new user,
// new file dialogs and an empty log.
RecordingProxy::Reply erroreStore(int status = 503)
{
    return RecordingProxy::Reply{status, "{\"error\":{\"code\":503,\"message\":\"backend unavailable\","
                                         "\"status\":\"UNAVAILABLE\"}}"};
}

// Callable functions answer with their value under a "result" key, and the client looks for it
// there: {"a":1} is sent as {"result":{"a":1}} with status 200.
RecordingProxy::Reply risultatoFunzione(const Value& result)
{
    return RecordingProxy::Reply{200, Json::write(ValueMap{{"result", result}})};
}

// The entry of the tools group with `titolo`.
QWidget* voceStrumento(const QWidget* screen, const QString& titolo)
{
    // Searches under the tools group alone, so an equal title elsewhere on the screen cannot
    // match. The group has to be built already when this is called.
    for (BvVoce* v : screen->findChild<QWidget*>(QStringLiteral("strumenti"))->findChildren<BvVoce*>())
        if (v->title() == titolo)
            return v;
    // Null when no title matches; clic() turns that into a test failure.
    return nullptr;
}

} // namespace

class TestProfiloScreen : public QObject
{
    Q_OBJECT

private:
    BackendFixture fx;
    // Guarded, so both read as null once cleanup() or a test has deleted the window, which takes
    // the screen with it. A test can therefore delete it half-way and call apri() again.
    QPointer<QWidget> win;
    QPointer<ProfiloScreen> screen;
    // Owned by Platform from init() on and replaced there for each test; kept here to queue the
    // answers of the file dialogs.
    ScriptedFileDialogs* dialoghi = nullptr;
    QTemporaryDir tmp;
    QString uid;
    // Used at sign-up and again as the current password in the change dialog, so the two cannot
    // drift apart.
    const QString password = QStringLiteral("segreta-1");

    // The user's own document as it appears in a request's URL: uid "abc" gives
    // /documents/users/abc. Used to script replies and to count requests.
    QByteArray pathUtente() const { return QByteArray("/documents/users/") + uid.toUtf8(); }

    // With `attendi` false it returns while the profile may still be loading, for the test that
    // has to move the clock before the read can end.
    void apri(bool attendi = true)
    {
        screen = new ProfiloScreen;
        win = finestra(screen, QSize(1100, 900));
        // Waits for loading to be over and not for success, so a failed read gets through too and
        // the test checks which state it got.
        if (attendi)
            QVERIFY(QTest::qWaitFor([&] { return screen->stato() != ProfiloScreen::Stato::Caricamento; }, 15000));
    }

    // Stores through the service, without the screen. The next screen still has to read the
    // profile: the failed-read test gets its error page that way, while the test of the held
    // profile first calls salvato().
    void salvaProfilo(const ProfiloFiscale& p) { TestWait::waitFor(ProfiloService::instance().salva(p)); }
    // Reads through the service after a save, so it shows what was stored and not what the form
    // still holds. Empty when there is no profile.
    std::optional<ProfiloFiscale> salvato() { return TestWait::waitFor(ProfiloService::instance().loadOrThrow()); }

    // Waits for the message that confirms the write; a salvato() called before it could still read
    // the old profile.
    void salva()
    {
        clic(parte<QPushButton>(screen, QStringLiteral("salvaProfilo")));
        QVERIFY(aspettaSnack(screen, QStringLiteral("Profilo salvato")));
    }

    // Scrolls only as far as needed, leaving 40 pixels above or below the widget. Without a scroll
    // area it just lets pending events run.
    void mostra(QWidget* w)
    {
        if (auto* scroll = screen->findChild<QScrollArea*>())
            scroll->ensureWidgetVisible(w, 0, 40);
        QCoreApplication::processEvents();
    }

    // Scrolls so that `w` sits at the top of the view.
    void inCima(QWidget* w)
    {
        auto* scroll = screen->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // The position inside the scrolled content, which does not change with the present scroll.
        // `w` has to be inside that content for mapTo() to work.
        const QPoint p = w->mapTo(scroll->widget(), QPoint(0, 0));
        // Leaves 16 pixels above: a widget at y 500 gives 484. The scroll bar keeps the value in
        // its range, so y 10 gives 0 and not -6, and a widget near the end stays lower than the
        // top.
        scroll->verticalScrollBar()->setValue(p.y() - 16);
        QCoreApplication::processEvents();
    }

    // A profile with nothing missing for invoicing, so mancanti() is empty. Tests change the one
    // or two fields they are about.
    static ProfiloFiscale demo()
    {
        ProfiloFiscale p;
        p.tipo = TipoSoggetto::forfettario;
        p.coeffKey = QStringLiteral("altre_attivita");
        p.coefficiente = 0.67;
        p.ragioneSociale = QStringLiteral("ROSSI GIULIA");
        // The last digit is a check digit. Of the first ten, the odd places add up to 25 and the
        // even ones, doubled and less 9 when over 9, to 22; 47 needs 3 to reach 50.
        p.pIva = QStringLiteral("12345678903");
        p.codiceFiscale = QStringLiteral("RSSGLI85C45F205Z");
        p.indirizzo = QStringLiteral("Via Melchiorre Gioia 8");
        p.cap = QStringLiteral("20124");
        p.comune = QStringLiteral("MILANO");
        p.provincia = QStringLiteral("MI");
        p.codiceAteco = QStringLiteral("62.01.00");
        p.codiceDestinatario = QStringLiteral("M5UXCR1");
        p.pec = QStringLiteral("giulia.rossi@pec-esempio.it");
        // Taken from the catalogue and not written out, so it is a known id whatever the catalogue
        // holds; an unknown one would be dropped on saving.
        p.oggettoSociale = {OggettoSocialeService::catalogoCompleto().first().id};
        return p;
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
        // The pointer has to be taken before the move on the next line, which empties `d`.
        dialoghi = d.get();
        Platform::install(std::move(d));
        uid = fx.signUp(password);
        // After the sign-up, so its requests do not count as the screen's.
        fx.proxy->requests.clear();
    }
    // Runs after a failed test too, so no screen is left listening when the next user signs up.
    void cleanup() { delete win; }
    void cleanupTestCase() { fx.stop(); }

    void withoutProfileShowsDefaultsAndSaveCreatesIt()
    {
        apri();
        // Having no stored profile is not an error: the form is ready with its defaults.
        QCOMPARE(screen->stato(), ProfiloScreen::Stato::Pronto);
        QCOMPARE(parte<TessereScelta>(screen, QStringLiteral("tipi"))->selected(), 0);
        QCOMPARE(parte<BvScelta>(screen, QStringLiteral("sceltaAttivita"))->combo()->currentText(),
                 QStringLiteral("Professionisti, sanità, istruzione — 78%"));
        QCOMPARE(parte<BvScelta>(screen, QStringLiteral("sceltaCassa"))->value().toString(),
                 QStringLiteral("separata"));
        screenshot(screen, QStringLiteral("profilo_nuovo_utente"));
        salva();
        const auto p = salvato();
        // The default activity was never touched, yet it has to be in the stored profile.
        QVERIFY(p);
        QCOMPARE(p->coeffKey, QStringLiteral("professionisti"));
    }

    void loadedProfileFillsTheFormAndKeepsUnshownKeys()
    {
        ProfiloFiscale p = demo();
        // Stored beside a known id, so the save has something to keep and something to drop.
        p.oggettoSociale << QStringLiteral("voce_che_non_esiste");
        salvaProfilo(p);
        apri();
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("partitaIva"))->text(), QStringLiteral("12345678903"));
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(), QStringLiteral("ROSSI GIULIA"));
        QCOMPARE(parte<BvScelta>(screen, QStringLiteral("sceltaAttivita"))->value().toString(),
                 QStringLiteral("altre_attivita"));
        QVERIFY(screen->cardEmittente()->mancanti().isEmpty());
        // With nothing missing the whole summary box has to go, so the check is on the label's
        // parent.
        QCOMPARE(
            parte<BvRiquadro>(screen, QStringLiteral("riepilogoMancano"))->etichetta()->parentWidget()->isVisible(),
            false);
        screenshot(screen, QStringLiteral("profilo_caricato"));
        salva();
        const auto s = salvato();
        // The test typed none of these: a save has to carry over what was loaded and not only what
        // was edited.
        QCOMPARE(s->codiceDestinatario, QStringLiteral("M5UXCR1"));
        QCOMPARE(s->pec, QStringLiteral("giulia.rossi@pec-esempio.it"));
        QCOMPARE(s->codiceAteco, QStringLiteral("62.01.00"));
        QCOMPARE(s->oggettoSociale,
                 QStringList{OggettoSocialeService::catalogoCompleto().first().id}); // unknown id dropped
    }

    void failedReadNeverOverwritesTheStoredProfile()
    {
        salvaProfilo(demo());
        fx.proxy->script("GET", pathUtente(), erroreStore());
        // The seeding was itself a write, so the log is emptied before counting writes.
        fx.proxy->requests.clear();
        apri();
        QCOMPARE(screen->stato(), ProfiloScreen::Stato::Errore);
        QVERIFY(parte(screen, QStringLiteral("paginaErrore"))->isVisible());
        // The reason is read whole: its lines wrap instead of being cut to one.
        auto* testo = parte<QLabel>(screen, QStringLiteral("testoErrore"));
        // heightForWidth() is the height the text needs once wrapped at the present width; a label
        // lower than that would cut it.
        QVERIFY(testo->height() >= testo->heightForWidth(testo->width()));
        QVERIFY(testo->height() > testo->fontMetrics().height() * 3 / 2);
        // With no profile read the form holds defaults, and saving them would replace the stored
        // one, so the button is out of reach.
        QVERIFY(!parte<QPushButton>(screen, QStringLiteral("salvaProfilo"))->isVisible());
        screenshot(screen, QStringLiteral("profilo_lettura_non_riuscita"));
        QCOMPARE(fx.proxy->count("PATCH"), 0);
        // Before the retry, which would get the 503 again.
        fx.proxy->clearScripts();
        clic(screen->statoPagina()->riprova());
        QTRY_COMPARE_WITH_TIMEOUT(screen->stato(), ProfiloScreen::Stato::Pronto, 15000);
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(), QStringLiteral("ROSSI GIULIA"));
        // Looks through the log once more, now with what the retry sent: loading after an error
        // must not write either.
        for (const RecordingProxy::Request& r : fx.proxy->requests)
            QVERIFY(r.method != "PATCH");
    }

    void slowReadTimesOutAndALateAnswerDoesNotOverwrite()
    {
        salvaProfilo(demo());
        RecordingProxy::Reply lenta{200, {}, false, 0};
        // The first read answers late (forwarded after the delay); the retry answers at once.
        fx.proxy->script("GET", pathUtente(), RecordingProxy::Reply{200, {}, true}, 1);
        // Waiting here would not end: the time limit runs on the fixture's clock, which the test
        // has to move itself.
        apri(false);
        // The screen has to be asleep on the clock before it is moved. Advancing too early would
        // start the ten seconds afterwards and the limit would not be reached.
        QVERIFY(QTest::qWaitFor([&] { return fx.clock->sleepers() > 0; }, 5000));
        fx.clock->advance(10s);
        QTRY_COMPARE(screen->stato(), ProfiloScreen::Stato::Errore);
        QVERIFY(!parte<QPushButton>(screen, QStringLiteral("salvaProfilo"))->isVisible());
        clic(screen->statoPagina()->riprova());
        QTRY_COMPARE_WITH_TIMEOUT(screen->stato(), ProfiloScreen::Stato::Pronto, 15000);
        // A mark to look for: if the first read's late answer or timer touched the form, this
        // number would be gone.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("01231231232"));
        fx.clock->advance(10s); // the first read's timer fires late: nothing changes
        QCoreApplication::processEvents();
        QCOMPARE(screen->stato(), ProfiloScreen::Stato::Pronto);
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("partitaIva"))->text(), QStringLiteral("01231231232"));
        Q_UNUSED(lenta);
    }

    // The profile this session holds fills the form before the screen is shown; the read
    // behind it replaces a form still as filled, never one the user has typed into; after
    // the screen's own save the next screen shows what was saved.
    void heldProfileFillsTheFormAtOnce_data()
    {
        QTest::addColumn<bool>("digitato");
        QTest::newRow("form untouched") << false;
        QTest::newRow("form typed into") << true;
    }
    void heldProfileFillsTheFormAtOnce()
    {
        QFETCH(bool, digitato);
        salvaProfilo(demo());
        QVERIFY(salvato()); // now held
        // Changed on another device: the read behind waits until the form is on screen.
        fx.proxy->script("GET", pathUtente(), RecordingProxy::Reply{.hang = true});
        // The log still holds the reads made by the seeding, and the wait below must see the
        // screen's own.
        fx.proxy->requests.clear();
        // Built without apri(), because the state has to be checked before any window is shown and
        // before any event runs.
        screen = new ProfiloScreen;
        QCOMPARE(screen->stato(), ProfiloScreen::Stato::Pronto);
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(), QStringLiteral("ROSSI GIULIA"));
        win = finestra(screen, QSize(1100, 900));
        // The request has to have reached the proxy, or there would be no silence to answer yet.
        QTRY_VERIFY(fx.proxy->count(pathUtente()) > 0);
        if (digitato)
            scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("01231231232"));
        ProfiloFiscale altrove = demo();
        altrove.ragioneSociale = QStringLiteral("BIANCHI ANNA");
        // The document is put together as raw JSON: this opening, the fields added by the codec,
        // then the closing brace when it is sent.
        QByteArray doc = "{\"name\":\"projects/demo-brivana/databases/(default)/documents/users/" + uid.toUtf8() +
                         "\",\"fields\":";
        FirestoreCodec::encodeFields(doc, altrove.toMap(), QDateTime::currentDateTime());
        // Removes the rule that holds reads back, so those made later in the test go through; the
        // one already held is answered on the next line.
        fx.proxy->clearScripts();
        fx.proxy->answerSilences(200, doc + '}');
        QVERIFY(fx.proxy->waitIdle());
        // The proxy being idle means the answer was sent; the screen still needs the event loop to
        // take it in.
        QCoreApplication::processEvents();
        auto* nome = parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"));
        auto* piva = parte<QLineEdit>(screen, QStringLiteral("partitaIva"));
        if (digitato) {
            // The answer is dropped whole and not merged: the name was never touched by the user,
            // and it stays as it was too.
            QCOMPARE(nome->text(), QStringLiteral("ROSSI GIULIA"));
            QCOMPARE(piva->text(), QStringLiteral("01231231232"));
        } else {
            QTRY_COMPARE(nome->text(), QStringLiteral("BIANCHI ANNA"));
            // The form filled by the read is the new starting point, so the replacement does not
            // count as an edit.
            QVERIFY(!screen->modificheNonSalvate());
            // Both rows now save the same number, and the end of the test can check it alike.
            scrivi(piva, QStringLiteral("01231231232"));
        }
        salva();
        delete win;
        apri();
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("partitaIva"))->text(), QStringLiteral("01231231232"));
        // The name tells which profile the save started from: the held one in the typed row, the
        // one from the other device in the untouched row.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(),
                 digitato ? QStringLiteral("ROSSI GIULIA") : QStringLiteral("BIANCHI ANNA"));
    }

    void regimeSwitchSavesOnlyWhatTheRegimeUses()
    {
        ProfiloFiscale p = demo();
        p.tipo = TipoSoggetto::ordinario;
        // This and the next two values belong to the ordinary regime, and the switch to the
        // flat-rate one has to clear them.
        p.periodicitaIva = PeriodicitaIva::trimestrale;
        p.ivaTrimestralePerOpzione = true;
        p.altriRedditi = 1234.5;
        salvaProfilo(p);
        apri();
        // Shown with two decimals, so 1234.5 comes out as 1234.50.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("altriRedditi"))->text(), QStringLiteral("1234.50"));
        QVERIFY(parte<RigaInterruttore>(screen, QStringLiteral("opzioneIva"))->isVisible());
        // The profile's own wording of the shared form's notes.
        QVERIFY(
            TestUi::testo(screen, QStringLiteral("Regime ordinario: stimo IRPEF a scaglioni + addizionali + contributi "
                                                 "sull’utile. L’IVA è a parte. Inserisci ricavi e costi nel "
                                                 "Salvadanaio.")));
        QVERIFY(TestUi::testo(screen, QStringLiteral("Mensile: versi entro il 16 del mese dopo. Trimestrale: 16/05, "
                                                     "20/08, 16/11 e saldo annuale.")));
        inCima(parte<BvScelta>(screen, QStringLiteral("sceltaCassa")));
        screenshot(screen, QStringLiteral("profilo_ordinario"));
        clic(parte<TessereScelta>(screen, QStringLiteral("tipi"))->tile(0));
        salva();
        const auto s = salvato();
        QCOMPARE(s->tipo, TipoSoggetto::forfettario);
        // Cleared on saving, not just hidden with its field.
        QCOMPARE(s->altriRedditi, 0.0);
        QVERIFY(!s->periodicitaIva);
        QVERIFY(!s->ivaTrimestralePerOpzione);
    }

    void otherIncome_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("valore");
        // A point followed by three digits separates thousands, so "52.000" is 52000, while the
        // single digit after it in "1234.5" makes it a decimal point.
        QTest::newRow("thousands point") << QStringLiteral("52.000") << 52000.0;
        QTest::newRow("italian decimals") << QStringLiteral("52.000,50") << 52000.5;
        QTest::newRow("plain") << QStringLiteral("52000") << 52000.0;
        QTest::newRow("euro sign") << QStringLiteral("€ 18.500") << 18500.0;
        QTest::newRow("decimal point") << QStringLiteral("1234.5") << 1234.5;
        // What cannot be read as an amount counts as zero, and so does a negative one.
        QTest::newRow("not a number") << QStringLiteral("tanti") << 0.0;
        QTest::newRow("negative") << QStringLiteral("-100") << 0.0;
    }
    void otherIncome()
    {
        QFETCH(QString, testo);
        QFETCH(double, valore);
        apri();
        // The field belongs to the ordinary regime, so that tile is picked before typing.
        clic(parte<TessereScelta>(screen, QStringLiteral("tipi"))->tile(1));
        scrivi(parte<QLineEdit>(screen, QStringLiteral("altriRedditi")), testo);
        // Checked in the form before saving, so a mistake in reading the text is told from one in
        // storing it.
        QCOMPARE(screen->form()->stato().altriRedditiVal(), valore);
        salva();
        QCOMPARE(salvato()->altriRedditi, valore);
    }

    void companyHidesPensionAndKeepsIt()
    {
        ProfiloFiscale p = demo();
        // A pension and its reduction, which a company's form does not show. They have to come
        // through the save, so going back to a sole trader does not lose them.
        p.cassa = CassaInps::artigiani;
        p.riduzione35 = true;
        salvaProfilo(p);
        apri();
        clic(parte<TessereScelta>(screen, QStringLiteral("tipi"))->tile(2));
        QVERIFY(!parte<BvScelta>(screen, QStringLiteral("sceltaCassa"))->isVisible());
        scegli(parte<BvScelta>(screen, QStringLiteral("sceltaForma")), QStringLiteral("SRLS"));
        scrivi(parte<QLineEdit>(screen, QStringLiteral("nomeSocieta")), QStringLiteral("Lumen Prova Software S.r.l."));
        // Typing the company's name fills the issuer's name too, with no second entry.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(),
                 QStringLiteral("Lumen Prova Software S.r.l."));
        inCima(parte<TessereScelta>(screen, QStringLiteral("tipi")));
        screenshot(screen, QStringLiteral("profilo_societa"));
        salva();
        const auto s = salvato();
        QCOMPARE(s->formaSocietaria, QStringLiteral("SRLS"));
        QCOMPARE(s->cassa, CassaInps::artigiani);
        QVERIFY(s->riduzione35);
        QCOMPARE(s->ragioneSociale, QStringLiteral("Lumen Prova Software S.r.l."));
        // The profile had no VAT period; becoming a company gives it the quarterly one.
        QCOMPARE(s->periodicitaIva, PeriodicitaIva::trimestrale);
    }

    // A company's form makes its pension block only when another regime shows it, and then
    // with the stored pension, switch and other income in it.
    void companyMakesThePensionBlockWhenShown()
    {
        ProfiloFiscale p = demo();
        p.tipo = TipoSoggetto::societa;
        p.cassa = CassaInps::artigiani;
        p.riduzione35 = true;
        p.altriRedditi = 52000;
        salvaProfilo(p);
        apri();
        // Looks for null, not for a hidden widget: the form opened as a company and has not built
        // the block. In the test above it was built first and then hidden.
        QVERIFY(!screen->findChild<BvScelta*>(QStringLiteral("sceltaCassa")));
        clic(parte<TessereScelta>(screen, QStringLiteral("tipi"))->tile(1));
        // Found right after the click, so the block is built within it; only its becoming visible
        // is waited for.
        auto* cassa = parte<BvScelta>(screen, QStringLiteral("sceltaCassa"));
        QTRY_VERIFY(cassa->isVisible());
        // The expected key comes from the rates in use and not from a literal, so a change in the
        // rates does not break the test.
        QCOMPARE(cassa->value().toString(),
                 voceCassaCorrente(RatesService::instance().config(), CassaInps::artigiani, std::nullopt).chiave);
        QVERIFY(parte<RigaInterruttore>(screen, QStringLiteral("riduzione35"))->isOn());
        // The form's own conversion gives the expected text, so this compares the value and leaves
        // its format to the other tests.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("altriRedditi"))->text(),
                 ProfiloInModifica::da(p).altriRedditi);
        salva();
        const auto s = salvato();
        QCOMPARE(s->tipo, TipoSoggetto::ordinario);
        QCOMPARE(s->cassa, CassaInps::artigiani);
        QCOMPARE(s->altriRedditi, 52000.0);
    }

    void professionalFundShowsRatesAndBirthDate()
    {
        apri();
        QString chiave;
        // Keeps the first professional fund of the list; the test on the empty string stops later
        // ones from replacing it. Which fund it is depends on the rates.
        for (const VoceCassa& v : vociCassa(RatesService::instance().config()))
            if (v.cassa == CassaInps::cassaProfessionale && chiave.isEmpty())
                chiave = v.chiave;
        QVERIFY(!chiave.isEmpty());
        scegli(parte<BvScelta>(screen, QStringLiteral("sceltaCassa")), chiave);
        QCOMPARE(parte<BvScelta>(screen, QStringLiteral("sceltaCassa"))->value().toString(), chiave);
        // Funds differ: one with several rates shows the choice, another shows the switch. Either
        // will do, and one of the two has to be there.
        QVERIFY(parte<BvScelta>(screen, QStringLiteral("sceltaAliquota")) ||
                parte<RigaInterruttore>(screen, QStringLiteral("tutela"))->isVisible());
        inCima(parte<BvScelta>(screen, QStringLiteral("sceltaCassa")));
        screenshot(screen, QStringLiteral("profilo_cassa_professionale"));
        salva();
        const auto s = salvato();
        QCOMPARE(s->cassa, CassaInps::cassaProfessionale);
        QVERIFY(s->cassaProfessionaleId);
    }

    void pickProfessionKeepsRegime()
    {
        apri();
        scrivi(parte<QLineEdit>(screen, QStringLiteral("cercaProfessione")), QStringLiteral("idraulico"));
        QVERIFY(parte(screen, QStringLiteral("risultatiProfessione"))->isVisible());
        // Rows of earlier keystrokes may still wait for deletion; the helper clears them first, so
        // these belong to the whole word.
        const QList<BvVoce*> righe = righeVisibili<BvVoce>(parte(screen, QStringLiteral("risultatiProfessione")));
        QVERIFY(!righe.isEmpty());
        QVERIFY(righe.first()->subtitle().startsWith(QStringLiteral("ATECO ")));
        inCima(parte<QLineEdit>(screen, QStringLiteral("cercaProfessione")));
        screenshot(screen, QStringLiteral("profilo_ricerca_professione"));
        // Looked up again and not taken from `righe`, since scrolling and the screenshot run
        // events in which rows can be replaced.
        clic(righeVisibili<BvVoce>(parte(screen, QStringLiteral("risultatiProfessione"))).first());
        QTRY_VERIFY(!parte(screen, QStringLiteral("risultatiProfessione"))->isVisible());
        // The profession sets the activity and its code; the regime stays the one the user had.
        QCOMPARE(parte<TessereScelta>(screen, QStringLiteral("tipi"))->selected(), 0);
        salva();
        QVERIFY(salvato()->codiceAteco);
    }

    void issuerSummaryAndLookup()
    {
        apri();
        // An empty profile lacks everything, in the order of the form. The sentence below is this
        // list joined with commas.
        QCOMPARE(screen->cardEmittente()->mancanti(),
                 (QStringList{QStringLiteral("ragione sociale o nome"), QStringLiteral("partita IVA o codice fiscale"),
                              QStringLiteral("indirizzo"), QStringLiteral("CAP"), QStringLiteral("comune"),
                              QStringLiteral("provincia")}));
        QCOMPARE(parte<BvRiquadro>(screen, QStringLiteral("riepilogoMancano"))->etichetta()->text(),
                 QStringLiteral("Per emettere fatture manca: ragione sociale o nome, partita IVA o codice fiscale, "
                                "indirizzo, CAP, comune, provincia."));
        // Blanks alone count as nothing written.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("indirizzo")), QStringLiteral("   "));
        QVERIFY(screen->cardEmittente()->mancanti().contains(QStringLiteral("indirizzo")));
        // Either identifier will do: the tax code by itself takes the pair off the list.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("codiceFiscale")), QStringLiteral("VRDFTZ80A01H501X"));
        QVERIFY(!screen->cardEmittente()->mancanti().contains(QStringLiteral("partita IVA o codice fiscale")));

        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("0202020202"));
        clic(parte<QPushButton>(screen, QStringLiteral("compilaDaPiva")));
        QCOMPARE(snack(screen), QStringLiteral("Scrivi prima la partita IVA (11 cifre)."));
        // Ten digits are refused on the spot, before any lookup is sent.
        QCOMPARE(fx.proxy->count("companyLookup"), 0);

        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("IT 020 202 020 20"));
        clic(parte<QPushButton>(screen, QStringLiteral("compilaDaPiva")));
        QVERIFY(aspettaSnack(screen, QStringLiteral("Dati compilati: controllali e salva.")));
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(),
                 QStringLiteral("Studio Fittizio Verdi"));
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("comune"))->text(), QStringLiteral("Roma"));
        // The country code and the blanks are taken off for the lookup, which needs the 11 digits
        // 02020202020, but the text stays as the user wrote it.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("partitaIva"))->text(), QStringLiteral("IT 020 202 020 20"));
        // The address, left as blanks above, is now filled by the lookup as well.
        QVERIFY(screen->cardEmittente()->mancanti().isEmpty());
        inCima(parte<QPushButton>(screen, QStringLiteral("compilaDaPiva")));
        screenshot(screen, QStringLiteral("profilo_dati_fattura"));

        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("11111111111"));
        clic(parte<QPushButton>(screen, QStringLiteral("compilaDaPiva")));
        // Two outcomes pass, because a number nobody holds may come back as a failed lookup or as
        // an empty answer.
        QTRY_VERIFY_WITH_TIMEOUT(snack(screen).startsWith(QStringLiteral("Ricerca non riuscita: ")) ||
                                     snack(screen) ==
                                         QStringLiteral("Non ho trovato questa partita IVA. Compila i campi a mano."),
                                 15000);
        // A lookup that finds nothing leaves the data of the one before.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(),
                 QStringLiteral("Studio Fittizio Verdi"));
    }

    void activityChipsAndRegisterProposal()
    {
        apri();
        QCOMPARE(parte<BvLabel>(screen, QStringLiteral("infoAttivita"))->text(),
                 QStringLiteral("Nessuna attività segnata: nessun controllo in emissione."));
        const QString primo = OggettoSocialeService::catalogoCompleto().first().id;
        // The switches are named after the activity's id, so the id finds its own.
        clic(parte<BvInterruttore>(screen, primo));
        QVERIFY(screen->cardAttivita()->segnate().contains(primo));
        QCOMPARE(parte<BvLabel>(screen, QStringLiteral("infoAttivita"))->text(),
                 QStringLiteral("1 attività segnate: in fattura potrai scegliere solo queste."));
        clic(parte<BvInterruttore>(screen, primo));
        QVERIFY(screen->cardAttivita()->segnate().isEmpty());

        clic(parte<QPushButton>(screen, QStringLiteral("cercaRegistro")));
        QCOMPARE(snack(screen), QStringLiteral("Scrivi prima la partita IVA (11 cifre)."));

        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("09876543217"));
        clic(parte<QPushButton>(screen, QStringLiteral("cercaRegistro")));
        BvDialog* d = nullptr;
        // The assignment inside the condition keeps the dialog that ended the wait.
        QVERIFY(QTest::qWaitFor([&] { return (d = overlayDi<BvDialog>(win)) != nullptr; }, 15000));
        QCOMPARE(d->title(), QStringLiteral("Attività trovate nella visura"));
        inCima(parte<QPushButton>(screen, QStringLiteral("leggiVisura")));
        screenshot(screen, QStringLiteral("profilo_attivita_proposte"));
        QPushButton* annulla = azione(d, QStringLiteral("Annulla"));
        clic(annulla);
        // The search counts as running until its dialog is answered, and the second click further
        // down needs it to be over.
        QTRY_VERIFY(!screen->cardAttivita()->cercandoRegistro());
        QVERIFY(screen->cardAttivita()->segnate().isEmpty());

        clic(parte<QPushButton>(screen, QStringLiteral("cercaRegistro")));
        QVERIFY(QTest::qWaitFor([&] { return (d = overlayDi<BvDialog>(win)) != nullptr; }, 15000));
        QPushButton* aggiungi = nullptr;
        // The label goes on after this word, so only its beginning is compared.
        for (QPushButton* b : d->actions())
            if (b->text().startsWith(QStringLiteral("Aggiungi ")))
                aggiungi = b;
        QVERIFY(aggiungi);
        clic(aggiungi);
        QVERIFY(aspettaSnack(screen, QStringLiteral("Attività aggiunte: controllale e salva il profilo.")));
        QVERIFY(!screen->cardAttivita()->segnate().isEmpty());
        inCima(parte<QPushButton>(screen, QStringLiteral("leggiVisura")));
        screenshot(screen, QStringLiteral("profilo_attivita"));

        // The same proposal again has nothing new.
        clic(parte<QPushButton>(screen, QStringLiteral("cercaRegistro")));
        // Proposals already marked are left out, and with none remaining there is a message and no
        // dialog.
        QVERIFY(aspettaSnack(
            screen, QStringLiteral("Nessuna nuova attività da aggiungere: quelle riconosciute sono già segnate.")));
        salva();
        QVERIFY(!salvato()->oggettoSociale.isEmpty());
    }

    // The issuer card and the activity card look the number up alike: the
    // same prompt, the same failure, and both reach the company when found.
    void bothCardsAnswerAlike_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<QString>("risposta"); // empty: the company is found
        const QString prompt = QStringLiteral("Scrivi prima la partita IVA (11 cifre).");
        QTest::newRow("empty") << QString() << prompt;
        // Ten digits, one short of a VAT number, so the answer is the same as for an empty field.
        QTest::newRow("too few digits") << QStringLiteral("0987654321") << prompt;
        QTest::newRow("found") << QStringLiteral("IT 098 765 432 17") << QString();
        QTest::newRow("not found") << QStringLiteral("11111111111")
                                   << QStringLiteral("Ricerca non riuscita: Nessuna impresa trovata con questi dati. "
                                                     "Controlla la P.IVA, o compila i campi a mano.");
    }

    void bothCardsAnswerAlike()
    {
        QFETCH(QString, piva);
        QFETCH(QString, risposta);
        apri();
        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), piva);
        // Both buttons are tried on the same open screen, so the second also shows that the first
        // left nothing in its way.
        for (const QString& bottone : {QStringLiteral("compilaDaPiva"), QStringLiteral("cercaRegistro")}) {
            // Both cards may give the same words, so the first one's message is put away;
            // otherwise it would pass for the second one's.
            BvSnack::hideCurrent(screen);
            QVERIFY(snack(screen).isEmpty());
            clic(parte<QPushButton>(screen, bottone));
            if (!risposta.isEmpty()) {
                QVERIFY2(aspettaSnack(screen, risposta), qPrintable(bottone + QStringLiteral(": ") + snack(screen)));
                continue;
            }
            if (bottone == u"compilaDaPiva") {
                QVERIFY(aspettaSnack(screen, QStringLiteral("Dati compilati: controllali e salva.")));
                QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(),
                         QStringLiteral("Lumen Prova Software S.r.l."));
            } else {
                BvDialog* d = nullptr;
                QVERIFY(QTest::qWaitFor([&] { return (d = overlayDi<BvDialog>(win)) != nullptr; }, 15000));
                QCOMPARE(d->title(), QStringLiteral("Attività trovate nella visura"));
                // Answered so that the overlay is gone and the search can end, as the wait after
                // the loop requires.
                clic(azione(d, QStringLiteral("Annulla")));
            }
        }
        // Counting while a search is still running could miss its request.
        QTRY_VERIFY(!screen->cardEmittente()->cercando() && !screen->cardAttivita()->cercandoRegistro());
        // The prompt is given without asking anyone, so no lookup may have left.
        if (risposta == QStringLiteral("Scrivi prima la partita IVA (11 cifre)."))
            QCOMPARE(fx.proxy->count("companyLookup"), 0);
    }

    void extractOfSoleTraderSetsFlatRate()
    {
        salvaProfilo([] {
            ProfiloFiscale p;
            // Starts from the ordinary regime, so the flat-rate tile found later can only come
            // from the extract.
            p.tipo = TipoSoggetto::ordinario;
            p.periodicitaIva = PeriodicitaIva::mensile;
            return p;
        }());
        apri();
        const QString file = tmp.filePath(QStringLiteral("visura.pdf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Just enough to be a file: what the extract says comes from the scripted reply below, not
        // from these bytes.
        f.write("%PDF-1.4 visura di prova");
        f.close();
        dialoghi->openAnswers << file;
        fx.proxy->script("POST", "parseVisura",
                         risultatoFunzione(
                             ValueMap{{"tipoSoggetto", "ditta_individuale"},
                                      {"ragioneSociale", "VERDI FABIO"},
                                      {"pIva", "IT 020 202 020 20"},
                                      {"codiceAteco", "69.20.11"},
                                      {"descrizioneAttivita", "Servizi forniti da dottori commercialisti"}}));
        clic(parte<QPushButton>(screen, QStringLiteral("leggiVisura")));
        QVERIFY(QTest::qWaitFor([&] { return overlayDi<BvDialog>(win) != nullptr; }, 15000));
        // "ditta_individuale" selects the first tile, where the stored profile had the second.
        QCOMPARE(parte<TessereScelta>(screen, QStringLiteral("tipi"))->selected(), 0);
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("nomeEmittente"))->text(), QStringLiteral("VERDI FABIO"));
        // The number from the extract goes into the field as bare digits, "IT 020 202 020 20"
        // becoming 02020202020, while one typed by the user stays as written.
        QCOMPARE(parte<QLineEdit>(screen, QStringLiteral("partitaIva"))->text(), QStringLiteral("02020202020"));
        BvDialog* d = overlayDi<BvDialog>(win);
        clic(d->actions().first());
        QTRY_VERIFY(!overlayDi<BvDialog>(win));
        QVERIFY(!screen->leggendoVisura());

        fx.proxy->script("POST", "parseVisura",
                         RecordingProxy::Reply{400, "{\"error\":{\"status\":\"UNAVAILABLE\","
                                                    "\"message\":\"Lettura AI non disponibile\"}}"});
        // One answer serves one dialog, so the second reading needs its own, and the third click
        // below finds none.
        dialoghi->openAnswers << file;
        clic(parte<QPushButton>(screen, QStringLiteral("leggiVisura")));
        QTRY_VERIFY_WITH_TIMEOUT(snack(screen).startsWith(QStringLiteral("Lettura non riuscita: ")), 15000);
        // A failure has to end the reading as well, or the button would stay blocked.
        QVERIFY(!screen->leggendoVisura());
        clic(parte<QPushButton>(screen, QStringLiteral("leggiVisura"))); // nothing picked: no message, no reading
        QVERIFY(!screen->leggendoVisura());
    }

    // An identifier the SdI would refuse is refused where it is typed, and never "ready to invoice".
    void malformedIdentifiersAreRefused_data()
    {
        QTest::addColumn<QString>("piva");
        QTest::addColumn<QString>("cf");
        QTest::addColumn<QString>("errore");
        // A wrong length has its own message, given before the check digit comes into it.
        QTest::newRow("short VAT number") << "12345"
                                          << ""
                                          << "La partita IVA italiana è fatta di 11 cifre.";
        // The same ten digits as in demo(), which call for a final 3; here it is 1.
        QTest::newRow("wrong check digit")
            << "12345678901"
            << ""
            << "Partita IVA non valida: l'ultima cifra non torna, controlla di averla scritta bene.";
        // Eight characters, neither the 16 of a person nor the 11 digits of a company.
        QTest::newRow("tax code of the wrong shape")
            << ""
            << "RSSGLI85"
            << "Codice fiscale non valido: sono 16 caratteri (come RSSMRA80A01H501U) o, per una società, 11 cifre.";
    }

    void malformedIdentifiersAreRefused()
    {
        QFETCH(QString, piva);
        QFETCH(QString, cf);
        QFETCH(QString, errore);
        ProfiloFiscale p = demo();
        // Leaves the tax code as the only identifier, so the profile starts out valid and the
        // error can come only from what is typed.
        p.pIva.reset();
        p.codiceFiscale = QStringLiteral("RSSGLI85C45F205Z");
        salvaProfilo(p);
        apri();
        QVERIFY(screen->cardEmittente()->erroreIdentificativi().isEmpty());
        QVERIFY(screen->cardEmittente()->mancanti().isEmpty());
        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), piva);
        // A row about the VAT number keeps the good tax code: one valid identifier does not excuse
        // a wrong one beside it.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("codiceFiscale")),
               cf.isEmpty() ? QStringLiteral("RSSGLI85C45F205Z") : cf);
        QCOMPARE(screen->cardEmittente()->erroreIdentificativi(), errore);
        // isHidden() looks at the widget's own setting, so the answer does not depend on what
        // surrounds it.
        QVERIFY(!screen->findChild<QWidget*>(QStringLiteral("erroreIdentificativi"))->isHidden());
        // The sentence may exist in the screen, but it must not be on view while an identifier is
        // wrong.
        for (const BvLabel* l : screen->findChildren<BvLabel*>())
            QVERIFY(!(l->text() == QStringLiteral("Puoi emettere fatture.") && l->isVisible()));
        fx.proxy->requests.clear();
        clic(parte<QPushButton>(screen, QStringLiteral("salvaProfilo")));
        QVERIFY(aspettaSnack(screen, errore));
        // The save stopped before sending anything. Counted before salvato(), whose own read goes
        // to the same path.
        QCOMPARE(fx.proxy->count("/documents/users/"), 0);
        QCOMPARE(salvato()->codiceFiscale, QStringLiteral("RSSGLI85C45F205Z"));

        // The number as people write it, with the country code and blanks, is fine.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("partitaIva")), QStringLiteral("IT 123 456 789 03"));
        scrivi(parte<QLineEdit>(screen, QStringLiteral("codiceFiscale")), QStringLiteral("RSSGLI85C45F205Z"));
        // "IT 123 456 789 03" is read as 12345678903, which has 11 digits and the right final one.
        QVERIFY(screen->cardEmittente()->erroreIdentificativi().isEmpty());
        salva();
    }

    void unsavedChangesAreNoticed()
    {
        salvaProfilo(demo());
        apri();
        QVERIFY(!screen->modificheNonSalvate());
        scrivi(parte<QLineEdit>(screen, QStringLiteral("indirizzo")), QStringLiteral("Via Nuova 3"));
        QVERIFY(screen->modificheNonSalvate());
        // Typing the old value back leaves nothing to save: the form is compared with the stored
        // profile, not marked at the first keystroke.
        scrivi(parte<QLineEdit>(screen, QStringLiteral("indirizzo")), QStringLiteral("Via Melchiorre Gioia 8"));
        QVERIFY(!screen->modificheNonSalvate());
        clic(parte<TessereScelta>(screen, QStringLiteral("tipi"))->tile(1));
        QVERIFY(screen->modificheNonSalvate());
        salva();
        // What was saved becomes the new term of comparison.
        QVERIFY(!screen->modificheNonSalvate());
    }

    void passwordDialogChecksInOrder_data()
    {
        QTest::addColumn<QString>("attuale");
        QTest::addColumn<QString>("nuova");
        QTest::addColumn<QString>("ripeti");
        QTest::addColumn<QString>("errore");
        // The rows follow the order of the checks: a missing current password, the length, the
        // repetition, the sameness, and last the one answered by the server.
        QTest::newRow("no current") << ""
                                    << "abcdef"
                                    << "abcdef"
                                    << "Scrivi la password attuale.";
        // The two new ones also differ from each other, so this row shows that the length is
        // looked at before the repetition.
        QTest::newRow("short") << "x"
                               << "abc"
                               << "xyz"
                               << "La nuova password deve avere almeno 6 caratteri.";
        QTest::newRow("differ") << "x"
                                << "abcdef"
                                << "abcdeg"
                                << "Le due password nuove non coincidono.";
        QTest::newRow("same") << "abcdef"
                              << "abcdef"
                              << "abcdef"
                              << "La nuova password è uguale a quella attuale.";
        // Passes every check made in the dialog, so the refusal has to come from the server.
        QTest::newRow("wrong current") << "sbagliata"
                                       << "nuova-segreta"
                                       << "nuova-segreta"
                                       << "La password attuale non è corretta.";
    }
    void passwordDialogChecksInOrder()
    {
        QFETCH(QString, attuale);
        QFETCH(QString, nuova);
        QFETCH(QString, ripeti);
        QFETCH(QString, errore);
        apri();
        clic(bottone(screen, QStringLiteral("Cambia password")));
        auto* d = overlayDi<DialogoCambiaPassword>(win);
        QVERIFY(d);
        QTest::keyClicks(d->campoAttuale()->edit(), attuale);
        QTest::keyClicks(d->campoNuova()->edit(), nuova);
        QTest::keyClicks(d->campoRipeti()->edit(), ripeti);
        // Emptied once the dialog is filled in, so what is logged from here on comes from pressing
        // Enter.
        fx.proxy->requests.clear();
        QTest::keyClick(d->campoRipeti()->edit(), Qt::Key_Return);
        // No error reads as an empty string, so the wait goes on until the expected text appears.
        QTRY_COMPARE_WITH_TIMEOUT(d->errore().value_or(QString()), errore, 15000);
        // The checks made in the dialog send nothing; a wrong current password is the one row that
        // needs a request.
        if (QString::fromUtf8(QTest::currentDataTag()) != QStringLiteral("wrong current"))
            QCOMPARE(fx.proxy->requests.size(), 0);
        else
            screenshot(screen, QStringLiteral("profilo_cambia_password"));
        QVERIFY(overlayDi<DialogoCambiaPassword>(win)); // it stays open
        clic(d->pulsanteAnnulla());
        QTRY_VERIFY(!overlayDi<DialogoCambiaPassword>(win));
    }

    void passwordChangedAndSpacesAccepted()
    {
        apri();
        clic(bottone(screen, QStringLiteral("Cambia password")));
        auto* d = overlayDi<DialogoCambiaPassword>(win);
        QTest::keyClicks(d->campoAttuale()->edit(), password);
        // Six spaces reach the minimum of six characters. Trimmed, they would be an empty password
        // and be refused.
        QTest::keyClicks(d->campoNuova()->edit(), QStringLiteral("      "));
        QTest::keyClicks(d->campoRipeti()->edit(), QStringLiteral("      "));
        clic(d->pulsanteCambia());
        QVERIFY(aspettaSnack(screen, QStringLiteral("Password cambiata.")));
        QVERIFY(!overlayDi<DialogoCambiaPassword>(win));
    }

    void resetLinkClosesTheDialog()
    {
        apri();
        clic(bottone(screen, QStringLiteral("Cambia password")));
        auto* d = overlayDi<DialogoCambiaPassword>(win);
        clic(d->pulsanteLink());
        // The address is the signed-up user's, read from the session because the sign-up helper
        // returns only the uid.
        const QString email = AuthService::instance().email().value_or(QString());
        QVERIFY(
            aspettaSnack(screen, QStringLiteral("Ti abbiamo mandato un link a ") + email +
                                     QStringLiteral(" per scegliere una nuova password (controlla anche lo spam).")));
        QVERIFY(!overlayDi<DialogoCambiaPassword>(win));
    }

    void deleteAccountAsksFirst()
    {
        apri();
        clic(bottone(screen, QStringLiteral("Elimina account")));
        BvDialog* d = overlayDi<BvDialog>(win);
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Elimina account"));
        screenshot(screen, QStringLiteral("profilo_elimina_account"));
        clic(azione(d, QStringLiteral("Annulla")));
        QTRY_VERIFY(!overlayDi<BvDialog>(win));
        // Cancelling leaves the user signed in.
        QVERIFY(AuthService::instance().uid());

        // The function is made to fail, so the test can check that a refused deletion does not
        // sign the user out.
        fx.proxy->script("POST", "deleteMyAccount",
                         RecordingProxy::Reply{500, "{\"error\":{\"status\":\"INTERNAL\","
                                                    "\"message\":\"errore interno\"}}"});
        clic(bottone(screen, QStringLiteral("Elimina account")));
        clic(azione(overlayDi<BvDialog>(win), QStringLiteral("Elimina")));
        QTRY_VERIFY_WITH_TIMEOUT(snack(screen).startsWith(QStringLiteral("Eliminazione non riuscita: ")), 15000);
        // The reason is followed by what to do next: the full stop shows where the server's text
        // ends and the advice begins.
        QVERIFY(snack(screen).contains(QStringLiteral(". Riprova o scrivi a ")));
        QVERIFY(AuthService::instance().uid());
    }

    // The save dialog answers nothing here (the scripted dialogs are empty): the report is built, nothing is written or
    // said.
    void reportCancelledSaysNothing()
    {
        apri();
        clic(voceStrumento(screen, QStringLiteral("Report per il commercialista")));
        // Waits for the report to be finished before looking for a message, which could otherwise
        // still be on its way.
        QTRY_VERIFY(!screen->preparandoReport());
        QVERIFY(snack(screen).isEmpty());
    }

    void aiSwitchRevokesConsent()
    {
        // Written before the screen opens, because the switch takes its position from the stored
        // consent.
        TestWait::waitFor(Platform::secureStore().write(AiConsentService::kChiave, QStringLiteral("1")));
        apri();
        // The stored value is read in the background, so the switch turns on a moment after
        // opening. Clicking before that would give consent and not revoke it.
        QTRY_VERIFY(parte<RigaInterruttore>(screen, QStringLiteral("consensoAi"))->isOn());
        mostra(parte<RigaInterruttore>(screen, QStringLiteral("consensoAi")));
        clic(parte<RigaInterruttore>(screen, QStringLiteral("consensoAi")));
        QTRY_VERIFY(!parte<RigaInterruttore>(screen, QStringLiteral("consensoAi"))->isOn());
        // Asks the service, since a switch that only looks off would leave the consent in force.
        QVERIFY(!TestWait::waitFor(AiConsentService::instance().giaConcesso()));
    }

    void logoPageOpensFromTools()
    {
        apri();
        clic(voceStrumento(screen, QStringLiteral("Logo sui documenti")));
        // The list has to have a page before first() is used on it in the next line.
        QTRY_VERIFY(!BvNavigator::pages(win).isEmpty());
        QTRY_VERIFY(BvNavigator::pages(win).first()->isVisible());
        screenshot(BvNavigator::pages(win).first(), QStringLiteral("profilo_logo_pagina"));
    }
};

// Provides main() and runs the slots in the order they are declared. The .moc below carries the
// generated code of the class, which is declared in this .cpp.
QTEST_MAIN(TestProfiloScreen)
#include "test_profilo_screen.moc"
