// One client's statement over the local backend: which invoices belong to the
// client, the amounts due and collected, overdue ones and the reminder links.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "support/wait_for.h"
#include "testi_visibili.h"

#include "core/estratto_cliente.h"
#include "core/euro_format.h"
#include "platform/clock.h"
#include "platform/platform.h"
#include "screens/anagrafica/anagrafica_clienti_screen.h"
#include "screens/incassi/estratto_cliente_screen.h"
#include "services/anagrafica/clienti_service.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_colonna_scorrevole.h"
#include "screens/incassi/estratto_fatture_model.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_label.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace TestUi;

namespace {

// Checks the client statement at three levels: the rule that ties an invoice to a client, the
// statement screen alone in a window, and the same screen as the side pane of the clients' page.
// The helpers build the buyer data, the issued invoices and the client record, with dates counted
// from today so that what is due or overdue does not depend on the day of the run. The screen
// tests first write what they need to the backend, then create the screen and wait for caricato()
// before they read amounts, rows or positions.
QDate oggi()
{
    return Platform::clock().now().toLocalTime().date();
}

// An empty argument leaves its key out instead of storing an empty string, so an invoice can carry
// one identifier, both or neither.
ValueMap cessionario(const QString& piva, const QString& cf)
{
    ValueMap c;
    if (!piva.isEmpty())
        c.append(QStringLiteral("piva"), piva);
    if (!cf.isEmpty())
        c.append(QStringLiteral("codiceFiscale"), cf);
    return c;
}

// giorniScadenza counts from today and is negative once the due date has passed: -2 means due two
// days ago and, with the 30 days taken off for the invoice date, issued 32 days ago. The id ends
// the document path, so invoices of one test need different ids.
void emessa(const QString& id, const QString& numero, double totale, int giorniScadenza, const ValueMap& cess,
            bool pagata = false, double acconto = 0)
{
    ValueMap pagamento;
    ValueList rate;
    // A single instalment carries the whole total; a part payment does not lower it here but goes
    // into its own list below.
    rate.append(
        Value(ValueMap{{"scadenza", Value(oggi().addDays(giorniScadenza).startOfDay())}, {"importo", Value(totale)}}));
    pagamento.append(QStringLiteral("rate"), rate);
    ValueMap payload;
    payload.append(QStringLiteral("cessionario"), cess);
    payload.append(QStringLiteral("pagamento"), pagamento);
    ValueMap m;
    m.append(QStringLiteral("numero"), numero);
    // The name is the same whatever buyer is passed in, so a statement that matched by name would
    // also pick up the other client's invoice.
    m.append(QStringLiteral("clienteNome"), QStringLiteral("Panificio Rossi"));
    m.append(QStringLiteral("data"), oggi().addDays(giorniScadenza - 30).startOfDay());
    m.append(QStringLiteral("totale"), totale);
    m.append(QStringLiteral("imponibile"), totale);
    m.append(QStringLiteral("pagata"), pagata);
    // With no part payment the "acconti" key is absent altogether, not an empty list.
    if (acconto > 0) {
        ValueList acconti;
        acconti.append(Value(ValueMap{{"data", Value(oggi().addDays(-3).startOfDay())}, {"importo", Value(acconto)}}));
        m.append(QStringLiteral("acconti"), acconti);
    }
    m.append(QStringLiteral("payload"), payload);
    scriviDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture_emesse/") + id, m, false);
}

ClienteAnagrafica cliente(const QString& piva, const QString& cf)
{
    ClienteAnagrafica c;
    c.denominazione = QStringLiteral("Panificio Rossi");
    if (!piva.isEmpty())
        c.piva = piva;
    if (!cf.isEmpty())
        c.codiceFiscale = cf;
    return c;
}

} // namespace

class TestEstrattoClienteScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Holds the window under test; cleanup() drops it after a failed test too, before the next
    // init() resets the fixture.
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    // Qt Test runs this before each data row as well as before each plain test, so no invoice is
    // carried over from one to the next.
    void init()
    {
        fx.reset();
        fx.registra(true);
    }

    void cleanup() { m_window.reset(); }

    void appartiene_data()
    {
        QTest::addColumn<QString>("pivaCliente");
        QTest::addColumn<QString>("cfCliente");
        QTest::addColumn<QString>("pivaFattura");
        QTest::addColumn<QString>("cfFattura");
        QTest::addColumn<bool>("atteso");
        QTest::newRow("piva") << "01234567890"
                              << ""
                              << "01234567890"
                              << "" << true;
        // Same code in different case: the comparison must ignore case.
        QTest::newRow("cf minuscolo") << ""
                                      << "rssmra80a01h501u"
                                      << ""
                                      << "RSSMRA80A01H501U" << true;
        // The VAT number is missing on the invoice, so the match has to come from the tax code
        // even though the client has both.
        QTest::newRow("piva e solo cf in fattura") << "01234567890"
                                                   << "RSSMRA80A01H501U"
                                                   << ""
                                                   << "RSSMRA80A01H501U" << true;
        QTest::newRow("altra piva") << "01234567890"
                                    << ""
                                    << "09876543210"
                                    << "" << false;
        // Two missing identifiers are not a match; otherwise a client without data would collect
        // the invoices without buyer data.
        QTest::newRow("cliente senza dati") << ""
                                            << ""
                                            << ""
                                            << "" << false;
    }

    void appartiene()
    {
        QFETCH(QString, pivaCliente);
        QFETCH(QString, cfCliente);
        QFETCH(QString, pivaFattura);
        QFETCH(QString, cfFattura);
        QFETCH(bool, atteso);
        ScadenzaFattura f;
        f.setPayload(ValueMap{{"cessionario", Value(cessionario(pivaFattura, cfFattura))}});
        const ClienteAnagrafica c = cliente(pivaCliente, cfCliente);
        QCOMPARE(EstrattoCliente::appartiene(f, c.piva, c.codiceFiscale), atteso);
        // An invoice that never received a payload belongs to nobody, whatever identifiers the row
        // gives the client.
        ScadenzaFattura senzaPayload;
        QVERIFY(!EstrattoCliente::appartiene(senzaPayload, c.piva, c.codiceFiscale));
    }

    void estratto()
    {
        const ValueMap rossi = cessionario(QStringLiteral("01234567890"), {});
        // Four cases: f1 overdue with 300 already paid, f2 open and due in 10 days, f3 past its
        // date but paid, and one of 999 for another VAT number that must stay out of the count and
        // the sums.
        emessa(QStringLiteral("f1"), QStringLiteral("12"), 1000, -2, rossi, false, 300);
        emessa(QStringLiteral("f2"), QStringLiteral("13"), 500, 10, rossi);
        emessa(QStringLiteral("f3"), QStringLiteral("9"), 200, -40, rossi, true);
        emessa(QStringLiteral("altro"), QStringLiteral("14"), 999, 5, cessionario(QStringLiteral("09876543210"), {}));
        auto* s = new EstrattoClienteScreen(cliente(QStringLiteral("01234567890"), {}), false);
        m_window = finestra(s, QSize(760, 900));
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 20000);
        settle();
        const EstrattoCliente& e = *s->estratto();
        QCOMPARE(e.fatture.size(), 3);
        // 1000 - 300 left on f1 plus 500 on f2; the paid f3 adds nothing.
        QCOMPARE(e.daIncassare, 1200.0);
        // The 300 paid on account for f1 plus the 200 of the settled f3.
        QCOMPARE(e.incassato, 500.0);
        // Just f1: f3 is 40 days past its date, but a paid invoice is not overdue.
        QCOMPARE(e.scadute, 1);
        QCOMPARE(s->findChild<BvLabel*>(QStringLiteral("daIncassare"))->text(), euro2(1200));
        const QStringList t = testi(s);
        QVERIFY(t.contains(QStringLiteral("PANIFICIO ROSSI")));
        QVERIFY(t.contains(QStringLiteral("SCADUTE")));
        // One row per invoice, newest state first as the statement orders them; a reminder for the open ones.
        QListView* lista = s->findChild<QListView*>(QStringLiteral("fattureEstratto"));
        QVERIFY(lista);
        QStringList righe;
        for (int r = 0; r < lista->model()->rowCount(); ++r) {
            const QModelIndex i = lista->model()->index(r, 0);
            // Title, total and reminder flag are read from the model's roles and joined into one
            // string, so a wrong row shows up whole in the failure message.
            righe << i.data(EstrattoFattureModel::RuoloTitolo).toString() + u'|' +
                         i.data(EstrattoFattureModel::RuoloTotale).toString() + u'|' +
                         (i.data(EstrattoFattureModel::RuoloSollecita).toBool() ? u"sollecita" : u"-");
        }
        // Sorting drops the order on screen, so this checks the content of the rows and not their
        // sequence. Sorted as text, "12" and "13" come before "9".
        righe.sort();
        // The row of invoice 12 shows its full 1000, not the 700 still to collect.
        QCOMPARE(righe, (QStringList{QStringLiteral("Fattura n. 12|") + euro2(1000) + QStringLiteral("|sollecita"),
                                     QStringLiteral("Fattura n. 13|") + euro2(500) + QStringLiteral("|sollecita"),
                                     QStringLiteral("Fattura n. 9|") + euro2(200) + QStringLiteral("|-")}));
        QVERIFY(screenshot(s, QStringLiteral("estratto_cliente")));

        // "Sollecita" starts the reminder: the choice of channel opens.
        int aperta = -1;
        // There is no early exit, so the last row that offers a reminder is the one pressed.
        for (int r = 0; r < lista->model()->rowCount(); ++r)
            if (lista->model()->index(r, 0).data(EstrattoFattureModel::RuoloSollecita).toBool())
                aperta = r;
        const QRect riga = lista->visualRect(lista->model()->index(aperta, 0));
        // The click goes to a point in the row, 14 pixels in from the right edge and 42 below the
        // top, in the viewport coordinates that visualRect() returns. A change to the row's layout
        // can move the target away from it.
        clic(lista->viewport(), QPoint(riga.right() - 14, riga.top() + 42));
        BvSheet* sheet = nullptr;
        // The assignment sits inside the condition, so the lookup is repeated until the sheet has
        // opened.
        QTRY_VERIFY((sheet = overlay<BvSheet>(s)));
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("sceltaCanale")));
        QVERIFY(testi(sheet).contains(QStringLiteral("Sollecita il pagamento")));
        sheet->done(BvOverlay::kDismissed);
        QTRY_VERIFY(!overlay<BvSheet>(s));
    }

    // In the clients' page at the default size, the statement scrolled to its end shows its last
    // amount clear of the floating "Nuovo".
    void ultimaRigaLiberaDalNuovo()
    {
        const ValueMap rossi = cessionario(QStringLiteral("01234567890"), {});
        // Due dates run from 9 days ahead (i = 1) through today (i = 10) to 2 days ago (i = 12),
        // with totals from 100 to 1200.
        for (int i = 1; i <= 12; ++i)
            emessa(QStringLiteral("f%1").arg(i), QString::number(i), 100.0 * i, 10 - i, rossi);
        // The client has to be stored before the page is created, because here the statement is
        // reached through the page's own list.
        TestWait::waitFor(ClientiService::instance().salvaCliente(cliente(QStringLiteral("01234567890"), {})));
        auto* clienti = new AnagraficaClientiScreen(false);
        m_window = finestra(clienti, QSize(1280, 720));
        QTRY_VERIFY_WITH_TIMEOUT(clienti->caricato(), 20000);
        EstrattoClienteScreen* s = nullptr;
        // No client is clicked: the test waits for the page to fill its second pane by itself. The
        // cast gives null until that pane is a statement, and the null check keeps caricato() from
        // being called too early.
        QTRY_VERIFY_WITH_TIMEOUT((s = qobject_cast<EstrattoClienteScreen*>(clienti->pannelli()->secondary())) &&
                                     s->caricato(),
                                 20000);
        settle();
        QPushButton* nuovo = clienti->bottoneNuovo();
        QVERIFY(nuovo && nuovo->isVisible());
        auto* scorre = s->findChild<BvColonnaScorrevole*>();
        QVERIFY(scorre);
        // Without a scroll range the next step would move nothing and the overlap check would not
        // test the end of the column.
        QTRY_VERIFY(scorre->verticalScrollBar()->maximum() > 0);
        scorre->verticalScrollBar()->setValue(scorre->verticalScrollBar()->maximum());
        settle();
        QListView* lista = s->findChild<QListView*>(QStringLiteral("fattureEstratto"));
        QVERIFY(lista);
        const QModelIndex ultima = lista->model()->index(lista->model()->rowCount() - 1, 0);
        const QRect riga = lista->visualRect(ultima);
        // The row and the button belong to different widgets, so both rectangles are mapped to the
        // page before they are compared.
        const QRect sulPannello(lista->viewport()->mapTo(clienti, riga.topLeft()), riga.size());
        const QRect bottone(nuovo->mapTo(clienti, QPoint(0, 0)), nuovo->size());
        QVERIFY2(!sulPannello.intersects(bottone),
                 qPrintable(QStringLiteral("last row %1,%2 %3x%4 under the button at %5,%6")
                                .arg(sulPannello.x())
                                .arg(sulPannello.y())
                                .arg(sulPannello.width())
                                .arg(sulPannello.height())
                                .arg(bottone.x())
                                .arg(bottone.y())));
        QVERIFY(screenshot(clienti, QStringLiteral("estratto_cliente_fondo_nuovo")));
    }

    void senzaDati()
    {
        // With neither identifier the screen must still finish loading and explain why there are
        // no invoices.
        auto* s = new EstrattoClienteScreen(cliente({}, {}), false);
        m_window = finestra(s, QSize(760, 900));
        QTRY_VERIFY_WITH_TIMEOUT(s->caricato(), 20000);
        settle();
        QVERIFY(testi(s).contains(QStringLiteral("Questo cliente non ha né P.IVA né codice fiscale, quindi non posso "
                                                 "agganciare le sue fatture.")));
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestEstrattoClienteScreen)
#include "test_estratto_cliente_screen.moc"
