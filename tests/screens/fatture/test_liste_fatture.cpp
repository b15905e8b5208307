// The invoices page and the three invoice lists against the local backend
// (demo year and small accounts of their own), offscreen, with real clicks.
#include "screens/primanota/righe_dipinte.h"
#include "support/backend_fixture.h"
#include "support/local_backend_process.h"
#include "support/recording_proxy.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "support/wait_for.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/models/acconto.h"
#include "platform/clock.h"
#include "screens/fatture/codice_sdi_card.h"
#include "screens/fatture/fatture_hub_screen.h"
#include "screens/fatture/fatture_model.h"
#include "screens/fatture/lista_documenti_view.h"
#include "screens/fatture/liste_fatture.h"
#include "screens/fatture/ricevute_section.h"
#include "screens/fatture/ricostruisci_card.h"
#include "screens/fatture/scadenzario_card.h"
#include "services/anagrafica/clienti_service.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_navigator.h"
#include "widgets/bv_stato_pagina.h"
#include "widgets/bv_voce.h"
#include "widgets/liquid_glass_button.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// Drives the invoices page and its lists as a user would, checking what they show after loads,
// clicks, searches and failed requests. Most tests sign up a new account, write records straight
// into its collections with the builders below, then show a widget that must load them through the
// recording proxy. The demo tests sign in to the seeded account instead and count on its contents.
// A single window is held at a time, and the clock is pinned before each run so that due dates are
// judged against a fixed day. The metatype declared here lets lists of records travel as test data
// columns.
Q_DECLARE_METATYPE(QList<ValueMap>)

using namespace TestUi;

namespace {

const QString kEmailDemo = QStringLiteral("forfettario@brivana.local");
const QString kPasswordDemo = QStringLiteral("demo-forfettario-2026");
// The day the demo year is seen from.
const QDate kOggi(2026, 12, 16);
// Milliseconds given to waits that depend on the backend. The plain QTRY macros stop after their
// own default of five seconds.
constexpr int kAttesa = 20000;

// Month comes first, then day: giorno(11, 2) is 2 November 2026 at ten in the morning, local time.
QDateTime giorno(int mese, int g, int anno = 2026)
{
    return QDateTime(QDate(anno, mese, g), QTime(10, 0));
}

// An issued invoice record due on its own date; `id` goes in the path, not the record.
ValueMap emessa(const QString& id, const QString& numero, const QString& cliente, const QDateTime& data, double totale)
{
    // One instalment for the whole total, due on the invoice date. An invoice of 2 November is
    // therefore overdue on 16 December, while one of 20 December is not.
    const ValueMap rata{{"scadenza", data}, {"importo", totale}};
    const ValueMap pagamento{{"rate", ValueList{rata}}};
    // "_id" travels inside the map only as far as scrivi(), which takes it out before writing.
    return ValueMap{{"_id", id},
                    {"numero", numero},
                    {"data", data},
                    {"clienteNome", cliente},
                    {"imponibile", totale},
                    {"imposta", 0.0},
                    {"totale", totale},
                    {"tipoDocumento", "TD01"},
                    {"pagata", false},
                    {"createdAt", data},
                    {"payload", ValueMap{{"pagamento", pagamento}}}};
}

// A received register entry.
ValueMap ricevuta(const QString& id, const QDateTime& data, double importo, const QString& fornitore = {},
                  const QString& numero = {})
{
    // VAT is zero, so net and gross are the same amount, and the due date is the entry's own date.
    ValueMap m{{"_id", id},          {"data", data},    {"imponibile", importo}, {"iva", 0.0},
               {"importo", importo}, {"emessa", false}, {"scadenza", data}};
    // Without a supplier or a number the key is left out altogether, not written as an empty
    // string; the test with the "anonima" entry depends on it.
    if (!fornitore.isEmpty())
        m.insert(QStringLiteral("controparteNome"), fornitore);
    if (!numero.isEmpty())
        m.insert(QStringLiteral("numero"), numero);
    return m;
}

// Takes the map by value and returns the changed copy, so a shared record such as a base invoice
// stays as it was. An existing key is replaced: con(emessa(...), "pagata", true) overrides the
// false set by emessa().
ValueMap con(ValueMap m, const QString& chiave, const Value& valore)
{
    m.insert(chiave, valore);
    return m;
}

// The point is in viewport coordinates, so clicks must be sent to the viewport and not to the list
// itself. The row has to be scrolled into view first.
QPoint centroRiga(QListView* lista, int riga)
{
    return lista->visualRect(lista->model()->index(riga, 0)).center();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one named before the suffix. init() and cleanup() surround every row,
// not just every test. The order matters here because the last test uses up files of the demo
// inbox.
class TestListeFatture : public QObject
{
    Q_OBJECT

    BackendFixture f;
    // The window under test. Assigning a new one destroys the one before it, so pointers to
    // widgets shown earlier must not be used after another mostra().
    std::unique_ptr<QWidget> m_finestra;

    // Blocks until the sign-in is over, so that a screen built next already finds the demo user.
    // Tests that need an empty account call f.signUp() instead.
    void accediDemo() { TestWait::waitFor(RestBackend::instance().auth().signIn(kEmailDemo, kPasswordDemo)); }
    // Records of a new account: each map's "_id" is its document id.
    void scrivi(const QString& collezione, const QList<ValueMap>& documenti)
    {
        // The loop copies each map on purpose: taking "_id" out must not alter the caller's
        // records.
        for (ValueMap d : documenti) {
            const QString id = d.value(u"_id").toString();
            d.remove(QStringLiteral("_id"));
            // The path is built from the signed-in user, so a sign-up or sign-in must come before
            // any call.
            scriviDoc(QStringLiteral("users/%1/%2/%3").arg(uidCorrente(), collezione, id), d, false);
        }
    }
    // Returns the pointer it was given, typed, so that a test can create, show and keep a screen
    // in one statement. The layouts are settled before returning because clicks and visibility
    // checks need final geometry.
    template <typename T> T* mostra(T* screen, QSize size = kFinestra)
    {
        m_finestra = finestra(screen, size);
        settleLayouts();
        return screen;
    }
    ListaDocumentiView* listaCaricata(ListaDocumentiView* lista, QSize size = kFinestra)
    {
        mostra(lista, size);
        // QTRY_VERIFY leaves the enclosing function with a bare return, which a function returning
        // a pointer doesn't allow, hence the lambda. On a timeout only the lambda is left: the
        // test is marked as failed, but the caller still gets the list and goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(lista->caricato(), kAttesa); }();
        settleLayouts();
        return lista;
    }
    void clicRiga(ListaDocumentiView* lista, int riga)
    {
        clic(lista->lista()->viewport(), centroRiga(lista->lista(), riga));
    }
    // Names are read from the model top to bottom, so a comparison checks the order and the search
    // filter together.
    QStringList controparti(const ListaDocumentiView* lista) const
    {
        QStringList out;
        for (int i = 0; i < lista->modello()->rowCount(); ++i)
            out << lista->modello()->fattura(i).controparte();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        installTheme();
        // A failed start here makes Qt Test skip all the test functions, and the message carries
        // the fixture's own error.
        QVERIFY2(f.start(LocalBackendProcess::demoSeedFile()), qPrintable(f.error));
    }
    void init()
    {
        f.reset();
        // Pinned again before each row: open, overdue and "of the year" are all judged from 16
        // December 2026.
        f.clock->setNow(QDateTime(kOggi, QTime(10, 0)));
    }
    void cleanup()
    {
        // Runs after failed rows as well. The window goes before the next reset, and scripted
        // replies are dropped so that a simulated outage can't reach the following test.
        m_finestra.reset();
        f.proxy->clearScripts();
    }
    void cleanupTestCase() { f.stop(); }

    void hubCountsOpenAndOverdue_data()
    {
        QTest::addColumn<QList<ValueMap>>("emesse");
        QTest::addColumn<QList<ValueMap>>("passive");
        QTest::addColumn<QString>("pillola");
        QTest::addColumn<QString>("daIncassare");
        QTest::addColumn<QString>("contoIncassare");
        QTest::addColumn<QString>("daPagare");
        QTest::addColumn<QString>("contoPagare");
        const ValueMap scaduta = emessa("f1", "1", "Forno Rossi", giorno(11, 2), 500);
        // The pill adds both sides: one invoice due on 2 November and one entry due on 10 November
        // give "2 scadute", while each side counts its own "1 aperta". The amounts hold a
        // non-breaking space before the euro sign, and an ordinary space would not compare equal.
        QTest::newRow("one overdue a side")
            << QList<ValueMap>{scaduta} << QList<ValueMap>{ricevuta("p1", giorno(11, 10), 200, "Enel")} << "2 scadute"
            << "500\u00a0€"
            << "1 aperta"
            << "200\u00a0€"
            << "1 aperta";
        // A count of one takes the singular "scaduta", and the side without entries still reads
        // zero instead of staying blank.
        QTest::newRow("exactly one overdue") << QList<ValueMap>{scaduta} << QList<ValueMap>{} << "1 scaduta"
                                             << "500\u00a0€"
                                             << "1 aperta"
                                             << "0\u00a0€"
                                             << "0 aperte";
        // Partly paid and not yet due: the full total counts, not the residual.
        const ValueMap acconto = Acconto{giorno(12, 1), 300, std::nullopt}.toMap();
        // Due on 20 December, four days ahead, so the pill is empty. With 300 of 1000 paid, the
        // card still shows 1.000 € and not 700 €.
        QTest::newRow("partly paid counts its full total")
            << QList<ValueMap>{con(emessa("f2", "2", "Bar Bianchi", giorno(12, 20), 1000), "acconti",
                                   ValueList{acconto})}
            << QList<ValueMap>{} << ""
            << "1.000\u00a0€"
            << "1 aperta"
            << "0\u00a0€"
            << "0 aperte";
        // The paid flag wins over the date: due on 1 October, yet it adds nothing to the pill, the
        // amount or the count.
        QTest::newRow("a settled overdue invoice is neither open nor overdue")
            << QList<ValueMap>{con(emessa("f3", "3", "Ottica Verdi", giorno(10, 1), 800), "pagata", true)}
            << QList<ValueMap>{} << ""
            << "0\u00a0€"
            << "0 aperte"
            << "0\u00a0€"
            << "0 aperte";
    }
    void hubCountsOpenAndOverdue()
    {
        QFETCH(QList<ValueMap>, emesse);
        QFETCH(QList<ValueMap>, passive);
        QFETCH(QString, pillola);
        f.signUp();
        scrivi(QStringLiteral("fatture_emesse"), emesse);
        scrivi(QStringLiteral("fatture"), passive);
        auto* hub = mostra(new FattureHubScreen);
        ScadenzarioCard* card = hub->scadenzario();
        // Some rows expect an empty pill, which a card still waiting for its data could show too.
        // Letting the requests finish first keeps the comparison from passing too early.
        QVERIFY(f.proxy->waitIdle());
        QTRY_COMPARE(card->testoPillola(), pillola);
        // QTEST compares once with the named column of the current row and doesn't retry, so these
        // lines rely on the waits above.
        QTEST(card->daIncassare(), "daIncassare");
        QTEST(card->contoIncassare(), "contoIncassare");
        QTEST(card->daPagare(), "daPagare");
        QTEST(card->contoPagare(), "contoPagare");
        // The card opens the schedule over the page.
        clic(card);
        QCOMPARE(BvNavigator::pages(hub).size(), 1);
        QCOMPARE(BvNavigator::pages(hub).first()->objectName(), QStringLiteral("scadenzarioScreen"));
    }

    void rebuildCard_data()
    {
        QTest::addColumn<QList<ValueMap>>("registro");
        QTest::addColumn<QString>("titolo");
        // Both rows hold the same issued invoice, which the register lacks. Only the title
        // changes, depending on whether the register already has some other issued entry.
        QTest::newRow("register empty") << QList<ValueMap>{} << "Recupera le fatture già emesse";
        QTest::newRow("register with issued entries")
            << QList<ValueMap>{con(ricevuta("em_2026_9", giorno(3, 1), 90, "Cliente"), "emessa", true)}
            << "Ricostruisci il calcolo dalle fatture emesse";
    }
    void rebuildCard()
    {
        QFETCH(QList<ValueMap>, registro);
        QFETCH(QString, titolo);
        f.signUp();
        scrivi(QStringLiteral("fatture_emesse"), {emessa("f1", "7", "Forno Rossi", giorno(4, 3), 610)});
        scrivi(QStringLiteral("fatture"), registro);
        auto* hub = mostra(new FattureHubScreen);
        RicostruisciCard* card = hub->ricostruisci();
        // The card is offered because invoice 7 of 3 April is among the issued ones but has no
        // entry in the register.
        QTRY_VERIFY_WITH_TIMEOUT(card->mostrata(), kAttesa);
        QVERIFY(card->isVisible());
        QCOMPARE(card->titolo(), titolo);
        QCOMPARE(card->recupera()->text(), QStringLiteral("RECUPERA"));
        clic(card->recupera());
        BvDialog* dialogo = nullptr;
        // The assignment sits inside the condition so that the pointer found by the last
        // successful poll is kept for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((dialogo = overlay<BvDialog>(hub)) != nullptr, kAttesa);
        QCOMPARE(dialogo->title(), QStringLiteral("Archivio aggiornato"));
        QVERIFY(testo(dialogo, QStringLiteral("Ho ripreso 1 fattura già emesse. Ora le trovi nel calcolo IVA e nel "
                                              "salvadanaio.")));
        // Once the invoice is in the register there is nothing left to recover, so the card goes
        // away even before the dialog is closed.
        QVERIFY(!card->isVisible());
        // The id is derived from the invoice's date and number, which lets the test find the new
        // register entry without listing the collection.
        QVERIFY(leggiDoc(QStringLiteral("users/%1/fatture/%2")
                             .arg(uidCorrente(), FatturaDoc::idEmessa(giorno(4, 3), QStringLiteral("7")))));
        clic(pulsante(dialogo, QStringLiteral("Ok")));
        QTRY_VERIFY(!overlay<BvDialog>(hub));
    }

    void receivedSectionListsTheNewestFifteenOfTheYear()
    {
        f.signUp();
        {
            // Nothing received yet: the SdI code card explains how.
            auto* hub = mostra(new FattureHubScreen);
            // The rebuild card is expected to stay hidden, which would also hold before any answer
            // arrives. Waiting for the proxy to go idle makes the negative checks meaningful.
            QVERIFY(f.proxy->waitIdle());
            QTRY_VERIFY(hub->ricevute()->caricata());
            QVERIFY(hub->ricevute()->mostraCodiceSdi());
            QVERIFY(hub->ricevute()->findChild<CodiceSdiCard*>()->isVisible());
            // No issued invoices: the rebuild card never shows.
            QVERIFY(!hub->ricostruisci()->mostrata());
            QVERIFY(!hub->ricostruisci()->isVisible());
        }
        QList<ValueMap> voci;
        // Dates grow with i: 1 gives 2 January, 5 gives 6 March and 19 gives 20 October, since 1 +
        // 19 / 2 is 10 in integer division. Amounts run from 101 to 119.
        for (int i = 1; i <= 19; ++i)
            voci << ricevuta(QStringLiteral("r%1").arg(i), giorno(1 + i / 2, 1 + i), 100 + i,
                             QStringLiteral("Fornitore %1").arg(i), QStringLiteral("A-%1").arg(i));
        voci << ricevuta(QStringLiteral("anonima"), giorno(12, 15), 42.5);
        voci << ricevuta(QStringLiteral("vecchia"), giorno(12, 30, 2025), 9999, QStringLiteral("Anno scorso"));
        scrivi(QStringLiteral("fatture"), voci);
        auto* hub = mostra(new FattureHubScreen);
        RicevuteSection* sezione = hub->ricevute();
        QTRY_VERIFY_WITH_TIMEOUT(sezione->caricata(), kAttesa);
        // The year has twenty entries, nineteen numbered and one anonymous. The fifteen newest are
        // the anonymous one and numbers 19 down to 6.
        QCOMPARE(sezione->righe().size(), 15);
        QVERIFY(!sezione->mostraCodiceSdi());
        // Newest first: the entry without supplier and number heads the list.
        QCOMPARE(sezione->righe().first().id, QStringLiteral("anonima"));
        for (qsizetype i = 1; i < sezione->righe().size(); ++i)
            QVERIFY(sezione->righe().at(i - 1).data >= sezione->righe().at(i).data);
        // An entry with no supplier name is shown under the generic word "Fornitore".
        QVERIFY(testo(sezione, QStringLiteral("Fornitore")));
        QVERIFY(testo(sezione, QStringLiteral("15/12/2026")));
        QVERIFY(testo(sezione, QStringLiteral("42,50\u00a0€")));
        QVERIFY(testo(sezione, QStringLiteral("Fornitore 19")));
        // The second line joins date and number: i = 19 gives 20 October and "A-19".
        QVERIFY(testo(sezione, QStringLiteral("20/10/2026 · n. A-19")));
        // The oldest five of the year and last year's entry stay out.
        QVERIFY(!testo(sezione, QStringLiteral("Fornitore 5")));
        QVERIFY(!testo(sezione, QStringLiteral("Anno scorso")));
    }

    void invoiceListSearchesByCustomerAndNumber_data()
    {
        QTest::addColumn<QString>("ricerca");
        QTest::addColumn<QStringList>("attese");
        // Expected names follow the dates from newest to oldest: September, May, February.
        QTest::newRow("nothing typed") << "" << QStringList{"Ottica Verdi", "Bar Bianchi", "Forno Rossi"};
        QTest::newRow("blanks only") << "   " << QStringList{"Ottica Verdi", "Bar Bianchi", "Forno Rossi"};
        // The search ignores case and the blanks around the text.
        QTest::newRow("customer, other case and blanks") << "  fORNO " << QStringList{"Forno Rossi"};
        // "12" is the whole number of one invoice and part of "2026/112", so both match; "7"
        // doesn't.
        QTest::newRow("part of a number") << "12" << QStringList{"Ottica Verdi", "Forno Rossi"};
        QTest::newRow("no match") << "Zeta" << QStringList{};
    }
    void invoiceListSearchesByCustomerAndNumber()
    {
        QFETCH(QString, ricerca);
        QFETCH(QStringList, attese);
        f.signUp();
        scrivi(QStringLiteral("fatture_emesse"),
               {emessa("a", "12", "Forno Rossi", giorno(2, 1), 100), emessa("b", "7", "Bar Bianchi", giorno(5, 1), 200),
                emessa("c", "2026/112", "Ottica Verdi", giorno(9, 1), 300)});
        ListaDocumentiView* lista = listaCaricata(ListeFatture::emesse(nullptr));
        clic(lista->campoRicerca());
        // The qualifier is required: the member scrivi(), which writes records, hides the typing
        // helper of the same name.
        TestUi::scrivi(lista->campoRicerca(), ricerca);
        // Compared without a retry, so the filter must have been applied by the time the typing
        // helper returns.
        QCOMPARE(controparti(lista), attese);
        // "Zeta" is the only row that expects no names, which is why the message can be spelled
        // out. With matches, vuoto() is null.
        if (attese.isEmpty()) {
            QVERIFY(lista->vuoto());
            QVERIFY(testo(lista->vuoto(), QStringLiteral("Nessun risultato per \"Zeta\"")));
            QVERIFY(testo(lista->vuoto(), QStringLiteral("Cerca per nome del cliente o per numero del documento.")));
        } else {
            QVERIFY(!lista->vuoto());
            QVERIFY(lista->lista()->isVisible());
        }
    }

    void cardsShowCreditNotesAndSettledInvoices()
    {
        f.signUp();
        // The note without a customer is dated July and the other June, so the nameless one is row
        // 0.
        scrivi(QStringLiteral("fatture_emesse"),
               {con(emessa("n1", "1", "Forno Rossi", giorno(6, 1), -120), "tipoDocumento", "TD04"),
                con(emessa("n2", "2", "", giorno(7, 1), 0), "tipoDocumento", "TD04")});
        ListaDocumentiView* note = listaCaricata(ListeFatture::noteCredito(nullptr));
        QCOMPARE(note->modello()->rowCount(), 2);
        const QAbstractItemModel* m = note->modello();
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("—"));
        // The minus comes from the document being a credit note, not from the value: a total of 0
        // still reads −0,00. A stored −120 shows a single minus, not two.
        QCOMPARE(m->index(0, 0).data(FattureModel::RuoloImporto).toString(), QStringLiteral("−0,00\u00a0€"));
        QCOMPARE(m->index(1, 0).data(FattureModel::RuoloImporto).toString(), QStringLiteral("−120,00\u00a0€"));
        QCOMPARE(m->index(1, 0).data(FattureModel::RuoloRiga).toString(), QStringLiteral("N. 1 · 01/06/2026"));
        QVERIFY(m->index(1, 0).data(FattureModel::RuoloNotaCredito).toBool());
    }

    // A name cut with "…" on the card is read whole on hover; one that fits has no tooltip.
    void longNameIsElidedWithTooltip()
    {
        f.signUp();
        const QString lungo = QStringLiteral("Alba Immobiliare Sviluppo Territoriale e Gestione Condomini Srl");
        scrivi(QStringLiteral("fatture_emesse"), {con(emessa("a", "1", lungo, giorno(6, 1), 2059.85), "pagata", true),
                                                  emessa("b", "2", "Bar Bianchi", giorno(7, 1), 200)});
        ListaDocumentiView* lista = listaCaricata(ListeFatture::emesse(nullptr), QSize(1280, 720));
        QCOMPARE(lista->modello()->rowCount(), 2);
        QListView* vista = lista->lista();
        for (int r = 0; r < 2; ++r) {
            const QModelIndex i = vista->model()->index(r, 0);
            // The row is brought into view before its rectangle is read, so that the hover point
            // falls on a painted card.
            vista->scrollTo(i);
            const QString nome = i.data().toString();
            // Newest first puts the short name in row 0 and the long one in row 1. The expected
            // text is picked by name, so the loop doesn't depend on that order.
            const QString atteso = nome == lungo ? lungo : QString();
            QCOMPARE(RigheDipinte::suggerimento(vista, vista->visualRect(i).center()), atteso);
        }
    }

    void emptyListsShowTheirOwnState()
    {
        f.signUp();
        ListaDocumentiView* emesse = listaCaricata(ListeFatture::emesse(nullptr));
        QVERIFY(emesse->vuoto());
        QVERIFY(testo(emesse->vuoto(), QStringLiteral("Nessuna fattura emessa.")));
        // The received list explains the SdI code instead, until something is searched.
        ListaDocumentiView* ricevute = listaCaricata(ListeFatture::ricevute(nullptr));
        QVERIFY(ricevute->vuoto());
        QVERIFY(ricevute->vuoto()->findChild<CodiceSdiCard*>());
        // Typing swaps the explanation for the "no result" message, although the list was empty
        // before the search as well.
        TestUi::scrivi(ricevute->campoRicerca(), QStringLiteral("enel"));
        QVERIFY(testo(ricevute->vuoto(), QStringLiteral("Nessun risultato per \"enel\"")));
        QVERIFY(!ricevute->vuoto()->findChild<CodiceSdiCard*>());
    }

    void aFailedLoadIsAnErrorWithRetry()
    {
        f.signUp();
        scrivi(QStringLiteral("fatture_emesse"), {emessa("a", "12", "Forno Rossi", giorno(2, 1), 100)});
        RecordingProxy::Reply guasto;
        guasto.status = 503;
        guasto.body = R"({"error":{"code":503,"status":"UNAVAILABLE","message":"backend giù"}})";
        // Set after the record is written and before the list is built, so that the list's first
        // query meets the 503.
        f.proxy->script("POST", ":runQuery", guasto);
        auto* lista = ListeFatture::emesse(nullptr);
        mostra(lista);
        QTRY_COMPARE_WITH_TIMEOUT(lista->statoPagina()->stato(), BvStatoPagina::Stato::Errore, kAttesa);
        QVERIFY(!lista->statoPagina()->testoErrore().isEmpty());
        // A failed load must not look like an empty archive: neither the empty state nor its
        // sentence may appear.
        QVERIFY(!lista->vuoto());
        QVERIFY(!testo(lista, QStringLiteral("Nessuna fattura emessa.")));
        // The script is removed before the click, so that the retry reaches the real backend.
        f.proxy->clearScripts();
        clic(lista->statoPagina()->riprova());
        QTRY_VERIFY_WITH_TIMEOUT(lista->caricato() && lista->statoPagina()->stato() == BvStatoPagina::Stato::Contenuto,
                                 kAttesa);
        QCOMPARE(controparti(lista), QStringList{"Forno Rossi"});

        // The page's summaries say the same instead of reading 0 €. The year the session holds
        // is read again after writes it cannot see, and that read fails.
        RestBackend::instance().notifyChanged();
        f.proxy->script("POST", ":runQuery", guasto);
        auto* hub = mostra(new FattureHubScreen);
        // Both summaries must report the failure, each with its own error state, before either is
        // retried.
        QTRY_VERIFY_WITH_TIMEOUT(hub->scadenzario()->inErrore() && hub->ricevute()->inErrore(), kAttesa);
        QVERIFY(!hub->scadenzario()->testoErrore().isEmpty());
        // The SdI code card means that nothing has been received, which a failed read can't tell.
        QVERIFY(!hub->ricevute()->mostraCodiceSdi());
        f.proxy->clearScripts();
        clic(hub->scadenzario()->riprova());
        QTRY_VERIFY_WITH_TIMEOUT(!hub->scadenzario()->inErrore(), kAttesa);
        // Leaving the error state and showing the new count may not happen together, so the count
        // has its own wait.
        QTRY_COMPARE_WITH_TIMEOUT(hub->scadenzario()->contoIncassare(), QStringLiteral("1 aperta"), kAttesa);
        // Each summary is retried on its own. This account has no received invoices, so a
        // successful read ends with the SdI code card.
        clic(hub->ricevute()->riprova());
        QTRY_VERIFY_WITH_TIMEOUT(hub->ricevute()->mostraCodiceSdi(), kAttesa);
    }

    void twoPanesWideOnePaneNarrow_data()
    {
        QTest::addColumn<QSize>("finestra");
        QTest::addColumn<bool>("duePannelli");
        QTest::newRow("1280 wide") << QSize(1280, 800) << true;
        QTest::newRow("800 wide") << QSize(800, 800) << false;
    }
    void twoPanesWideOnePaneNarrow()
    {
        // The local named finestra hides the window helper of that name inside this method, which
        // opens its window through listaCaricata() instead.
        QFETCH(QSize, finestra);
        QFETCH(bool, duePannelli);
        f.signUp();
        scrivi(QStringLiteral("fatture_emesse"), {emessa("a", "12", "Forno Rossi", giorno(2, 1), 100),
                                                  emessa("b", "7", "Bar Bianchi", giorno(5, 1), 200)});
        ListaDocumentiView* lista = listaCaricata(ListeFatture::emesse(nullptr), finestra);
        QCOMPARE(lista->pannelli()->showsTwoPanes(), duePannelli);
        // Row 0 is the newer invoice "b" of 1 May, and row 1 is "a" of 1 February.
        clicRiga(lista, 0);
        if (!duePannelli) {
            // The detail opens as a page of its own; nothing is selected.
            QCOMPARE(BvNavigator::pages(lista).size(), 1);
            QVERIFY(!lista->selezionata());
            BvNavigator::pop(BvNavigator::pages(lista).first());
            return;
        }
        QVERIFY(BvNavigator::pages(lista).isEmpty());
        QVERIFY(testo(lista, QStringLiteral("Bar Bianchi")));
        QCOMPARE(lista->selezionata()->id(), QStringLiteral("b"));
        // A QPointer turns null when its widget is destroyed, which is how the test later sees
        // that the old detail is really gone.
        QPointer<QWidget> primo = lista->dettaglio();
        QVERIFY(primo && primo->isVisible());
        QVERIFY(lista->modello()->index(0, 0).data(FattureModel::RuoloSelezionato).toBool());
        // The same card keeps its detail; another one gets a fresh one.
        clicRiga(lista, 0);
        // The same pointer means that the detail wasn't rebuilt, so a second click on the selected
        // card keeps whatever state it had.
        QCOMPARE(lista->dettaglio(), primo.data());
        clicRiga(lista, 1);
        QCOMPARE(lista->selezionata()->id(), QStringLiteral("a"));
        // Retried because the old detail may be deleted only once control is back in the event
        // loop.
        QTRY_VERIFY(!primo);
        QVERIFY(lista->dettaglio()->isVisible());
        // A search that hides the selected invoice keeps it in the pane.
        TestUi::scrivi(lista->campoRicerca(), QStringLiteral("bar"));
        // "bar" leaves only Bar Bianchi in the list, while the selection is still Forno Rossi.
        QCOMPARE(lista->selezionata()->id(), QStringLiteral("a"));
        QVERIFY(lista->dettaglio()->isVisible());
    }

    // Demo year: the page and the three lists as the user sees them.
    void demoYearScreenshots()
    {
        accediDemo();
        auto* hub = mostra(new FattureHubScreen);
        QVERIFY(f.proxy->waitIdle(kAttesa));
        QTRY_VERIFY_WITH_TIMEOUT(hub->ricostruisci()->mostrata(), kAttesa);
        QVERIFY(!hub->scadenzario()->testoPillola().isEmpty());
        // The number comes from the demo seed, as do the 118 issued invoices and the two credit
        // notes below. Changing the seed means changing these too.
        QTRY_VERIFY(hub->voce(QStringLiteral("Anagrafica clienti"))->subtitle() ==
                    QStringLiteral("40 clienti salvati"));
        // A client the application saves counts at once.
        ClienteAnagrafica nuovo;
        nuovo.denominazione = QStringLiteral("Cliente Aggiunto Srl");
        // Saved through the application's own service and not with scrivi(), since the check is
        // that the open page follows such a save without being shown again.
        TestWait::waitFor(ClientiService::instance().salvaCliente(nuovo));
        QTRY_VERIFY(hub->voce(QStringLiteral("Anagrafica clienti"))->subtitle() ==
                    QStringLiteral("41 clienti salvati"));
        settleLayouts();
        QVERIFY(screenshot(hub, QStringLiteral("fatture_hub")));

        ListaDocumentiView* emesse = listaCaricata(ListeFatture::emesse(nullptr));
        QCOMPARE(emesse->modello()->rowCount(), 118);
        // A row is opened so that the picture includes a filled detail pane.
        clicRiga(emesse, 1);
        settleLayouts();
        QVERIFY(screenshot(emesse, QStringLiteral("fatture_emesse")));
        ListaDocumentiView* ricevute = listaCaricata(ListeFatture::ricevute(nullptr));
        QVERIFY(screenshot(ricevute, QStringLiteral("fatture_ricevute")));
        ListaDocumentiView* note = listaCaricata(ListeFatture::noteCredito(nullptr));
        QCOMPARE(note->modello()->rowCount(), 2);
        QVERIFY(screenshot(note, QStringLiteral("note_di_credito")));
    }

    // Last: it takes the demo inbox's files for good. The shell's received list
    // beside the page shows them too, without being opened again.
    void syncTakesTheInboxFiles()
    {
        accediDemo();
        auto* pagina = new QWidget;
        // The layout belongs to the page, so adding the hub, created without a parent, makes the
        // page its owner.
        auto* righe = new QHBoxLayout(pagina);
        righe->setContentsMargins(0, 0, 0, 0);
        auto* hub = new FattureHubScreen;
        righe->addWidget(hub, 1);
        ListaDocumentiView* lista = ListeFatture::ricevute(pagina);
        righe->addWidget(lista, 1);
        mostra(pagina, QSize(1600, 900));
        RicevuteSection* sezione = hub->ricevute();
        QTRY_VERIFY_WITH_TIMEOUT(sezione->caricata() && lista->caricato(), kAttesa);
        const int prima = int(sezione->righe().size());
        const int primaLista = lista->modello()->rowCount();
        clic(sezione->sincronizza());
        // Checked without a retry: the click itself must set the busy state and hide the button,
        // so that a second sync can't be started from it.
        QVERIFY(sezione->sincronizzando());
        QVERIFY(!sezione->sincronizza()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!sezione->sincronizzando(), kAttesa);
        QVERIFY(snack(hub).endsWith(QStringLiteral(" fatture ricevute sincronizzate ✓")));
        // The message starts with the count, so "3 fatture ricevute…" would give 3. Text that
        // isn't a number becomes 0 and fails the next check.
        const int nuove = snack(hub).section(u' ', 0, 0).toInt();
        QVERIFY(nuove > 0);
        // Only growth is checked here, because the section stops at fifteen rows and may not show
        // every new file. It needs fewer than fifteen before the sync. The full list must grow by
        // exactly the announced number.
        QTRY_VERIFY_WITH_TIMEOUT(sezione->caricata() && sezione->righe().size() > prima, kAttesa);
        QTRY_COMPARE_WITH_TIMEOUT(lista->modello()->rowCount(), primaLista + nuove, kAttesa);
        QVERIFY(sezione->sincronizza()->isVisible());
        // The files are taken once: a second sync, from the list, finds nothing new.
        clic(lista->azione());
        // Retried because the first sync's message may still be on screen. It is looked up through
        // the hub even though the list started the sync, as both share one window.
        QTRY_VERIFY_WITH_TIMEOUT(snack(hub) == QStringLiteral("Nessuna nuova fattura ricevuta."), kAttesa);
        // The count must stay the same: a file imported twice would show up here as an extra row.
        QCOMPARE(lista->modello()->rowCount(), primaLista + nuove);
        settleLayouts();
        QVERIFY(screenshot(hub, QStringLiteral("fatture_hub_dopo_sincronizzazione")));
    }
};

// Generates main(). The moc file is included after it because the class with Q_OBJECT is declared
// in this source file and not in a header.
QTEST_MAIN(TestListeFatture)
#include "test_liste_fatture.moc"
