// The invoice detail over the local backend: the paid mark, partial payments,
// the PDF, the original XML, the duplicate, the card-payment link; screenshots of the demo year.
#include "services/fatture/invoices_test_support.h"
#include "support/local_backend_process.h"
#include "support/pdf_lettura.h"
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include "config/impostazioni_documenti.h"
#include "core/euro_format.h"
#include "core/models/scadenza_fattura.h"
#include "core/readers/fattura_xml_reader.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/platform.h"
#include "platform/share.h"
#include "platform/url_launcher.h"
#include "screens/fatture/anteprima_fattura_screen.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/fatture/fattura_nuova_screen.h"
#include "screens/fatture/acconti_card.h"
#include "screens/fatture/dialogo_acconto.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/sessione_editor_fattura.h"
#include "services/scadenzario/scadenzario_service.h"
#include "widgets/bv_campo.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_navigator.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Drives the invoice detail screen against a local backend that a recording proxy stands in front
// of. A test first issues an invoice or builds its map by hand, then opens the screen on that map,
// clicks as a user would, and compares three places: what the screen shows, what its own map
// holds, and what the backend stored or was asked. Sharing, the browser and the file dialogs are
// replaced by recorders that are renewed before each test. Replies that the backend would not give
// on its own are scripted in the proxy ahead of the click that causes the request. The two
// declarations here let replies and value maps serve as columns of the data tables.
Q_DECLARE_METATYPE(RecordingProxy::Reply)
Q_DECLARE_METATYPE(ValueMap)

using namespace TestUi;

namespace {

// Milliseconds allowed for steps that go through the backend or produce a document. The plain QTRY
// macros give up after five seconds, which is kept for changes that stay inside the interface.
constexpr int kAttesa = 20000;

const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");

// These three pointers own nothing: the objects belong to the unique_ptr handed to
// Platform::install. They are set again by installaPiattaforma, so a test should go through the
// accessors and not keep a reference from an earlier test.
RecordingShare* g_condivisioni = nullptr;
RecordingUrlLauncher* g_browser = nullptr;
ScriptedFileDialogs* g_dialoghi = nullptr;

// Dereferences without a check, as do the two accessors below, so installaPiattaforma must have
// run first. init() sees to that before each test and each data row.
RecordingShare& condivisioni()
{
    return *g_condivisioni;
}

RecordingUrlLauncher& browser()
{
    return *g_browser;
}

ScriptedFileDialogs& dialoghi()
{
    return *g_dialoghi;
}

// Fresh platform doubles for one test: what was shared, opened and asked.
void installaPiattaforma()
{
    auto share = std::make_unique<RecordingShare>();
    // The raw pointer has to be taken before the move, because the moved-from unique_ptr is null
    // afterwards. The same order holds for the launcher and the dialogs.
    g_condivisioni = share.get();
    // Converted to the interface type first, so that the double is installed as the Share of the
    // application and not under its own class.
    Platform::install(std::unique_ptr<Share>(std::move(share)));
    auto launcher = std::make_unique<RecordingUrlLauncher>();
    g_browser = launcher.get();
    Platform::install(std::unique_ptr<UrlLauncher>(std::move(launcher)));
    // Within this function the local variable hides the accessor of the same name; the tests call
    // the accessor.
    auto dialoghi = std::make_unique<ScriptedFileDialogs>();
    g_dialoghi = dialoghi.get();
    Platform::install(std::unique_ptr<FileDialogs>(std::move(dialoghi)));
}

// Issues the sample invoice under the given number and returns the id of the stored record. The
// tests put that id into percorsoEmessa to read the record back.
QString emetti(const QString& numero)
{
    return emettiERegistra(buildFatturaPayload(fatturaDiProva(numero)), numero);
}

// The path depends on who is signed in at the moment of the call, so it must be built after init()
// has registered the user of the test.
QString percorsoEmessa(const QString& id)
{
    return QStringLiteral("users/%1/fatture_emesse/%2").arg(uidCorrente(), id);
}

// Builds the screen's input from the record as stored, through the same model conversion the
// hand-built maps use. The result of the read is dereferenced unchecked, so the id must come from
// an invoice already issued for the current user.
ValueMap mappaDettaglio(const QString& id)
{
    return ScadenzaFattura::fromEmessaRaw(id, *leggiDoc(percorsoEmessa(id))).toDettaglioMap();
}

// Null means that the screen does not offer the action, and many checks rely on that. An action
// that is offered but cannot be used is a chip that exists and is disabled.
BvChip* chip(const QWidget* root, const QString& nome)
{
    return root->findChild<BvChip*>(nome);
}

// A missing label gives an empty text, so a comparison with a real text fails cleanly instead of
// crashing. A missing label and an empty one look alike here; where absence itself matters, the
// test calls findChild.
QString testoDi(const QWidget* root, const QString& nome)
{
    const BvLabel* l = root->findChild<BvLabel*>(nome);
    return l ? l->text() : QString();
}

} // namespace

// QtTest runs the private slots; the helpers stay outside that section so that they are not taken
// for tests. A slot ending in _data fills the table for the slot of the same name, which then runs
// once per row with a fresh init() before it.
class TestFatturaDettaglioScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // A QPointer turns null by itself when the screen is destroyed, so a screen left from an
    // earlier test cannot be mistaken for a living one.
    QPointer<FatturaDettaglioScreen> m_schermo;

    // Opens the screen on any map, whether or not a record stands behind it, and does not wait for
    // the check of the original. Tests that need the outcome of that check wait for it themselves
    // or use apriEmessa.
    FatturaDettaglioScreen* apri(const ValueMap& mappa)
    {
        m_schermo = new FatturaDettaglioScreen(mappa, false);
        fx.mostra(m_schermo);
        settleLayouts();
        return m_schermo;
    }
    // Opens the detail of `id` and waits for the original check.
    FatturaDettaglioScreen* apriEmessa(const QString& id)
    {
        apri(mappaDettaglio(id));
        // On failure the QTRY macros execute a bare return, which does not compile in a function
        // that returns a pointer. The lambda gives them a void function to leave; after a timeout
        // the test is marked as failed and the screen is still returned.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(m_schermo->originaleDisponibile(), kAttesa); }();
        settleLayouts();
        return m_schermo;
    }
    // Puts the current user on the list of enabled accounts, or empties the list. The settings are
    // shared by the whole process, which is why init() switches them off again. A screen that is
    // already open shows the change after setFattura, as linkCarta does it.
    void abilitaCarta(bool si)
    {
        ImpostazioniDocumenti i = ImpostazioniDocumenti::current();
        i.emailAbilitati = si ? QStringList{uidCorrente()} : QStringList{};
        ImpostazioniDocumenti::setCurrent(i);
    }

private Q_SLOTS:
    // The backend is started once for the whole class. If this fails, QtTest runs none of the
    // tests, and the message carries the fixture's own error.
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }
    void init()
    {
        // The order matters: the reset comes before the new user, and the user before whatever a
        // test stores, since paths and settings are built from the signed-in uid.
        fx.reset();
        fx.registra(true);
        installaPiattaforma();
        abilitaCarta(false);
    }

    // Reversed in full by a credit note: the badge says so with the note's number, and nothing is
    // left to mark, collect or ask for; a partial note leaves the statement's residual to collect.
    void stornataDallaNotaDiCredito_data()
    {
        QTest::addColumn<bool>("intera");
        QTest::newRow("in full") << true;
        QTest::newRow("in part") << false;
    }
    void stornataDallaNotaDiCredito()
    {
        // The note is applied in memory and the screen gets the resulting map, so nothing about
        // the credit note has to be stored in the backend.
        QFETCH(bool, intera);
        const QString id = emetti(QStringLiteral("22"));
        QList<ScadenzaFattura> fatture{ScadenzaFattura::fromEmessaRaw(id, *leggiDoc(percorsoEmessa(id)))};
        const double totale = fatture.first().totale;
        // The partial note is worth 60, so the sample total has to be larger or the second row
        // would leave no residual to check.
        QVERIFY(totale > 60);
        // The note names invoice 22 as the one it reverses and carries the same customer as that
        // invoice. In the full case its total equals the invoice's; in the partial case it is 60
        // whatever the invoice is worth.
        const ValueMap n{{"numero", "3"},
                         {"tipoDocumento", "TD04"},
                         {"totale", intera ? totale : 60.0},
                         {"data", QDateTime(QDate(2026, 2, 2), QTime(10, 0))},
                         {"payload", ValueMap{{"fatturaCollegata", ValueMap{{"numero", "22"}}},
                                              {"cessionario", fatture.first().payload()->value(u"cessionario")}}}};
        ScadenzaFattura::applicaNoteCredito(fatture, {ScadenzaFattura::fromEmessaRaw(QStringLiteral("n3"), n)});
        apri(fatture.first().toDettaglioMap());
        const QString stato = testoDi(m_schermo, QStringLiteral("statoPagamento"));
        QCOMPARE(stato, intera ? QStringLiteral("Stornata (nota di credito n. 3)") : QStringLiteral("Da incassare"));
        // Compares absence with the row's flag: with a full reversal the mark, the payments card
        // and the reminder must all be missing, with a partial one all three must exist.
        QCOMPARE(m_schermo->pulsantePagata() == nullptr, intera);
        QCOMPARE(m_schermo->accontiCard() == nullptr, intera);
        QCOMPARE(chip(m_schermo, QStringLiteral("sollecita")) == nullptr, intera);
        // What is left is the statement's residual: the total less the note.
        if (!intera)
            QCOMPARE(m_schermo->accontiCard()->testoStato()->text(), QStringLiteral("Residuo ") + euro2(totale - 60));
    }

    void segnaIncassata_data()
    {
        QTest::addColumn<bool>("rifiutata");
        QTest::newRow("salvata") << false;
        QTest::newRow("rifiutata: torna com'era") << true;
    }
    // The mark changes on the screen before the backend has answered, so both outcomes are
    // followed: a saved write keeps the new state, a refused one must put back the label, the
    // button, the screen's map and leave the stored record as it was.
    void segnaIncassata()
    {
        QFETCH(bool, rifiutata);
        const QString id = emetti(QStringLiteral("21"));
        apriEmessa(id);
        QCOMPARE(testoDi(m_schermo, QStringLiteral("statoPagamento")), QStringLiteral("Da incassare"));
        // The reminder and the receipt exclude each other: the first is offered while the invoice
        // is unpaid, the second once it is paid.
        QVERIFY(chip(m_schermo, QStringLiteral("sollecita")));
        QVERIFY(!chip(m_schermo, QStringLiteral("ricevuta")));
        // Scripted after the invoice has been issued and opened, so that the 503 meets the write
        // of the mark and not the requests that prepare the test.
        if (rifiutata)
            fx.backend.proxy->script("PATCH", "fatture_emesse",
                                     {503, "{\"error\":{\"code\":503,\"message\":\"giù\",\"status\":\"UNAVAILABLE\"}}"},
                                     1);
        clic(m_schermo->pulsantePagata());
        // While the write runs the mark shows the new state and cannot be pressed again.
        QVERIFY(m_schermo->salvaPagataInCorso());
        // Checked at once, without a QTRY macro: that would run the event loop, and the write
        // could finish before the intermediate state had been seen.
        QVERIFY(!m_schermo->pulsantePagata()->isEnabled());
        QCOMPARE(testoDi(m_schermo, QStringLiteral("statoPagamento")), QStringLiteral("Incassata"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_schermo->salvaPagataInCorso(), kAttesa);
        QVERIFY(m_schermo->pulsantePagata()->isEnabled());
        // Read only after the write has ended. Read earlier, the record could still hold the old
        // value in the row that is meant to save.
        const ValueMap salvata = *leggiDoc(percorsoEmessa(id));
        if (rifiutata) {
            QTRY_VERIFY(snack(m_schermo).startsWith(u"Non salvato: "));
            QCOMPARE(testoDi(m_schermo, QStringLiteral("statoPagamento")), QStringLiteral("Da incassare"));
            QCOMPARE(m_schermo->pulsantePagata()->text(), QStringLiteral("Segna incassata"));
            // The map is checked besides the labels because it is what the screen works from: a
            // label put back over a map that still says paid would show the wrong state at the
            // next rebuild.
            QCOMPARE(m_schermo->fattura().value(u"pagata"), Value(false));
            QCOMPARE(salvata.value(u"pagata").toBool(), false);
        } else {
            QCOMPARE(m_schermo->pulsantePagata()->text(), QStringLiteral("Segna da incassare"));
            QCOMPARE(m_schermo->fattura().value(u"pagata"), Value(true));
            QCOMPARE(salvata.value(u"pagata").toBool(), true);
            QVERIFY(!chip(m_schermo, QStringLiteral("sollecita")));
            QVERIFY(chip(m_schermo, QStringLiteral("ricevuta")));
        }
    }

    // Pays the invoice in two steps and never presses the paid mark: the second payment brings the
    // residual to zero, and the screen must then set the paid state by itself.
    void accontoFinoAlSaldo()
    {
        const QString id = emetti(QStringLiteral("22"));
        apriEmessa(id);
        const double totale = m_schermo->stato().totale();
        // The first payment is 200 and the second is whatever remains. The sample total must be
        // above 200 and different from 400, because the checks below recognise the first round by
        // its amount.
        for (const double importo : {200.0, totale - 200.0}) {
            clic(m_schermo->accontiCard()->pulsanteAggiungi());
            DialogoAcconto* d = nullptr;
            // The assignment inside the macro is deliberate: the expression is evaluated again
            // until the dialog is up, and the last value stays in the pointer for the lines that
            // follow.
            QTRY_VERIFY(d = overlay<DialogoAcconto>(m_schermo));
            // Typed in Italian form with two decimals, as a user would write it: 200 becomes
            // "200,00".
            scrivi(d->campoImporto()->edit(), QLocale(QLocale::Italian).toString(importo, 'f', 2));
            clic(d->pulsanteRegistra());
            // Expects one payment after the first round and two after the second. Waiting for the
            // count also keeps the next round from starting while the previous payment is still
            // being saved.
            QTRY_VERIFY_WITH_TIMEOUT(m_schermo->stato().acconti().size() == (importo == 200.0 ? 1 : 2), kAttesa);
            if (importo == 200.0)
                QCOMPARE(testoDi(m_schermo, QStringLiteral("statoPagamento")),
                         QStringLiteral("Acconto ") + euro2(200) + QStringLiteral(" · residuo ") + euro2(totale - 200));
        }
        QCOMPARE(testoDi(m_schermo, QStringLiteral("statoPagamento")), QStringLiteral("Incassata"));
        QCOMPARE(m_schermo->fattura().value(u"acconti").toList().size(), 2);
        QCOMPARE(m_schermo->fattura().value(u"pagata"), Value(true));
        // The screen's list could be right without having been saved, so the stored record is
        // counted as well.
        QCOMPARE(leggiDoc(percorsoEmessa(id))->value(u"acconti").toList().size(), 2);
    }

    void salvaPdf_data()
    {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("nome");
        QTest::newRow("numero semplice") << "23"
                                         << "FATTURA_23.pdf";
        // A slash would split the name into a folder and a file, so 12/A has to be suggested as
        // FATTURA_12_A.pdf.
        QTest::newRow("numero con barra") << "12/A"
                                          << "FATTURA_12_A.pdf";
    }
    void salvaPdf()
    {
        QFETCH(QString, numero);
        QFETCH(QString, nome);
        const QString id = emetti(numero);
        apriEmessa(id);
        QTemporaryDir cartella;
        const QString dove = cartella.filePath(QStringLiteral("copia.pdf"));
        // The answer must be in place before the click, since the scripted dialog takes it from
        // here in place of a user. The test then follows a file called copia.pdf, while the
        // suggested name is checked separately.
        dialoghi().saveAnswers = {dove};
        clic(chip(m_schermo, QStringLiteral("salvaPdf")));
        // The busy state is looked at right after the click, before the event loop runs again; the
        // wait for the message below lets the work finish.
        QVERIFY(m_schermo->occupato());
        QVERIFY(!m_schermo->pulsantePrincipale()->isEnabled());
        QVERIFY(aspettaSnack(m_schermo, QStringLiteral("Salvato in ") + dove, kAttesa));
        QVERIFY(!m_schermo->occupato());
        QCOMPARE(dialoghi().suggestedNames.last(), nome);
        // Reads the text back from the file on disk, so an empty or broken PDF fails even though
        // the success message appeared.
        const QString testo = PdfLettura::testo(dove);
        QVERIFY2(testo.contains(u"FATTURA") && testo.contains(u"Consulenza"), qPrintable(testo.left(400)));
    }

    void anteprima()
    {
        const QString id = emetti(QStringLiteral("24"));
        apriEmessa(id);
        clic(m_schermo->pulsantePrincipale());
        AnteprimaFatturaScreen* pagina = nullptr;
        // value(0) gives null while no page is open, and the cast of a null pointer is null too,
        // so the macro simply tries again until the preview is there.
        QTRY_VERIFY(pagina = qobject_cast<AnteprimaFatturaScreen*>(BvNavigator::pages(m_schermo).value(0)));
        QCOMPARE(pagina->titolo(), QStringLiteral("Fattura 24"));
        QCOMPARE(pagina->nomeFile(), QStringLiteral("FATTURA_24.pdf"));
        // The page opens before its PDF is ready. Sharing needs the finished document, hence the
        // longer wait before the click.
        QTRY_VERIFY_WITH_TIMEOUT(pagina->pdf().has_value(), kAttesa);
        clic(pagina->pulsanteCondividi());
        QCOMPARE(QFileInfo(condivisioni().files.last().pathOrText).fileName(), QStringLiteral("FATTURA_24.pdf"));
    }

    // A round trip: the XML that the screen hands out is read with the application's own reader,
    // and the rows found in it must equal those of the payload the screen was opened with.
    void xmlOriginaleRilettoNelleStesseRighe()
    {
        const QString id = emetti(QStringLiteral("25"));
        apriEmessa(id);
        QVERIFY(chip(m_schermo, QStringLiteral("salvaXml")));
        QCOMPARE(testoDi(m_schermo, QStringLiteral("notaCortesia")),
                 QStringLiteral("Il PDF è una copia di cortesia. La fattura fiscale è il file XML trasmesso allo SdI: "
                                "lo scarichi da qui."));
        clic(chip(m_schermo, QStringLiteral("salvaXml")));
        QTRY_VERIFY_WITH_TIMEOUT(condivisioni().files.size() == 1, kAttesa);
        // The item is copied out of the recorder, and its path is used to open the file itself:
        // the name, the subject and the content are each checked on what was really shared.
        const RecordingShare::Item file = condivisioni().files.first();
        QCOMPARE(QFileInfo(file.pathOrText).fileName(), QStringLiteral("fattura_25.xml"));
        QCOMPARE(file.subject, QStringLiteral("Fattura elettronica n. 25"));
        QFile f(file.pathOrText);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const FatturaXmlReader& lettore = FatturaXmlReader::instance();
        // Two steps that can fail separately: first the XML is taken out of the bytes, then a
        // payload out of the XML. Checking both tells an unreadable file from an unreadable
        // invoice.
        const std::optional<QString> xml = lettore.xmlDaBytes(f.readAll());
        QVERIFY(xml);
        const std::optional<ValueMap> letto = lettore.payloadDaXml(*xml);
        QVERIFY(letto);
        QCOMPARE(righeDaPayload(*letto), righeDaPayload(*m_schermo->payload()));
    }

    // A received invoice read from its file: the detail and the preview give the
    // document's total (its fund contribution included) and the net it asks; the gap from
    // the rows is the contribution with its VAT, so no difference is told.
    void ricevutaConITotaliDelDocumento()
    {
        QFile f(
            QStringLiteral(BRIVANA_SOURCE_DIR "/tests/core/readers/fixtures/fatture/cassa_previdenziale/input.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const std::optional<ValueMap> payload = FatturaXmlReader::instance().leggi(f.readAll()).payload;
        QVERIFY(payload);
        // The record's own total is 18300, which is 732 less than the 19032 of the document. The
        // two differ on purpose, so that the checks show which of them reaches the screen.
        ValueMap mappa = ScadenzaFattura::fromEmessaRaw(QStringLiteral("ric_31"),
                                                        ValueMap{{"numero", "31"}, {"totale", 18300.0}})
                             .toDettaglioMap();
        // The conversion used above makes an issued invoice; this flag turns the map into a
        // received one.
        mappa.insert(QStringLiteral("emessa"), false);
        mappa.insert(QStringLiteral("payload"), *payload);
        apri(mappa);
        QCOMPARE(testoDi(m_schermo, QStringLiteral("imponibile")), euro2(15600));
        QCOMPARE(testoDi(m_schermo, QStringLiteral("iva")), euro2(3432));
        // The total is the sum of the two lines above: 15600 + 3432 = 19032. The net asked for is
        // 3000 less, 16032, and has its own label.
        QCOMPARE(testoDi(m_schermo, QStringLiteral("totale")), euro2(19032));
        QCOMPARE(testoDi(m_schermo, QStringLiteral("totaleDocumento2")), euro2(16032));
        // Looked up directly, because testoDi would give an empty text for a missing label as well
        // as for an empty one.
        QVERIFY(!m_schermo->findChild<BvLabel*>(QStringLiteral("differenzaTotale")));

        clic(m_schermo->pulsantePrincipale());
        AnteprimaFatturaScreen* pagina = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(pagina = qobject_cast<AnteprimaFatturaScreen*>(BvNavigator::pages(m_schermo).value(0)),
                                 kAttesa);
        QVERIFY(pagina->totaliDocumento());
        QVERIFY(pagina->totaliDocumento()->text().startsWith(QStringLiteral("Totale del documento: ") + euro2(19032)));
        QVERIFY(pagina->totaliDocumento()->text().contains(QStringLiteral("Netto a pagare: ") + euro2(16032)));
        QVERIFY(!pagina->totaliDocumento()->text().contains(u"differenza"));
        BvNavigator::pop(pagina);
        settle();
    }

    void vediOriginaleSenzaRighe()
    {
        // An imported invoice: no payload of its own, the original at the intermediary.
        const QString id = emetti(QStringLiteral("26"));
        ValueMap mappa = mappaDettaglio(id);
        // Removed from the map only. The stored record is left alone, and from it the screen can
        // still find out that an original exists.
        mappa.remove(u"payload");
        apri(mappa);
        QTRY_VERIFY_WITH_TIMEOUT(m_schermo->originaleDisponibile(), kAttesa);
        QCOMPARE(m_schermo->pulsantePrincipale()->text(), QStringLiteral("Vedi la fattura"));
        // The chip is present but disabled: without a payload of its own the invoice cannot be
        // sent to the customer from here.
        QVERIFY(!chip(m_schermo, QStringLiteral("inviaCliente"))->isEnabled());
        clic(m_schermo->pulsantePrincipale());
        AnteprimaFatturaScreen* pagina = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(pagina = qobject_cast<AnteprimaFatturaScreen*>(BvNavigator::pages(m_schermo).value(0)),
                                 kAttesa);
        QCOMPARE(pagina->titolo(), QStringLiteral("Fattura 26"));
        QVERIFY(m_schermo->payloadOriginale());
        BvNavigator::pop(pagina);
        settle();
        // Counted once the first view has been closed. The second click must open the page and
        // leave this number unchanged, which shows that the original was kept by the screen.
        const qsizetype chiamate = fx.backend.proxy->count("fatturaOriginale");
        // The second view opens what the first one read.
        clic(m_schermo->pulsantePrincipale());
        QTRY_VERIFY(BvNavigator::pages(m_schermo).size() == 1);
        QCOMPARE(fx.backend.proxy->count("fatturaOriginale"), chiamate);
        // Nor does the original give the duplicate rows.
        BvNavigator::pop(BvNavigator::pages(m_schermo).first());
        settle();
        clic(chip(m_schermo, QStringLiteral("duplica")));
        QVERIFY(aspettaSnack(m_schermo, QStringLiteral("Dati insufficienti per duplicare questa fattura.")));
    }

    // The rows give the order of the check. An id in the map settles it without a read; otherwise
    // the stored record decides, where blanks do not count as an id and a response that is not a
    // map is ignored. A record that cannot be read counts as available, one that does not exist as
    // not available.
    void verificaOriginale_data()
    {
        QTest::addColumn<ValueMap>("salvata"); // empty: no stored document
        QTest::addColumn<QString>("openapiMappa");
        QTest::addColumn<bool>("letturaFallita");
        QTest::addColumn<bool>("disponibile");
        QTest::newRow("id nella mappa, nessuna lettura") << ValueMap{} << "sdi-1" << false << true;
        QTest::newRow("id nella risposta salvata")
            << ValueMap{{"rispostaSdi", ValueMap{{"id", "sdi-2"}}}} << "" << false << true;
        QTest::newRow("id di soli spazi") << ValueMap{{"rispostaSdi", ValueMap{{"id", "   "}}}} << "" << false << false;
        QTest::newRow("risposta non mappa, conta solo openapiId")
            << ValueMap{{"rispostaSdi", "sdi-3"}, {"openapiId", " "}} << "" << false << false;
        QTest::newRow("documento assente") << ValueMap{} << "" << false << false;
        QTest::newRow("lettura fallita: disponibile") << ValueMap{} << "" << true << true;
    }
    void verificaOriginale()
    {
        QFETCH(ValueMap, salvata);
        QFETCH(QString, openapiMappa);
        QFETCH(bool, letturaFallita);
        QFETCH(bool, disponibile);
        if (!salvata.isEmpty())
            scriviDoc(percorsoEmessa(QStringLiteral("f30")), salvata, false);
        // Makes the read of this record fail, which has to be told apart from the row where the
        // record is simply not there.
        if (letturaFallita)
            fx.backend.proxy->script("GET", "fatture_emesse/f30", {503, "{}"}, 1);
        ValueMap mappa = ScadenzaFattura::fromEmessaRaw(QStringLiteral("f30"),
                                                        ValueMap{{"numero", "30"}, {"totale", 10.0}})
                             .toDettaglioMap();
        if (!openapiMappa.isEmpty())
            mappa.insert(QStringLiteral("openapiId"), openapiMappa);
        // Cleared after the record has been written, so that the count below covers just the
        // requests made by the screen.
        fx.backend.proxy->requests.clear();
        apri(mappa);
        QVERIFY(fx.backend.proxy->waitIdle());
        settle();
        QCOMPARE(m_schermo->originaleDisponibile(), disponibile);
        // One read when the map has no id and none when it has one. The row with the failing read
        // expects one as well, so the screen must not try again.
        QCOMPARE(fx.backend.proxy->count("fatture_emesse/f30"), openapiMappa.isEmpty() ? 1 : 0);
        QCOMPARE(chip(m_schermo, QStringLiteral("salvaXml")) != nullptr, disponibile);
    }

    // The columns pick the path: xml chooses between saving the file and viewing it, a button name
    // means that a dialog is expected and pressed, otherwise a message is expected. A subject
    // means that exactly one file must have been shared at the end.
    void originaleDalServizio_data()
    {
        QTest::addColumn<RecordingProxy::Reply>("risposta");
        QTest::addColumn<bool>("xml");
        QTest::addColumn<QString>("bottoneDialogo");
        QTest::addColumn<QString>("messaggio");
        QTest::addColumn<QString>("soggetto");
        // A file that arrives whole but holds plain text instead of an invoice: decoding the
        // base64 works, and reading it as an invoice is what fails.
        const RecordingProxy::Reply illeggibile = risultato(
            ValueMap{{"origine", "sdi"},
                     {"xmlBase64", QString::fromLatin1(QByteArray("non una fattura").toBase64())},
                     {"contentType", "application/octet-stream"}});
        QTest::newRow("XML: solo dati")
            << risultato(ValueMap{{"origine", "sdi"}, {"payload", buildFatturaPayload(fatturaDiProva("29"))}}) << true
            << QString()
            << "Il servizio di fatturazione non ci ha consegnato il file originale, ma solo i dati da cui ricostruirlo: "
               "non vale come fattura elettronica. Scarica l'XML dal cassetto fiscale dell'Agenzia delle Entrate, in "
               "Fatture e Corrispettivi."
            << QString();
        // The service's own message for a refused request, on both actions.
        const RecordingProxy::Reply rifiuto = erroreFunzione(
            QStringLiteral("NOT_FOUND"), QStringLiteral("L'originale di questo documento non è disponibile."), 404);
        QTest::newRow("XML: rifiutato") << rifiuto << true << QString()
                                        << "L'originale di questo documento non è disponibile." << QString();
        QTest::newRow("vedi: rifiutato") << rifiuto << false << QString()
                                         << "L'originale di questo documento non è disponibile." << QString();
        QTest::newRow("vedi: file illeggibile, Chiudi") << illeggibile << false << "Chiudi" << QString() << QString();
        QTest::newRow("vedi: file illeggibile, Salva il file")
            << illeggibile << false << "Salva il file" << QString() << "Fattura 29";
    }
    void originaleDalServizio()
    {
        QFETCH(RecordingProxy::Reply, risposta);
        QFETCH(bool, xml);
        QFETCH(QString, bottoneDialogo);
        QFETCH(QString, messaggio);
        QFETCH(QString, soggetto);
        ValueMap mappa = ScadenzaFattura::fromEmessaRaw(QStringLiteral("f29"),
                                                        ValueMap{{"numero", "29"}, {"totale", 100.0}})
                             .toDettaglioMap();
        // With the id already in the map the original counts as available at once, without a
        // stored record f29. That is why the next check needs no wait.
        mappa.insert(QStringLiteral("openapiId"), QStringLiteral("sdi-29"));
        apri(mappa);
        QVERIFY(m_schermo->originaleDisponibile());
        QCOMPARE(m_schermo->pulsantePrincipale()->text(), QStringLiteral("Vedi la fattura"));
        fx.backend.proxy->script("POST", "fatturaOriginale", risposta, 1);
        if (xml) {
            clic(chip(m_schermo, QStringLiteral("salvaXml")));
            // The pressed control tells its own progress, so the label to look at depends on the
            // action. Both must be back at their resting text at the end.
            QCOMPARE(chip(m_schermo, QStringLiteral("salvaXml"))->text(), QStringLiteral("Scarico il file…"));
        } else {
            clic(m_schermo->pulsantePrincipale());
            QCOMPARE(m_schermo->pulsantePrincipale()->text(), QStringLiteral("Scarico il documento…"));
        }
        if (!bottoneDialogo.isEmpty()) {
            BvDialog* d = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(d = overlay<BvDialog>(m_schermo), kAttesa);
            QCOMPARE(d->title(), QStringLiteral("Documento scaricato"));
            // Why the file cannot be shown is said in the dialog's own words.
            bool motivo = false;
            // The dialog's text is spread over several labels whose order is not fixed here, so it
            // is enough that one of them contains the reason.
            for (const BvLabel* l : d->findChildren<BvLabel*>())
                motivo = motivo || l->text().contains(QStringLiteral(
                                       "leggibile. Il file non contiene una fattura elettronica. Posso"));
            QVERIFY(motivo);
            clic(pulsante(d, bottoneDialogo));
        } else {
            QVERIFY(aspettaSnack(m_schermo, messaggio, kAttesa));
        }
        // Common to each row: after a refusal, a message or a dialog the screen must be usable
        // again, with no page left open.
        QTRY_VERIFY_WITH_TIMEOUT(m_schermo->pulsantePrincipale()->text() == QStringLiteral("Vedi la fattura"), kAttesa);
        QCOMPARE(chip(m_schermo, QStringLiteral("salvaXml"))->text(), QStringLiteral("Salva XML"));
        QCOMPARE(condivisioni().files.size(), soggetto.isEmpty() ? 0 : 1);
        if (!soggetto.isEmpty()) {
            QCOMPARE(condivisioni().files.first().subject, soggetto);
            QCOMPARE(QFileInfo(condivisioni().files.first().pathOrText).fileName(), QStringLiteral("fattura_29.xml"));
        }
        QVERIFY(BvNavigator::pages(m_schermo).isEmpty());
    }

    void duplicaNelEditor()
    {
        const QString id = emetti(QStringLiteral("27"));
        apriEmessa(id);
        clic(chip(m_schermo, QStringLiteral("duplica")));
        FatturaNuovaScreen* editor = nullptr;
        QTRY_VERIFY(editor = qobject_cast<FatturaNuovaScreen*>(BvNavigator::pages(m_schermo).value(0)));
        const EditorFattura& s = editor->stato();
        // Taken from the detail screen that stays below the editor, to compare the duplicated rows
        // with their source.
        const PayloadFattura payload = *m_schermo->payload();
        QCOMPARE(s.cliente.denominazione, QStringLiteral("Lumen Prova Software S.r.l."));
        QCOMPARE(s.cliente.piva, std::optional<QString>(QStringLiteral("09876543217")));
        QCOMPARE(s.righe, righeDaPayload(payload));
        QCOMPARE(s.righe.first().natura, std::optional<QString>(QStringLiteral("N2.2")));
        // Neither id may be set: a duplicate is a new document, and an id would tie it to the
        // invoice it was copied from.
        QVERIFY(!s.modificaId && !s.origineId);
        // The number is compared only once the editor's actions are on, when its loading is over;
        // before that a different number would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(editor->sessione()->azioniAttive(), kAttesa);
        QVERIFY(s.numero != QStringLiteral("27"));
    }

    // Where vero is set no reply is scripted, so the request reaches the local backend and the
    // empty reply in the row is not used. A row without a message and without vero is the case of
    // a link that is shared but not opened.
    void linkCarta_data()
    {
        QTest::addColumn<bool>("vero");
        QTest::addColumn<RecordingProxy::Reply>("risposta");
        QTest::addColumn<QString>("messaggio");
        QTest::newRow("pagina della sandbox") << true << RecordingProxy::Reply{} << QString();
        QTest::newRow("risposta senza link")
            << false << risultato(ValueMap{{"altro", "x"}}) << "Non sono riuscito a generare il link.";
        QTest::newRow("risposta non mappa")
            << false << risultato(Value(QStringLiteral("ok"))) << "Non sono riuscito a generare il link.";
        QTest::newRow("indirizzo non web")
            << false << risultato(ValueMap{{"checkoutUrl", "javascript:alert(1)"}}) << QString();
    }
    void linkCarta()
    {
        QFETCH(bool, vero);
        QFETCH(RecordingProxy::Reply, risposta);
        QFETCH(QString, messaggio);
        const QString id = emetti(QStringLiteral("28"));
        apriEmessa(id);
        // init() has switched the feature off, so the chip must be missing first. It appears after
        // the setting changes and the same map is set again, which makes the screen build its
        // actions anew.
        QVERIFY(!chip(m_schermo, QStringLiteral("linkCarta")));
        abilitaCarta(true);
        m_schermo->setFattura(m_schermo->fattura());
        settleLayouts();
        if (!vero)
            fx.backend.proxy->script("POST", "avviaPagamentoFatturaMypos", risposta, 1);
        clic(chip(m_schermo, QStringLiteral("linkCarta")));
        QVERIFY(m_schermo->occupato());
        QCOMPARE(chip(m_schermo, QStringLiteral("linkCarta"))->text(), QStringLiteral("Genero il link…"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_schermo->occupato(), kAttesa);
        const ValueMap inviato =
            Json::parseObject(fx.backend.proxy->last("avviaPagamentoFatturaMypos").body).value(u"data").toMap();
        // The request carries the id of the invoice and nothing else: no amount or customer is
        // sent from the screen.
        QCOMPARE(inviato, (ValueMap{{"fatturaId", id}}));
        if (!messaggio.isEmpty()) {
            QVERIFY(aspettaSnack(m_schermo, messaggio));
            QVERIFY(browser().opened.isEmpty());
            return;
        }
        if (!vero) { // shared as text, never opened
            QCOMPARE(condivisioni().texts.size(), 1);
            QVERIFY(browser().opened.isEmpty());
            QVERIFY(
                aspettaSnack(m_schermo, QStringLiteral("Messaggio con il link di pagamento copiato negli appunti.")));
            return;
        }
        QVERIFY(aspettaSnack(m_schermo, QStringLiteral("Messaggio con il link di pagamento copiato negli appunti; la "
                                                       "pagina è aperta nel browser.")));
        QCOMPARE(browser().opened.size(), 1);
        const QUrl url = browser().opened.first();
        QVERIFY2(url.scheme().startsWith(u"http"), qPrintable(url.toString()));
        QCOMPARE(condivisioni().texts.size(), 1);
        // The address in the message must be the very one the browser opened, so that the customer
        // gets the page the user has seen.
        QCOMPARE(condivisioni().texts.first().pathOrText,
                 QStringLiteral("Puoi pagare la fattura n. 28 con carta qui: ") + url.toString());
        QCOMPARE(condivisioni().texts.first().subject, QStringLiteral("Pagamento fattura"));
    }

    void senzaIdNienteScritture_data()
    {
        QTest::addColumn<bool>("idVuoto");
        QTest::newRow("id assente") << false;
        QTest::newRow("id vuoto") << true;
    }
    // Without an id there is no record to write to, so the actions that would change or charge the
    // invoice must be missing. Not even a read may go out.
    void senzaIdNienteScritture()
    {
        QFETCH(bool, idVuoto);
        // Switched on so that the missing card-payment chip can be put down to the missing id and
        // not to the setting.
        abilitaCarta(true);
        ValueMap mappa = ScadenzaFattura::fromEmessaRaw(QString(), ValueMap{{"numero", "5"},
                                                                            {"totale", 100.0},
                                                                            {"clienteNome", "Bar Sport"}})
                             .toDettaglioMap();
        // The conversion of an empty id leaves an empty entry in the map. Removing the entry gives
        // the second case, a map that has no id at all.
        if (!idVuoto)
            mappa.remove(u"id");
        fx.backend.proxy->requests.clear();
        apri(mappa);
        QVERIFY(fx.backend.proxy->waitIdle());
        QVERIFY(!m_schermo->pulsantePagata());
        QVERIFY(!m_schermo->accontiCard());
        QVERIFY(!chip(m_schermo, QStringLiteral("linkCarta")));
        QVERIFY(!m_schermo->originaleDisponibile());
        QCOMPARE(fx.backend.proxy->requests.size(), 0);
    }
};

// Supplies main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so the moc output has to be included after it.
QTEST_MAIN(TestFatturaDettaglioScreen)
#include "test_fattura_dettaglio_screen.moc"
