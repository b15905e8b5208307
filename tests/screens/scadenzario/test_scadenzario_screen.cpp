// The schedule over the local backend: due-date states and texts, the summary,
// the search, the paid toggle and the dashboards' overdue card.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "screens/incassi/testi_visibili.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/euro_format.h"
#include "screens/fatture/fattura_dettaglio_screen.h"
#include "screens/scadenzario/crediti_scaduti_card.h"
#include "screens/scadenzario/scadenza_delegate.h"
#include "screens/scadenzario/scadenzario_fatture_screen.h"
#include "screens/scadenzario/scadenze_model.h"
#include "screens/scadenzario/stato_info.h"
#include "utils/foldable.h"
#include "widgets/bv_navigator.h"
#include "widgets/duo_action_rail.h"
#include "platform/url_launcher.h"
#include "widgets/adaptive_two_pane.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_voce.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_label.h"
#include "widgets/bv_segmenti.h"

#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QLocale>
#include <QTest>
#include <QUrlQuery>

using namespace TestUi;

namespace {

// Tests the invoice schedule at two levels: StatoInfo texts computed from invoices built in
// memory, and the whole screen over register entries written to the local backend. Dates are
// counted from oggi, which reads the platform clock, so expected texts are built from the same day
// as the data. For screen tests the entries have to be written before apri, which opens the window
// and waits until the list has loaded. Rows are painted and have no widgets, so tests find them
// through the model and click them through the delegate's zone rectangles; results are read from
// the model, the widgets or the stored documents.
QDate oggi()
{
    return Platform::clock().now().toLocalTime().date();
}

QString dmy(const QDate& d)
{
    return QLocale(QLocale::Italian).toString(d, QStringLiteral("dd/MM/yyyy"));
}

// Builds an unpaid invoice of 1000 in memory, dated 30 days ago, without touching the backend. A
// positive acconto becomes one deposit made 10 days ago, so fattura(-3, 300) is three days overdue
// with 700 left to pay. Zero adds no deposit at all.
ScadenzaFattura fattura(int giorniAllaScadenza, double acconto = 0, bool emessa = true)
{
    ScadenzaFattura s;
    s.setId(QStringLiteral("f1"));
    s.fonte = emessa ? FonteScadenza::emessa : FonteScadenza::passiva;
    s.setNumero(QStringLiteral("7"));
    s.setControparte(QStringLiteral("Studio Neri"));
    s.data = oggi().addDays(-30).startOfDay();
    s.scadenza = oggi().addDays(giorniAllaScadenza).startOfDay();
    s.totale = 1000;
    // The flags say that the fields were really given. They have to be set along with the values
    // here, since the tests expect a day count and a remaining amount.
    s.hasTotale = s.hasData = s.hasScadenza = true;
    if (acconto > 0)
        s.setAcconti({Acconto{oggi().addDays(-10).startOfDay(), acconto, std::nullopt}});
    return s;
}

// The path depends on the signed-in user, so it is built on each call and is only meaningful once
// init has registered one.
QString registroPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture");
}

// A register entry issued (or received) with a due date `giorni` from today.
QString voce(const QString& id, bool emessa, const QString& nome, const QString& numero, double totale, int giorni,
             bool pagata = false)
{
    ValueMap m;
    // Keeps the invoice date at least 30 days before the due date. An entry due in 20 days is
    // dated 30 days ago; one that fell due 40 days ago is dated 70 days ago.
    m.append(QStringLiteral("data"), oggi().addDays(std::min(giorni, 0) - 30).startOfDay());
    // Splits the gross total so that the parts add up to it again: 2440 gives 2000 taxable and 440
    // VAT.
    m.append(QStringLiteral("imponibile"), totale / 1.22);
    m.append(QStringLiteral("iva"), totale - totale / 1.22);
    m.append(QStringLiteral("importo"), totale);
    m.append(QStringLiteral("numero"), numero);
    m.append(QStringLiteral("emessa"), emessa);
    m.append(QStringLiteral("controparteNome"), nome);
    m.append(QStringLiteral("scadenza"), oggi().addDays(giorni).startOfDay());
    m.append(QStringLiteral("pagata"), pagata);
    scriviDoc(registroPath() + u'/' + id, m, false);
    return id;
}

// The shared data set. Open issued invoices add up to 2440 + 1220 + 610 = 4270, and only em_1 is
// overdue. em_4 is past its date too, but it is paid and so stays out of both figures. ric_1 is
// the one received invoice and belongs to the second tab. Changing an amount or a date here
// changes what several tests expect.
void annoStudio()
{
    voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2440, -1);
    voce(QStringLiteral("em_2"), true, QStringLiteral("Panificio Rossi"), QStringLiteral("13"), 1220, 1);
    voce(QStringLiteral("em_3"), true, QStringLiteral("Studio Legale Neri"), QStringLiteral("14"), 610, 20);
    voce(QStringLiteral("em_4"), true, QStringLiteral("Bar Centrale"), QStringLiteral("9"), 305, -40, true);
    voce(QStringLiteral("ric_1"), false, QStringLiteral("Tipografia Verdi"), QStringLiteral("A-77"), 610, 3);
}

} // namespace

class TestScadenzarioScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Holds the window, and m_screen is a plain pointer to the screen shown in it. Tests may use
    // m_screen from apri until the window is reset.
    std::unique_ptr<QWidget> m_window;
    ScadenzarioFattureScreen* m_screen = nullptr;

    void apri(int tab = 0, QSize size = QSize(1280, 800))
    {
        // The old window goes first, so two screens never listen to the same register at once.
        m_window.reset();
        m_screen = new ScadenzarioFattureScreen(tab);
        m_window = finestra(m_screen, size);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        settle();
    }

    using Zona = ScadenzaDelegate::Zona;
    using Tipo = ScadenzeModel::Tipo;

    // The row of an invoice in the list, or -1.
    int card(const QString& id) const { return m_screen->modello()->rigaDi(id); }

    // Returns the first row of a kind, or -1. It suits the kinds that appear once, such as the
    // button row or the all-settled line; invoices are looked up by id with card.
    int rigaDi(Tipo tipo) const
    {
        for (int i = 0; i < m_screen->modello()->rowCount(); ++i)
            if (m_screen->modello()->riga(i).tipo == tipo)
                return i;
        return -1;
    }

    // What the row of the "show settled" button says, empty without one.
    QString bottoneMostra() const
    {
        const int r = rigaDi(Tipo::MostraPagate);
        return r < 0 ? QString() : m_screen->modello()->riga(r).testo;
    }

    // Computes the text again from the invoice held by the model, with the same StatoInfo the unit
    // tests check. A row that is not in the list gives an empty string, so a comparison fails
    // cleanly instead of asking the model for row -1.
    QString stato(const QString& id) const
    {
        const int r = card(id);
        return r < 0 ? QString() : StatoInfo::di(m_screen->modello()->riga(r).s, oggi()).testo;
    }

    // A click in a zone of a row, where the list draws it.
    void tocca(int r, Zona zona = Zona::Card)
    {
        // Callers pass the result of a lookup straight in, so a missing row arrives as -1 and
        // stops here.
        QVERIFY(r >= 0);
        QListView* lista = m_screen->lista();
        const QModelIndex i = m_screen->modello()->index(r);
        // The row has to be scrolled into view and the layout settled before its rectangle is
        // read, because visualRect depends on the scroll position and the click goes to that exact
        // point.
        lista->scrollTo(i);
        settle();
        const QRect dove = m_screen->delegate()->rectZona(lista->visualRect(i), i, zona);
        QVERIFY(!dove.isEmpty());
        // Checks that painting and hit testing agree: the centre of the rectangle reported for a
        // zone must be recognised as that same zone. If they drifted apart, the click below would
        // trigger something else.
        QCOMPARE(m_screen->delegate()->zonaIn(lista->visualRect(i), i, dove.center()), zona);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, dove.center());
        settle();
    }

    void mostraPagate() { tocca(rigaDi(Tipo::MostraPagate), Zona::MostraPagate); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    void init()
    {
        fx.reset();
        fx.registra(true);
    }

    void cleanup() { m_window.reset(); }

    void testiDegliStati_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<double>("acconto");
        QTest::addColumn<bool>("emessa");
        QTest::addColumn<QString>("atteso");
        const QString ieri = dmy(oggi().addDays(-1));
        // The rows sit on the edges of the wording. One day takes the singular and two the plural,
        // in both directions; a deposit replaces the plain text with the amount left; and the
        // countdown reaches to seven days, while eight shows just the date. The amounts contain a
        // non-breaking space before the euro sign, which the expected text must have too.
        QTest::newRow("scaduta da un giorno")
            << -1 << 0.0 << true << QStringLiteral("Scaduta da 1 giorno (") + ieri + u')';
        QTest::newRow("scaduta da due") << -2 << 0.0 << true
                                        << QStringLiteral("Scaduta da 2 giorni (") + dmy(oggi().addDays(-2)) + u')';
        QTest::newRow("scaduta con acconto")
            << -3 << 300.0 << true << QStringLiteral("Scaduta da 3 giorni · resta 700,00\u00A0€");
        // Due today with a deposit does not read "Scade oggi": the text gives the 300 received and
        // the 700 left, with today's date as the limit.
        QTest::newRow("oggi con acconto")
            << 0 << 300.0 << true << QStringLiteral("Acconto 300,00\u00A0€ · resta 700,00\u00A0€ entro ") + dmy(oggi());
        QTest::newRow("oggi") << 0 << 0.0 << true << QStringLiteral("Scade oggi");
        QTest::newRow("domani") << 1 << 0.0 << true
                                << QStringLiteral("Scade tra 1 giorno (") + dmy(oggi().addDays(1)) + u')';
        QTest::newRow("tra sette") << 7 << 0.0 << false
                                   << QStringLiteral("Scade tra 7 giorni (") + dmy(oggi().addDays(7)) + u')';
        QTest::newRow("tra otto") << 8 << 0.0 << true << QStringLiteral("Scadenza ") + dmy(oggi().addDays(8));
    }

    void testiDegliStati()
    {
        QFETCH(int, giorni);
        QFETCH(double, acconto);
        QFETCH(bool, emessa);
        QFETCH(QString, atteso);
        QCOMPARE(StatoInfo::di(fattura(giorni, acconto, emessa), oggi()).testo, atteso);
    }

    // Amounts over a thousand read as on the card above: grouped, decimal comma.
    void importiAllItaliana()
    {
        // The remainder is 2500 − 440.15 = 2059.85, chosen so that it needs both a thousands point
        // and a decimal comma. The same invoice is then moved to today to check the other text
        // that contains amounts.
        ScadenzaFattura s = fattura(-3, 440.15);
        s.totale = 2500;
        QCOMPARE(StatoInfo::di(s, oggi()).testo, QStringLiteral("Scaduta da 3 giorni · resta 2.059,85\u00A0€"));
        s.scadenza = oggi().startOfDay();
        QCOMPARE(StatoInfo::di(s, oggi()).testo,
                 QStringLiteral("Acconto 440,15\u00A0€ · resta 2.059,85\u00A0€ entro ") + dmy(oggi()));
    }

    void pagataEIncassata()
    {
        // Five days past due on purpose: being paid has to win over being overdue. Without a
        // payment date the text is the bare word, with one the date follows, and a received
        // invoice says "Pagata" instead.
        ScadenzaFattura s = fattura(-5);
        s.pagata = true;
        QCOMPARE(StatoInfo::di(s, oggi()).testo, QStringLiteral("Incassata"));
        s.dataPagamento = QDate(2026, 3, 4).startOfDay();
        QCOMPARE(StatoInfo::di(s, oggi()).testo, QStringLiteral("Incassata il 04/03/2026"));
        s.fonte = FonteScadenza::passiva;
        QCOMPARE(StatoInfo::di(s, oggi()).colore, BvColors::green);
        QCOMPARE(StatoInfo::di(s, oggi()).testo, QStringLiteral("Pagata il 04/03/2026"));
        // Without due date, total or date: "Scadenza" with the invoice date.
        ScadenzaFattura senza;
        // The flags that fattura sets keep their defaults here. The expected text is the plain
        // date, with no count of days and no amount.
        senza.data = QDate(2026, 2, 1).startOfDay();
        senza.scadenza = senza.data;
        QCOMPARE(StatoInfo::di(senza, oggi()).testo, QStringLiteral("Scadenza 01/02/2026"));
    }

    // Reversed in full by a credit note, paid flag or not: never "Incassata".
    void stornataNonIncassata()
    {
        ScadenzaFattura s = fattura(-5);
        s.pagata = true;
        s.dataPagamento = QDate(2026, 3, 4).startOfDay();
        // The reversal equals the full total of 1000. The paid flag and the payment date are set
        // just above so that the test shows the credit note taking precedence over both, in the
        // text and in the colour.
        s.stornoNoteCredito = s.totale;
        s.notaStorno = QStringLiteral("2");
        QCOMPARE(StatoInfo::di(s, oggi()).testo, QStringLiteral("Stornata (nota di credito n. 2)"));
        QVERIFY(StatoInfo::di(s, oggi()).colore != BvColors::green);
    }

    void elencoERiepilogo()
    {
        annoStudio();
        apri();
        // Four and not three: voci holds the paid em_4 as well, even while the list hides it. The
        // received invoice is not among them.
        QCOMPARE(int(m_screen->voci().size()), 4);
        QCOMPARE(m_screen->elenco()->findChild<BvLabel*>(QStringLiteral("sommaAperte"))->text(), euro2(4270));
        QCOMPARE(m_screen->elenco()->findChild<BvLabel*>(QStringLiteral("contoAperte"))->text(),
                 QStringLiteral("3 fatture aperte"));
        QCOMPARE(m_screen->elenco()->findChild<BvChip*>(QStringLiteral("pillolaScadute"))->text(),
                 QStringLiteral("1 scaduta"));
        QCOMPARE(stato(QStringLiteral("em_1")),
                 QStringLiteral("Scaduta da 1 giorno (") + dmy(oggi().addDays(-1)) + u')');
        // Paid invoices wait behind their button.
        QCOMPARE(card(QStringLiteral("em_4")), -1);
        QTRY_COMPARE(m_screen->contoPagate(), 1);
        QCOMPARE(bottoneMostra(), QStringLiteral("Incassate (1)"));
        // The button is a row of the list, so this is a real click on a painted zone. It adds the
        // settled rows below itself.
        mostraPagate();
        QTRY_VERIFY(card(QStringLiteral("em_4")) > card(QStringLiteral("em_3")));
        // Open ones by due date, then the button, then the settled ones.
        QVERIFY(card(QStringLiteral("em_1")) < card(QStringLiteral("em_2")));
        QVERIFY(card(QStringLiteral("em_2")) < card(QStringLiteral("em_3")));
        QVERIFY(rigaDi(Tipo::MostraPagate) < card(QStringLiteral("em_4")));
        // Rows are painted: no widget stands for any of them.
        QVERIFY(m_screen->lista()->findChildren<QLabel*>().isEmpty());
        QVERIFY(screenshot(m_screen, QStringLiteral("scadenzario_da_incassare")));

        clic(m_screen->segmenti()->segment(1));
        QTRY_COMPARE_WITH_TIMEOUT(int(m_screen->voci().size()), 1, 20000);
        settle();
        QCOMPARE(m_screen->tab(), 1);
        // The choice to show settled invoices survives the change of tab, although it was made on
        // the other one.
        QVERIFY(m_screen->mostraPagate());
        QCOMPARE(m_screen->elenco()->findChild<BvLabel*>(QStringLiteral("contoAperte"))->text(),
                 QStringLiteral("1 fattura aperta"));
        // The only received invoice is due in three days, so the overdue pill must be absent and
        // not just read zero.
        QVERIFY(!m_screen->elenco()->findChild<BvChip*>(QStringLiteral("pillolaScadute")));
        QVERIFY(screenshot(m_screen, QStringLiteral("scadenzario_da_pagare")));
    }

    void ricerca()
    {
        annoStudio();
        apri();
        // The blanks around the word and its lower case must not matter: this has to find "Bar
        // Centrale", which is em_4, already paid.
        scrivi(m_screen->ricerca(), QStringLiteral("  bar "));
        settle();
        // Only a settled invoice matches: the summary says 0 and the all-collected line shows.
        QCOMPARE(m_screen->elenco()->findChild<BvLabel*>(QStringLiteral("contoAperte"))->text(),
                 QStringLiteral("0 fatture aperte"));
        QCOMPARE(m_screen->modello()->riga(rigaDi(Tipo::TuttoSaldato)).testo,
                 QStringLiteral("Tutto incassato: non c'è niente in sospeso."));
        QCOMPARE(bottoneMostra(), QStringLiteral("Incassate (1)"));
        scrivi(m_screen->ricerca(), QStringLiteral("zzz"));
        settle();
        // With no match at all the summary card disappears too, unlike the search above, where it
        // stayed and counted zero open invoices.
        QVERIFY(testi(m_screen->elenco()).contains(QStringLiteral("Nessun risultato per \"zzz\".")));
        QVERIFY(!m_screen->elenco()->findChild<QWidget*>(QStringLiteral("riepilogoScadenzario")));
        // The search also covers the invoice number: 13 belongs to em_2, and no other open invoice
        // carries it.
        scrivi(m_screen->ricerca(), QStringLiteral("13"));
        settle();
        QVERIFY(card(QStringLiteral("em_2")) >= 0);
        QCOMPARE(card(QStringLiteral("em_1")), -1);
    }

    // The summary stands above the invoices and scrolling the page moves both.
    void riepilogoScorreConLElenco()
    {
        // Thirty open invoices make the page taller than the window. Due dates run from three days
        // ago (i = 0) to 26 days ahead (i = 29), and the ids are padded to two digits.
        for (int i = 0; i < 30; ++i)
            voce(QStringLiteral("em_%1").arg(i, 2, 10, QLatin1Char('0')), true, QStringLiteral("Cliente %1").arg(i),
                 QString::number(100 + i), 500, i - 3);
        apri();
        QListView* lista = m_screen->lista();
        auto* card = m_screen->elenco()->findChild<QWidget*>(QStringLiteral("riepilogoScadenzario"));
        QVERIFY(card);
        QCOMPARE(m_screen->elenco()->findChild<BvLabel*>(QStringLiteral("contoAperte"))->text(),
                 QStringLiteral("30 fatture aperte"));
        QScrollBar* barra = m_screen->scorrimento()->verticalScrollBar();
        QCOMPARE(barra->value(), 0);
        // The list must be as tall as its content, so it has nothing to scroll by itself and the
        // outer scroll area moves everything.
        QCOMPARE(lista->verticalScrollBar()->maximum(), 0); // one scroller for both
        const QModelIndex primaRiga = m_screen->modello()->index(0);
        // Measures the first row in the screen's coordinates, so that it can be compared with the
        // summary card, which sits in a different widget.
        auto yRiga = [&] { return lista->viewport()->mapTo(m_screen, lista->visualRect(primaRiga).topLeft()).y(); };
        const int cardPrima = card->mapTo(m_screen, QPoint()).y();
        const int rigaPrima = yRiga();
        QVERIFY(cardPrima < rigaPrima);

        // A click on the page's scroll bar below its handle: one page down.
        barra->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTRY_VERIFY(barra->value() > 0);
        settle();
        const int scorso = barra->value();
        // Both must have moved up by exactly the scrolled distance. If the list scrolled on its
        // own, or the card stayed pinned, one of the two differences would be off.
        QCOMPARE(yRiga(), rigaPrima - scorso);
        QCOMPARE(card->mapTo(m_screen, QPoint()).y(), cardPrima - scorso);
        QVERIFY(screenshot(m_screen, QStringLiteral("scadenzario_scorso")));
    }

    void vuoto()
    {
        apri(1);
        QVERIFY(testi(m_screen->elenco()).contains(QStringLiteral("Nessuna fattura da pagare")));
    }

    void segnaIncassataERiapri()
    {
        voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2440, -1);
        apri();
        tocca(card(QStringLiteral("em_1")), Zona::Pagata);
        // Reads the stored document and not the screen, so the test passes only when the change
        // has reached the backend. The counter on the screen is awaited separately.
        QTRY_VERIFY_WITH_TIMEOUT(leggiDoc(registroPath() + QStringLiteral("/em_1"))->value(u"pagata").toBool(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->contoPagate(), 1, 15000);
        // Once paid, the invoice leaves the open rows and is hidden behind the button. It has to
        // be shown again before its row can be read or clicked.
        mostraPagate();
        QTRY_VERIFY(card(QStringLiteral("em_1")) >= 0);
        QCOMPARE(stato(QStringLiteral("em_1")), QStringLiteral("Incassata il ") + dmy(oggi()));
        // The same zone works both ways: on a settled invoice the click clears the paid flag, and
        // the settled counter goes back to 0.
        tocca(card(QStringLiteral("em_1")), Zona::Pagata);
        QTRY_VERIFY_WITH_TIMEOUT(!leggiDoc(registroPath() + QStringLiteral("/em_1"))->value(u"pagata").toBool(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->contoPagate(), 0, 15000);
    }

    void segnaFallitaDiceErrore()
    {
        voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2440, -1);
        apri();
        // The failure is tied to PATCH on this one entry, so only the write started by the click
        // below meets it. Afterwards the stored entry must still be unpaid and the row must still
        // read as overdue.
        fx.backend.proxy->script("PATCH", "/fatture/em_1",
                                 RecordingProxy::Reply{500, "{\"error\":{\"code\":500,"
                                                            "\"message\":\"disco pieno\","
                                                            "\"status\":\"INTERNAL\"}}"});
        tocca(card(QStringLiteral("em_1")), Zona::Pagata);
        QTRY_VERIFY_WITH_TIMEOUT(snack(m_screen).startsWith(QStringLiteral("Errore: ")), 15000);
        QVERIFY(!leggiDoc(registroPath() + QStringLiteral("/em_1"))->value(u"pagata").toBool());
        QVERIFY(stato(QStringLiteral("em_1")).startsWith(QStringLiteral("Scaduta")));
    }

    void dettaglioAccanto()
    {
        annoStudio();
        apri();
        // The default window is 1280 wide, enough for the detail to open beside the list.
        // dettaglioComePagina covers the narrow case.
        QVERIFY(m_screen->pannelli()->showsTwoPanes());
        tocca(card(QStringLiteral("em_2")));
        QTRY_VERIFY(m_screen->selezionata());
        QCOMPARE(m_screen->selezionata()->id(), QStringLiteral("em_2"));
        QTRY_VERIFY(m_screen->findChild<FatturaDettaglioScreen*>());
        QCOMPARE(m_screen->findChild<FatturaDettaglioScreen*>()->fattura().value(u"id").toString(),
                 QStringLiteral("em_2"));
        QCOMPARE(m_screen->modello()->selezionata(), QStringLiteral("em_2"));
        // Another pick builds another detail.
        QPointer<FatturaDettaglioScreen> primo = m_screen->findChild<FatturaDettaglioScreen*>();
        tocca(card(QStringLiteral("em_3")));
        QTRY_VERIFY(!primo);
        QTRY_VERIFY(m_screen->findChild<FatturaDettaglioScreen*>());
        QCOMPARE(m_screen->findChild<FatturaDettaglioScreen*>()->fattura().value(u"id").toString(),
                 QStringLiteral("em_3"));
        settle();
        QVERIFY(screenshot(m_screen, QStringLiteral("scadenzario_dettaglio")));
        // The selected invoice belongs to the first tab, so moving to the other one must clear the
        // selection.
        clic(m_screen->segmenti()->segment(1));
        QTRY_VERIFY(!m_screen->selezionata());
    }

    void dettaglioComePagina()
    {
        annoStudio();
        // At 700 wide there is a single pane. A click then pushes the detail as a page and leaves
        // the selection empty, because nothing in the list stands beside an open detail.
        apri(0, QSize(700, 900));
        QVERIFY(!m_screen->pannelli()->showsTwoPanes());
        tocca(card(QStringLiteral("em_2")));
        QTRY_VERIFY(!BvNavigator::pages(m_screen).isEmpty());
        auto* pagina = qobject_cast<FatturaDettaglioScreen*>(BvNavigator::pages(m_screen).last());
        QVERIFY(pagina);
        QCOMPARE(pagina->fattura().value(u"id").toString(), QStringLiteral("em_2"));
        QVERIFY(!m_screen->selezionata());
        BvNavigator::pop(pagina);
    }

    // Closed dual-screen: the settled invoices come and go from the rail, the paid button is an icon.
    void railDuo()
    {
        annoStudio();
        // Does the work of apri by hand, because the insets have to be set between showing the
        // window and waiting for the load.
        m_window.reset();
        m_screen = new ScadenzarioFattureScreen(0);
        m_window = finestra(m_screen, QSize(540, 720));
        setWindowInsets(m_window.get(), QMarginsF(0, 0, 24, 0));
        // Qt ignores a resize to the size a window already has. The one extra pixel makes it a
        // real change, so the layout runs again with the insets in place.
        m_window->resize(541, 720);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        QVERIFY(isDuoClosedView(m_screen));
        QTRY_VERIFY(m_screen->rail());
        QTRY_VERIFY(m_screen->modello()->soloIcone());
        // The rail takes over the button, so the list must not offer it a second time.
        QCOMPARE(rigaDi(Tipo::MostraPagate), -1);
        DuoRailButton* b = m_screen->rail()->buttons().first();
        QCOMPARE(b->toolTip().isEmpty() ? b->accessibleName() : b->toolTip(), QStringLiteral("Incassate (1)"));
        QCOMPARE(b->badgeText(), QStringLiteral("1"));
        clic(b);
        QTRY_VERIFY(m_screen->mostraPagate());
        QTRY_VERIFY(card(QStringLiteral("em_4")) >= 0);
        // The rail and its button are fetched again after the click, so the checks do not rely on
        // the earlier pointer still being the button on show. With the settled rows visible the
        // badge is empty and the label offers to hide them.
        QTRY_VERIFY(m_screen->rail() && m_screen->rail()->buttons().first()->badgeText().isEmpty());
        b = m_screen->rail()->buttons().first();
        QCOMPARE(b->toolTip().isEmpty() ? b->accessibleName() : b->toolTip(), QStringLiteral("Nascondi le Incassate"));
    }

    void cardScaduti()
    {
        auto* card = new CreditiScadutiCard;
        fx.mostra(card);
        // A card that has not loaded yet is hidden as well. Only after the requests have ended
        // does its absence mean that nothing is overdue.
        QVERIFY(fx.backend.proxy->waitIdle());
        settle();
        QVERIFY(!card->isVisible());
        voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2440, -1);
        // A second card is built after the entry is written, so its first load already finds the
        // overdue invoice.
        auto* card2 = new CreditiScadutiCard;
        fx.mostra(card2);
        QTRY_VERIFY_WITH_TIMEOUT(card2->scadute() == 1, 15000);
        QCOMPARE(card2->titolo(), QStringLiteral("1 fattura scaduta"));
        QCOMPARE(card2->riga(), euro2(2440) + QStringLiteral(" da incassare — sollecita chi non ha pagato"));
    }

    void sollecitoDaWhatsApp()
    {
        // Ownership passes to the platform on the next line. The plain pointer is kept to read
        // what was opened and to switch the outcome later.
        auto* launcher = new RecordingUrlLauncher;
        Platform::install(std::unique_ptr<UrlLauncher>(launcher));
        voce(QStringLiteral("em_1"), true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2440, -1);
        apri();
        tocca(card(QStringLiteral("em_1")), Zona::Sollecita);
        settle();
        auto* sheet = overlay<BvSheet>(m_screen);
        QVERIFY(sheet);
        QVERIFY(sheet->findChild<BvVoce*>(QStringLiteral("canale:PEC")));
        QVERIFY(screenshot(m_screen, QStringLiteral("scadenzario_sollecito")));
        clic(sheet->findChild<BvVoce*>(QStringLiteral("canale:WhatsApp")));
        QTRY_COMPARE_WITH_TIMEOUT(launcher->opened.size(), 1, 15000);
        const QUrl u = launcher->opened.first();
        QCOMPARE(u.host(), QStringLiteral("wa.me"));
        // The message travels percent-encoded in the link, so it is fully decoded before it is
        // compared with readable text.
        QVERIFY(QUrlQuery(u)
                    .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("Buongiorno Ortofrutta Bianchi Srl, le ricordo che la fattura n. 12")));
        // From here on every launch reports failure. The attempt is still recorded, so the test
        // can check both the message shown to the user and the mailto link that was tried.
        launcher->succeed = false;
        tocca(card(QStringLiteral("em_1")), Zona::Sollecita);
        clic(overlay<BvSheet>(m_screen)->findChild<BvVoce*>(QStringLiteral("canale:Email")));
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Nessuna app di posta trovata sul dispositivo.")));
        QCOMPARE(launcher->opened.last().scheme(), QStringLiteral("mailto"));
    }
};

QTEST_MAIN(TestScadenzarioScreen)
#include "test_scadenzario_screen.moc"
