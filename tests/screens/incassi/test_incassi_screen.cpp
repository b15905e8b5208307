// The collections page over the local backend: the menu and its sums, the
// category views, the add and edit sheet, removals and the register lists.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "testi_visibili.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "core/euro_format.h"
#include "core/importo_digitato.h"
#include "screens/incassi/fattura_registro_delegate.h"
#include "screens/incassi/spesa_sheet.h"
#include "screens/incassi/incassi_model.h"
#include "screens/incassi/incassi_screen.h"
#include "screens/incassi/incasso_delegate.h"
#include "screens/incassi/incasso_sheet.h"
#include "screens/incassi/registro_fatture_model.h"
#include "services/fatture/fatture_service.h"
#include "services/incassi/incassi_service.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_dialog.h"
#include "widgets/bv_label.h"
#include "widgets/bv_sheet.h"
#include "widgets/bv_voce.h"

#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QTest>

using namespace TestUi;
using Filtro = IncassiScreen::Filtro;

namespace {

// Takes the year from Platform::clock(), not the system date, so the fixtures fall in whatever
// year the app's clock shows. The result is local midnight: giorno(3, 14) is the start of 14 March
// of that year.
QDateTime giorno(int mese, int g)
{
    return QDate(Platform::clock().now().toLocalTime().date().year(), mese, g).startOfDay();
}

// Stores one collection through the real service and waits for the write to finish, so a test can
// seed its data first and open the page afterwards. The defaults stand for an entry typed by hand,
// without a description.
QString incasso(double importo, FonteIncasso fonte, const QDateTime& data, const QString& descrizione = {},
                const QString& origine = QStringLiteral("manuale"))
{
    Incasso i;
    i.importo = importo;
    i.fonte = fonte;
    i.data = data;
    // An empty text leaves the field unset instead of storing an empty string, so the tests also
    // cover rows that have no description at all.
    if (!descrizione.isEmpty())
        i.descrizione = descrizione;
    i.origine = origine;
    return TestWait::waitFor(IncassiService::instance().add(i));
}

// Stores one register entry and waits for it. emessa picks the side: true for an issued invoice,
// false for a received one. The gross amount is derived from the other two, so 2000 net and 440
// VAT give 2440.
QString fattura(bool emessa, const QString& nome, const QString& numero, double imponibile, double iva,
                const QDateTime& data)
{
    FatturaDoc f;
    f.emessa = emessa;
    f.controparteNome = nome;
    // Only the number is left out when empty; the counterparty's name is set even if blank. The
    // row title has to cope with both a blank name and an absent number.
    if (!numero.isEmpty())
        f.numero = numero;
    f.imponibile = imponibile;
    f.iva = iva;
    f.importo = imponibile + iva;
    f.data = data;
    return TestWait::waitFor(FattureService::instance().add(f));
}

// An issued e-invoice ("TD01") or credit note ("TD04") as the issuing step stores it.
void emessa(const QString& tipo, const QString& numero, double totale, const QDateTime& data)
{
    // The total is positive for a credit note too. Only tipoDocumento tells the two kinds apart,
    // so the subtraction has to happen where the page adds them up.
    const ValueMap m{{"numero", numero},
                     {"data", data},
                     {"totale", totale},
                     {"tipoDocumento", tipo},
                     {"clienteNome", "Ortofrutta Bianchi Srl"}};
    // Writes the document directly, bypassing FattureService, so no register entry comes with it.
    // The id joins type, year and number with dashes, which keeps invoice 1 and credit note 1 of
    // the same year from overwriting each other.
    scriviDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture_emesse/") + tipo + u'-' +
                  QString::number(data.date().year()) + u'-' + numero,
              m, false);
}

// Built at call time because the path depends on the user signed in at that moment. Add a slash
// and an id to reach a single document.
QString incassiPath()
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/incassi");
}

// Reads the stored documents with a query of its own, not through the page's lists. A test can
// thus tell what was really written from what the page happens to show.
QList<ValueMap> incassiSalvati()
{
    return TestWait::waitFor(fiscalDb().query(incassiPath()));
}

// A small design studio's year so far.
void annoStudio()
{
    // The five collections add up to 1200 + 350 + 89.90 + 2440 + 64.50 = 4144.40. Tests compare
    // with this sum and with the count of five, so a change here must be carried over to them.
    incasso(1200, FonteIncasso::bonifico, giorno(3, 14), QStringLiteral("Sito vetrina Panificio Rossi"));
    incasso(350, FonteIncasso::contanti, giorno(4, 2), QStringLiteral("Biglietti da visita"));
    incasso(89.9, FonteIncasso::pos, giorno(5, 20), QStringLiteral("Stampa poster"));
    incasso(2440, FonteIncasso::sdi, giorno(6, 30), QStringLiteral("Fattura 12 Ortofrutta Bianchi Srl"),
            QStringLiteral("ai"));
    // This origin makes the row read-only on the page. It is the one locked row of the five; the
    // row above with origin "ai" stays editable.
    incasso(64.5, FonteIncasso::corrispettivoVending, giorno(7, 1), QStringLiteral("Distributore sede"),
            QStringLiteral("corrispettivo_vm"));
    // Issued: 2440 + 1220 = 3660 gross, with 660 VAT. Received: 610 gross, with 110 VAT. That
    // leaves 660 - 110 = 550 VAT to pay and 4270 for the three invoices together.
    fattura(true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2000, 440, giorno(6, 30));
    fattura(true, QStringLiteral("Panificio Rossi"), QStringLiteral("8"), 1000, 220, giorno(3, 14));
    fattura(false, QStringLiteral("Tipografia Verdi"), QStringLiteral("A-77"), 500, 110, giorno(5, 2));
}

// Finds a menu row by its object name, which carries the label on show. A missing row gives an
// empty string, so a comparison with an amount fails and prints both values.
QString valoreRiga(const QWidget* root, const QString& etichetta)
{
    const QWidget* r = root->findChild<QWidget*>(QStringLiteral("riga:") + etichetta);
    return r ? r->findChild<BvLabel*>(QStringLiteral("valore"))->text() : QString();
}

} // namespace

// Drives the page as a user would, with clicks and typed text, then checks both what it shows and
// what the local backend holds. A test usually seeds documents, calls apri(), acts and then waits
// for the lists to catch up. Seeding comes first because the page loads its data on opening.
// Helpers that use m_screen need apri() to have run in the same test.
class TestIncassiScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    // Declared after the fixture, so it is destroyed before it: members go in reverse order, and
    // the page must not outlive the backend it talks to.
    std::unique_ptr<QWidget> m_window;
    IncassiScreen* m_screen = nullptr;

    // A wide window shows two panes; a portrait one a single column.
    void apri(QSize size = QSize(1280, 800))
    {
        // The previous window goes first, so two pages are not alive together when a test opens
        // the page again.
        m_window.reset();
        m_screen = new IncassiScreen;
        m_window = finestra(m_screen, size);
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->caricato(), 20000);
        settle();
    }

    // Triggers no reload itself: it waits until the page's own lists reach the given sizes. The
    // counts cover everything loaded, not just the rows of the current filter, so with three
    // issued invoices and one received, fatture is 4 even while the list shows 3.
    void ricarica(int incassi, int fatture)
    {
        QTRY_COMPARE_WITH_TIMEOUT(int(m_screen->incassi().size()), incassi, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_screen->fatture().size()), fatture, 20000);
        settle();
    }

    // Opens a category the way a user does, by clicking the entry inside its card. Cards are
    // looked up by title, and the name is printed if the card is not there.
    void scegli(const QString& card)
    {
        auto* c = m_screen->findChild<QWidget*>(QStringLiteral("card:") + card);
        QVERIFY2(c, qPrintable(card));
        clic(c->findChild<BvVoce*>());
        settle();
    }

    using Zona = IncassoDelegate::Zona;

    // Null while the page shows no list of collections, so tests can check it together with the
    // list before they count rows.
    IncassiModel* righe() const
    {
        return m_screen->listaIncassi() ? qobject_cast<IncassiModel*>(m_screen->listaIncassi()->model()) : nullptr;
    }

    // Needs a list on show, as it does not check for one. Call it only after a filter that
    // displays the collections.
    IncassoDelegate* disegno() const
    {
        return qobject_cast<IncassoDelegate*>(m_screen->listaIncassi()->itemDelegate());
    }

    // Rows of the list on show that the user may edit (they carry the bin).
    int conCestino() const
    {
        // The rows are painted, so there are no bin widgets to count. The delegate is asked for
        // the bin's rectangle instead, and an empty one means that the row has none.
        int n = 0;
        for (int r = 0; r < righe()->rowCount(); ++r)
            n += !disegno()
                      ->rectZona(m_screen->listaIncassi()->visualRect(righe()->index(r)), righe()->index(r),
                                 Zona::Elimina)
                      .isEmpty();
        return n;
    }

    // A click where a row draws a zone; a zone the row lacks is clicked on the card's middle.
    void tocca(int r, Zona zona)
    {
        QListView* lista = m_screen->listaIncassi();
        QVERIFY(lista && r >= 0);
        const QModelIndex i = righe()->index(r);
        const QRect riga = lista->visualRect(i);
        const QRect dove = disegno()->rectZona(riga, i, zona);
        // The fallback lets a test aim at the bin of a locked row: the click still lands on the
        // card, and the test can check that no dialog opens.
        const QPoint punto = dove.isEmpty() ? disegno()->cardRect(riga).center() : dove.center();
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list widget around it.
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, punto);
        settle();
    }

    using ZonaFattura = FatturaRegistroDelegate::Zona;

    // Null unless a register list is on show, like righe() for the collections.
    RegistroFattureModel* registro() const
    {
        return m_screen->listaFatture() ? qobject_cast<RegistroFattureModel*>(m_screen->listaFatture()->model())
                                        : nullptr;
    }

    // A click where a register row draws a zone; Nessuna clicks the card's left part.
    void toccaFattura(int r, ZonaFattura zona)
    {
        QListView* lista = m_screen->listaFatture();
        // The range check also catches the -1 a caller holds when its search for a row found
        // nothing.
        QVERIFY(lista && registro() && r >= 0 && r < registro()->rowCount());
        auto* d = qobject_cast<FatturaRegistroDelegate*>(lista->itemDelegate());
        const QModelIndex i = registro()->index(r);
        const QRect riga = lista->visualRect(i);
        const QRect dove = d->rectZona(riga, i, zona);
        const QPoint punto = dove.isEmpty() ? d->cardRect(riga).topLeft() + QPoint(40, 20) : dove.center();
        // Asks the delegate's hit test about the point before clicking. If the drawn zone and the
        // reacting zone drift apart, the failure shows up here and not as a dialog that opens or
        // stays away for no clear reason.
        QCOMPARE(d->zonaIn(riga, i, punto), zona);
        QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, punto);
        settle();
    }

    // Null when no sheet is open, and also when the open sheet holds something other than the
    // collection form. Tests use the null as the sign that a save has closed the sheet.
    IncassoSheet* foglio() const
    {
        auto* s = overlay<BvSheet>(m_screen);
        return s ? qobject_cast<IncassoSheet*>(s->content()) : nullptr;
    }

private Q_SLOTS:
    // Runs once before all tests. If the fixture fails to start, Qt Test skips the test functions
    // and the message carries the fixture's own error.
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    // Runs before each test function and each data row. Tests count documents from zero, so
    // nothing stored by one row may carry over to the next.
    void init()
    {
        fx.reset();
        fx.registra(true);
    }

    // Qt Test calls this after a failed test as well, so the window is gone before the next init()
    // resets the fixture.
    void cleanup() { m_window.reset(); }

    void importoDigitato_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("atteso"); // 0: no amount
        QTest::newRow("virgola") << "12,5" << 12.5;
        QTest::newRow("euro davanti") << QStringLiteral("€ 12") << 12.0;
        QTest::newRow("spazi") << "  7.25 " << 7.25;
        // The dot has two readings: in "7.25" it marks the decimals, while in "1.200" and
        // "1.200,50" it separates the thousands.
        QTest::newRow("migliaia") << "1.200,50" << 1200.5;
        QTest::newRow("migliaia senza decimali") << "1.200" << 1200.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negativo") << "-5" << 0.0;
        QTest::newRow("lettere") << "dodici" << 0.0;
        QTest::newRow("vuoto") << "" << 0.0;
    }

    void importoDigitato()
    {
        QFETCH(QString, testo);
        QFETCH(double, atteso);
        const std::optional<double> v = ImportoDigitato::leggi(testo);
        // The parser returns an optional, and value_or(0) folds "no amount" into 0 so that one
        // column can describe both outcomes.
        QCOMPARE(v.value_or(0), atteso);
    }

    void annoVuoto()
    {
        apri();
        QWidget* menu = m_screen->menu();
        // With no documents the four rows still appear, each at zero. A balance of exactly zero is
        // labelled as VAT to pay, not as a credit.
        for (const QString& r : {QStringLiteral("Corrispettivi"), QStringLiteral("Fatture inviate"),
                                 QStringLiteral("Fatture ricevute"), QStringLiteral("IVA da versare")})
            QCOMPARE(valoreRiga(menu, r), euro2(0));
        // The card of all collections is left out when there are none. The invoices card stays,
        // since it is the way to the import, and its subtitle invites to that instead of giving a
        // count.
        QVERIFY(!m_screen->findChild<QWidget*>(QStringLiteral("card:Tutti gli incassi")));
        auto* fatture = m_screen->findChild<QWidget*>(QStringLiteral("card:Fatture"));
        QVERIFY(fatture);
        QCOMPARE(fatture->findChild<BvVoce*>()->subtitle(), QStringLiteral("Importa o sincronizza le fatture"));
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto())
                                     .contains(QStringLiteral(
                                         "Scegli una categoria a sinistra per vedere qui i suoi incassi.")),
                                 20000);
    }

    void menuConLAnno()
    {
        annoStudio();
        apri();
        QWidget* menu = m_screen->menu();
        QCOMPARE(valoreRiga(menu, QStringLiteral("Corrispettivi")), euro2(64.5));
        QCOMPARE(valoreRiga(menu, QStringLiteral("Fatture inviate")), euro2(3660));
        QCOMPARE(valoreRiga(menu, QStringLiteral("Fatture ricevute")), euro2(610));
        // VAT of the issued invoices less VAT of the received one: 440 + 220 - 110 = 550. The
        // collections do not enter this figure.
        QCOMPARE(valoreRiga(menu, QStringLiteral("IVA da versare")), euro2(550));
        // Gives an empty string both for a card that is missing and for one without a subtitle, so
        // the check on "Pagamenti online" below holds in either case.
        auto sotto = [this](const QString& c) {
            auto* w = m_screen->findChild<QWidget*>(QStringLiteral("card:") + c);
            return w ? w->findChild<BvVoce*>()->subtitle() : QString();
        };
        QCOMPARE(sotto(QStringLiteral("Tutti gli incassi")), QStringLiteral("5 voci · ") + euro2(4144.4));
        QCOMPARE(sotto(QStringLiteral("Contanti")), QStringLiteral("1 voci · ") + euro2(350));
        // This card adds both sides, 3660 issued + 610 received = 4270, while the rows above keep
        // them apart.
        QCOMPARE(sotto(QStringLiteral("Fatture")), QStringLiteral("3 fatture · ") + euro2(4270));
        QVERIFY(sotto(QStringLiteral("Pagamenti online")).isEmpty());
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_menu")));

        scegli(QStringLiteral("Tutti gli incassi"));
        QCOMPARE(m_screen->filtro(), Filtro::elenco);
        QVERIFY(
            m_screen->findChild<QWidget*>(QStringLiteral("card:Tutti gli incassi"))->property("evidenziata").toBool());
        // The lock marks what the backend brought in; the invoice import's own rows stay editable.
        QVERIFY(m_screen->listaIncassi() && righe());
        QCOMPARE(righe()->rowCount(), 5);
        int lucchetti = 0;
        for (int r = 0; r < righe()->rowCount(); ++r)
            lucchetti += !righe()->incasso(r).modificabile();
        QCOMPARE(lucchetti, 1);
        // Must mirror the locks: five rows less the locked one leaves four bins. Checking both
        // ties the model's rule to what the delegate draws.
        QCOMPARE(conCestino(), 4);
        // Newest first, and the rows are painted: no widget per row.
        QCOMPARE(righe()->incasso(0).importo, 64.5);
        QVERIFY(m_screen->listaIncassi()->findChildren<QLabel*>().isEmpty());
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_elenco")));
    }

    // A flat-rate profile writes no register entry when it issues: its invoices, less its
    // credit notes, are what it sent; an imported register entry of the same invoice counts once.
    void fattureInviateForfettario_data()
    {
        QTest::addColumn<QString>("regime");
        QTest::addColumn<double>("atteso");
        // Invoices 36, 37 and 7 less credit note 1 give 1517.45 + 500 + 1220 - 150 = 3087.45.
        // Invoice 7 is also in the register but adds its 1220 only once.
        QTest::newRow("flat rate") << "forfettario" << 1517.45 + 500 - 150 + 1220;
        // The ordinary profile counts the register alone, which holds just invoice 7: 1000 + 220 =
        // 1220. The issued documents do not change it.
        QTest::newRow("ordinary: the register") << "ordinario" << 1220.0;
    }
    void fattureInviateForfettario()
    {
        QFETCH(QString, regime);
        QFETCH(double, atteso);
        // The regime is written before the page opens, since it decides which documents make up
        // the sum.
        fx.scriviDocumentoUtente(
            ValueMap{{"profilo", ValueMap{{"ragioneSociale", "Studio Prova"}, {"tipoSoggetto", regime}}}});
        emessa(QStringLiteral("TD01"), QStringLiteral("36"), 1517.45, giorno(3, 2));
        emessa(QStringLiteral("TD01"), QStringLiteral("37"), 500, giorno(3, 9));
        emessa(QStringLiteral("TD04"), QStringLiteral("1"), 150, giorno(4, 1));
        emessa(QStringLiteral("TD01"), QStringLiteral("7"), 1220, giorno(2, 1));
        // An invoice of the year before: its 999 must stay out of both expected sums. The day is
        // fixed in June, well away from the turn of the year.
        const QDateTime annoScorso(giorno(6, 1).date().addYears(-1), QTime(10, 0));
        emessa(QStringLiteral("TD01"), QStringLiteral("80"), 999, annoScorso);
        fattura(true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("7"), 1000, 220, giorno(2, 1));
        apri();
        QTRY_COMPARE_WITH_TIMEOUT(valoreRiga(m_screen->menu(), QStringLiteral("Fatture inviate")), euro2(atteso),
                                  20000);
    }

    void ivaACredito()
    {
        fattura(true, QStringLiteral("Cliente"), QStringLiteral("1"), 100, 22, giorno(2, 1));
        fattura(false, QStringLiteral("Fornitore"), QString(), 1000, 220, giorno(2, 3));
        apri();
        // 22 VAT issued less 220 received is -198. The page turns the sign into the label, "a
        // credito", and shows the amount as a positive 198.
        QCOMPARE(valoreRiga(m_screen->menu(), QStringLiteral("IVA a credito")), euro2(198));
        scegli(QStringLiteral("Fatture"));
        // A chosen card reads its lists again before it shows them.
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto()).contains(QStringLiteral("IVA A CREDITO")), 20000);
        const QStringList t = testi(m_screen->contenuto());
        // With two panes the menu stays in view beside the content, so the entry leading back to
        // all categories is not offered. The narrow layout in listaVuotaDelLato() does show it.
        QVERIFY(!t.contains(QStringLiteral("Tutte le categorie")));
        QVERIFY(t.contains(QStringLiteral("IVA A CREDITO"))); // figures' labels are kickers, in capitals
        QVERIFY(t.contains(euro2(198)));
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_fatture")));
        scegli(QStringLiteral("Ricevute"));
        QCOMPARE(m_screen->filtro(), Filtro::fattureRicevute);
        // One level further down there is a way back even in the wide layout, and it leads to the
        // invoices view, not to the menu.
        QVERIFY(m_screen->contenuto()->findChild<QWidget*>(QStringLiteral("indietro:Fatture")));
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto()).contains(QStringLiteral("Fornitore")), 20000);
    }

    void listaVuotaDelLato()
    {
        // Taller than wide, so the page uses a single column. The filter is then set directly
        // instead of through a menu card.
        apri(QSize(760, 900));
        QVERIFY(!m_screen->duePannelli());
        m_screen->setFiltro(Filtro::fattureInviate);
        settle();
        // The year in the message comes from the same clock as the page, so the test does not
        // depend on the real date.
        const QString atteso = QStringLiteral("nessuna fattura inviate nel ") +
                               QString::number(Platform::clock().now().toLocalTime().date().year()) + u'.';
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto()).contains(atteso), 20000);
        m_screen->setFiltro(Filtro::corrispettivi);
        settle();
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto()).contains(QStringLiteral("Tutte le categorie")), 20000);
        QVERIFY(testi(m_screen->contenuto())
                    .contains(QStringLiteral("Nessun corrispettivo importato.\nArrivano in "
                                             "automatico dai distributori, se hai attivato la "
                                             "sincronizzazione.")));
    }

    void aggiungiImporto_data()
    {
        QTest::addColumn<QString>("testo");
        // The amounts go through the whole sheet here, not just the parser: a refused amount must
        // also leave the sheet open and the store empty.
        QTest::addColumn<double>("salvato"); // 0: nothing written
        QTest::newRow("virgola") << "12,5" << 12.5;
        QTest::newRow("euro") << QStringLiteral("€ 12") << 12.0;
        QTest::newRow("migliaia") << "1.200,50" << 1200.5;
        QTest::newRow("migliaia senza decimali") << "1.200" << 1200.0;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negativo") << "-3" << 0.0;
    }

    void aggiungiImporto()
    {
        QFETCH(QString, testo);
        QFETCH(double, salvato);
        apri();
        clic(m_screen->bottoneNuovo());
        settle();
        IncassoSheet* s = foglio();
        QVERIFY(s);
        QVERIFY(!s->modifica());
        scrivi(s->importo(), testo);
        // The blanks at both ends are there on purpose: the stored text is expected to be trimmed.
        scrivi(s->descrizione(), QStringLiteral("  Consulenza logo  "));
        clic(s->chip(FonteIncasso::bonifico));
        clic(s->conferma());
        if (salvato == 0) {
            // Waits for the proxy to go quiet before looking at the store. Without this, a write
            // still on its way would be missed and the check would pass too early.
            QVERIFY(fx.backend.proxy->waitIdle());
            QVERIFY(foglio());
            QVERIFY(incassiSalvati().isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!foglio(), 15000);
        const QList<ValueMap> docs = incassiSalvati();
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs[0].value(u"importo").toDouble(), salvato);
        // The source is stored as display text, not as the enum's name: bonifico becomes
        // "Bonifico", and sdi becomes "SdI" in the edit test.
        QCOMPARE(docs[0].value(u"fonte").toString(), QStringLiteral("Bonifico"));
        QCOMPARE(docs[0].value(u"descrizione").toString(), QStringLiteral("Consulenza logo"));
        QCOMPARE(docs[0].value(u"origine").toString(), QStringLiteral("manuale"));
        QCOMPARE(docs[0].value(u"importatoSdi").toBool(), false);
        // The document is stored; the page must now pick it up in its own list too.
        ricarica(1, 0);
    }

    // The sheet remembers a date other than today for the next entry, which helps when several old
    // collections are typed in a row. Saving with yesterday's date sets it, and saving with
    // today's clears it again.
    void dataRicordata()
    {
        apri();
        const QDate ieri = Platform::clock().now().toLocalTime().date().addDays(-1);
        clic(m_screen->bottoneNuovo());
        settle();
        IncassoSheet* s = foglio();
        QVERIFY(!s->suggerimentoVisibile());
        scrivi(s->importo(), QStringLiteral("40"));
        s->setData(ieri);
        // The hint appears as soon as the chosen date differs from today, before anything is
        // saved.
        QVERIFY(s->suggerimentoVisibile());
        clic(s->conferma());
        QTRY_VERIFY_WITH_TIMEOUT(!foglio(), 15000);
        QCOMPARE(m_screen->dataRicordata(), std::optional<QDate>(ieri));

        clic(m_screen->bottoneNuovo());
        settle();
        // Fetched again because this is a new sheet; the pointer to the first one must not be used
        // after that sheet has closed.
        s = foglio();
        QCOMPARE(s->data(), ieri);
        QVERIFY(s->suggerimentoVisibile());
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_nuovo")));
        scrivi(s->importo(), QStringLiteral("41"));
        s->setData(Platform::clock().now().toLocalTime().date());
        clic(s->conferma());
        QTRY_VERIFY_WITH_TIMEOUT(!foglio(), 15000);
        // Today is the default anyway, so nothing is kept: the remembered date goes back to empty
        // instead of holding today's date.
        QCOMPARE(m_screen->dataRicordata(), std::nullopt);
    }

    void modificaTieneLOrigine()
    {
        incasso(2440, FonteIncasso::sdi, giorno(6, 30), QStringLiteral("Fattura 12"), QStringLiteral("ai"));
        apri();
        // A copy, not a reference: the id is still needed after the save, when the page may have
        // replaced its list.
        const Incasso esistente = m_screen->incassi().first();
        IncassoSheet* s = m_screen->apriFoglio(esistente);
        settle();
        QVERIFY(s->modifica());
        // An existing amount is shown in Italian format with two decimals, 2440 as "2.440,00". The
        // test then types a plain "2500", which must be read just as well.
        QCOMPARE(s->importo()->text(), QStringLiteral("2.440,00"));
        QCOMPARE(s->conferma()->text(), QStringLiteral("SALVA"));
        scrivi(s->importo(), QStringLiteral("2500"));
        clic(s->conferma());
        QTRY_VERIFY_WITH_TIMEOUT(!foglio(), 15000);
        const ValueMap doc = *leggiDoc(incassiPath() + u'/' + esistente.id);
        QCOMPARE(doc.value(u"importo").toDouble(), 2500.0);
        // Changing the amount must not turn an imported entry into a manual one: origin and source
        // keep their stored values.
        QCOMPARE(doc.value(u"origine").toString(), QStringLiteral("ai"));
        QCOMPARE(doc.value(u"fonte").toString(), QStringLiteral("SdI"));
    }

    void eliminaChiedePrima()
    {
        incasso(350, FonteIncasso::contanti, giorno(4, 2));
        apri();
        m_screen->setFiltro(Filtro::contanti);
        // Waits for the row to be loaded before its position is asked for, since tocca() needs a
        // row to aim at.
        ricarica(1, 0);
        QCOMPARE(conCestino(), 1);
        tocca(0, Zona::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare l'incasso?"));
        QVERIFY(testo(d, QStringLiteral("Vuoi eliminare l'incasso da ") + euro2(350) +
                             QStringLiteral("? L'operazione non è reversibile.")));
        clic(pulsante(d, QStringLiteral("Annulla")));
        // Lets any request reach the backend first, so a delete sent in spite of "Annulla" would
        // show in the count that follows.
        QVERIFY(fx.backend.proxy->waitIdle());
        QCOMPARE(incassiSalvati().size(), 1);

        tocca(0, Zona::Elimina);
        clic(pulsante(overlay<BvDialog>(m_screen), QStringLiteral("Elimina")));
        QTRY_COMPARE_WITH_TIMEOUT(incassiSalvati().size(), 0, 15000);
        ricarica(0, 0);
    }

    void scritturaFallitaDiceErrore()
    {
        // Stored before the failing replies are set up, so this write reaches the backend normally
        // and there is an entry to edit.
        incasso(350, FonteIncasso::contanti, giorno(4, 2));
        apri();
        // From here the proxy answers in place of the backend for these requests, with an error in
        // the JSON shape of a failed call. The read queries are not scripted, so the test can
        // still check what is stored.
        fx.backend.proxy->script("PATCH", "/incassi/",
                                 RecordingProxy::Reply{500, "{\"error\":{\"code\":500,"
                                                            "\"message\":\"disco pieno\","
                                                            "\"status\":\"INTERNAL\"}}"});
        fx.backend.proxy->script("DELETE", "/incassi/",
                                 RecordingProxy::Reply{500, "{\"error\":{\"code\":500,"
                                                            "\"message\":\"disco pieno\","
                                                            "\"status\":\"INTERNAL\"}}"});
        IncassoSheet* s = m_screen->apriFoglio(m_screen->incassi().first());
        settle();
        scrivi(s->importo(), QStringLiteral("999"));
        clic(s->conferma());
        // Accepts the server's own message or any other text that starts with the error prefix.
        QVERIFY(aspettaSnack(m_screen, QStringLiteral("Errore: disco pieno")) ||
                snack(m_screen).startsWith(QStringLiteral("Errore: ")));
        // The sheet stays with what was typed; the stored amount is unchanged.
        QVERIFY(foglio());
        QCOMPARE(s->importo()->text(), QStringLiteral("999"));
        QCOMPARE(incassiSalvati().first().value(u"importo").toDouble(), 350.0);

        // The same sheet is still open after the failed save, so the removal starts from its own
        // button this time and not from the bin in the list.
        clic(s->elimina());
        settle();
        clic(pulsante(overlay<BvDialog>(m_screen), QStringLiteral("Elimina")));
        QTRY_VERIFY_WITH_TIMEOUT(snack(m_screen).startsWith(QStringLiteral("Errore: ")), 15000);
        QCOMPARE(incassiSalvati().size(), 1);
    }

    void lineaDellaRiga_data()
    {
        QTest::addColumn<bool>("dataNota");
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<QString>("attesa");
        const QDateTime d = giorno(3, 5);
        // Day and short month in Italian, such as "5 mar". Built with the same locale as the
        // expected rows, so the result does not depend on the system language.
        const QString gm = QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("d MMM"));
        QTest::newRow("data e descrizione") << true << "Stampa locandine" << gm + QStringLiteral(" · Stampa locandine");
        // Without a description the separator must go too, leaving only the date.
        QTest::newRow("solo data") << true << "" << gm;
        QTest::newRow("data illeggibile") << false << "Saldo" << QStringLiteral("data da indicare · Saldo");
    }

    void lineaDellaRiga()
    {
        QFETCH(bool, dataNota);
        QFETCH(QString, descrizione);
        QFETCH(QString, attesa);
        Incasso i;
        i.importo = 80;
        i.data = giorno(3, 5);
        // The date above is valid in every row of the table. This flag alone decides whether it is
        // shown or replaced by "data da indicare".
        i.dataNota = dataNota;
        if (!descrizione.isEmpty())
            i.descrizione = descrizione;
        IncassiModel m;
        m.imposta({i});
        // The line is computed from the model's data through a static function, so neither window
        // nor backend is involved.
        QCOMPARE(IncassoDelegate::linea(m.index(0)), attesa);
    }

    // A row with this origin offers no way in: no bin, no sheet when the card is clicked, and no
    // dialog when the click is aimed at the bin, which then lands on the middle of the card.
    void righeBloccate()
    {
        incasso(64.5, FonteIncasso::corrispettivoVending, giorno(7, 1), {}, QStringLiteral("corrispettivo_vm"));
        apri();
        m_screen->setFiltro(Filtro::corrispettivi);
        ricarica(1, 0);
        QVERIFY(righe() && !righe()->incasso(0).modificabile());
        QCOMPARE(conCestino(), 0);
        tocca(0, Zona::Card);
        QVERIFY(!foglio());
        tocca(0, Zona::Elimina);
        QVERIFY(!overlay<BvDialog>(m_screen));
    }

    void fatturaRimossaDopoConferma()
    {
        fattura(false, QStringLiteral("Tipografia Verdi"), QStringLiteral("A-77"), 500, 110, giorno(5, 2));
        apri();
        m_screen->setFiltro(Filtro::fattureRicevute);
        // No collections and one invoice: the received entry has to be loaded before its row can
        // be clicked.
        ricarica(0, 1);
        QVERIFY(m_screen->listaFatture());
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_ricevute")));
        toccaFattura(0, ZonaFattura::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        clic(pulsante(d, QStringLiteral("Elimina")));
        // The entry must leave the page's own list after the confirmation, not just close the
        // dialog.
        ricarica(0, 0);
    }

    void testiRigaRegistro_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("dopoData");
        QTest::newRow("controparte") << "Studio Neri"
                                     << "7"
                                     << "Studio Neri" << QStringLiteral(" · n. 7 · imp. ") + euro2(1234.5);
        // The title falls back in steps: the counterparty's name, else "Fattura" with the number,
        // else "Fattura" alone. The number stays in the subtitle even when the title already shows
        // it.
        QTest::newRow("solo numero") << ""
                                     << "7"
                                     << "Fattura 7" << QStringLiteral(" · n. 7 · imp. ") + euro2(1234.5);
        // Without a number its part of the subtitle disappears with its separator, so the date is
        // followed directly by the net amount.
        QTest::newRow("niente") << ""
                                << ""
                                << "Fattura" << QStringLiteral(" · imp. ") + euro2(1234.5);
    }

    void testiRigaRegistro()
    {
        QFETCH(QString, nome);
        QFETCH(QString, numero);
        QFETCH(QString, titolo);
        QFETCH(QString, dopoData);
        FatturaDoc f;
        if (!nome.isEmpty())
            f.controparteNome = nome;
        if (!numero.isEmpty())
            f.numero = numero;
        // The subtitle shows the net amount, so VAT and gross total can be left unset here.
        f.imponibile = 1234.5;
        f.data = giorno(3, 5);
        QCOMPARE(RegistroFattureModel::titolo(f), titolo);
        QCOMPARE(RegistroFattureModel::sottotitolo(f),
                 QLocale(QLocale::Italian).toString(f.data.date(), QStringLiteral("d MMM")) + dopoData);
    }

    // The issued entries as painted rows: newest first, the x asks and removes that entry only.
    void registroDipinto()
    {
        // Three issued entries cover a full one, one without a name and one without a number. The
        // received one must not appear among the rows, yet it counts in the page's total of four.
        fattura(true, QStringLiteral("Ortofrutta Bianchi Srl"), QStringLiteral("12"), 2000, 440, giorno(6, 30));
        fattura(true, QString(), QStringLiteral("8"), 1000, 220, giorno(3, 14));
        fattura(true, QStringLiteral("Panificio Rossi"), QString(), 500, 110, giorno(2, 1));
        fattura(false, QStringLiteral("Tipografia Verdi"), QStringLiteral("A-77"), 500, 110, giorno(5, 2));
        apri();
        scegli(QStringLiteral("Fatture"));
        scegli(QStringLiteral("Inviate"));
        QCOMPARE(m_screen->filtro(), Filtro::fattureInviate);
        QVERIFY(registro());
        QCOMPARE(registro()->rowCount(), 3);
        for (int r = 1; r < registro()->rowCount(); ++r)
            QVERIFY(registro()->fattura(r - 1).data >= registro()->fattura(r).data);
        // The entry without a name appears under its number, which proves that the fallback title
        // reaches the screen's visible text.
        QTRY_VERIFY_WITH_TIMEOUT(testi(m_screen->contenuto()).contains(QStringLiteral("Fattura 8")), 20000);
        QVERIFY(m_screen->listaFatture()->findChildren<QLabel*>().isEmpty());
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_inviate")));

        // The row is searched by number, so the test does not rely on its position. If it is not
        // found, -1 makes toccaFattura() fail its range check.
        int otto = -1;
        for (int r = 0; r < registro()->rowCount(); ++r)
            if (registro()->fattura(r).numero == QStringLiteral("8"))
                otto = r;
        // The card away from the x reacts to nothing.
        toccaFattura(otto, ZonaFattura::Nessuna);
        QVERIFY(!overlay<BvDialog>(m_screen));
        toccaFattura(otto, ZonaFattura::Elimina);
        auto* d = overlay<BvDialog>(m_screen);
        QVERIFY(d);
        QCOMPARE(d->title(), QStringLiteral("Eliminare la fattura?"));
        clic(pulsante(d, QStringLiteral("Annulla")));
        QVERIFY(fx.backend.proxy->waitIdle());
        QCOMPARE(int(m_screen->fatture().size()), 4);

        toccaFattura(otto, ZonaFattura::Elimina);
        clic(pulsante(overlay<BvDialog>(m_screen), QStringLiteral("Elimina")));
        // Three invoices remain in all, the received one included, while the issued list drops
        // from three rows to two.
        ricarica(0, 3);
        QCOMPARE(registro()->rowCount(), 2);
        // One of the remaining invoices has no number at all, hence the fallback to an empty
        // string.
        for (const FatturaDoc& f : m_screen->fatture())
            QVERIFY(f.numero.value_or(QString()) != QStringLiteral("8"));
    }

    void spesaConfermataDalFoglio()
    {
        apri();
        m_screen->setFiltro(Filtro::fatture);
        settle();
        QVERIFY(m_screen->contenuto()->findChild<QWidget*>(QStringLiteral("sezioneImport")));
        // Stands for an expense already read from a receipt: 10 in all, of which 1.80 is VAT. The
        // test opens the sheet with it directly, so no import has to run.
        SpesaResult letta;
        letta.importo = 10;
        letta.iva = 1.8;
        letta.esercente = QStringLiteral("Cartoleria Blu");
        auto* form = new SpesaSheet(letta);
        auto* sheet = new BvSheet(m_screen, form);
        sheet->open();
        settle();
        QCOMPARE(form->importo()->text(), QStringLiteral("10,00"));
        QCOMPARE(form->descrizione()->text(), QStringLiteral("Cartoleria Blu"));
        QVERIFY(screenshot(m_screen, QStringLiteral("incassi_conferma_spesa")));
        QString messaggio;
        // Connected before the click, so the signal cannot be missed. Its message also serves as
        // the sign that saving has finished.
        connect(form, &SpesaSheet::registrata, this, [&messaggio](const QString& m) { messaggio = m; });
        scrivi(form->importo(), QStringLiteral("20"));
        clic(form->registra());
        QTRY_VERIFY_WITH_TIMEOUT(!messaggio.isEmpty(), 15000);
        QCOMPARE(messaggio, QStringLiteral("Spesa registrata: ") + euro2(20) + QStringLiteral(" · Cartoleria Blu"));
        ricarica(0, 1);
        const FatturaDoc f = m_screen->fatture().first();
        // Correcting the total rescales the VAT in proportion: 1.80 × 20 / 10 = 3.60, which leaves
        // 20 - 3.60 = 16.40 net. The tolerance absorbs floating-point rounding.
        QVERIFY(qAbs(f.iva - 3.6) < 1e-9);
        QVERIFY(qAbs(f.imponibile - 16.4) < 1e-9);
        // A confirmed expense is filed as a received invoice, so it lands on the purchase side of
        // the register.
        QCOMPARE(f.emessa, false);
        // The test opened this sheet itself, so it also closes it.
        sheet->done(0);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestIncassiScreen)
#include "test_incassi_screen.moc"
