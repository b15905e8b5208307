// The cost centres over the local backend: accepting a proposal teaches the
// supplier, the composition card, and the start-up prompt once per new batch; the
// items made ahead of the visit, and made anew after the application's own write.
#include "support/screens_fixture.h"
#include "support/service_test.h"
#include "support/ui_test.h"
#include "screens/primanota/righe_dipinte.h"

#include "core/euro_format.h"
#include "platform/clock.h"
#include "screens/centri_costo/avviso_voci_nuove.h"
#include "screens/centri_costo/centri_costo_screen.h"
#include "screens/centri_costo/voci_centri_model.h"
#include "services/centri_costo/centri_costo_service.h"
#include "services/incassi/incassi_service.h"
#include "widgets/bv_fascia.h"
#include "widgets/bv_chip.h"
#include "widgets/bv_label.h"
#include "widgets/bv_scelta.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <QPushButton>
#include <QTest>

using namespace TestUi;

namespace {

// Stores a received invoice straight in the user's invoices, without going through a screen, and
// waits for the write. The returned document id is also the id of its row in the list, which the
// tests use to find it. The date falls at nine in the morning of the given day, while createdAt is
// left to the server.
QString ricevuta(const QString& fornitore, const QString& piva, double importo, const QDate& giorno)
{
    const ValueMap dati{{"emessa", false},
                        {"numero", "7"},
                        {"controparteNome", fornitore},
                        {"contropartePiva", piva},
                        {"importo", importo},
                        {"data", RestTimestamp::fromDateTime(QDateTime(giorno, QTime(9, 0)))},
                        {"createdAt", RestServerTime{}}};
    return TestWait::waitFor(
        fiscalDb().addDoc(QStringLiteral("users/") + uidCorrente() + QStringLiteral("/fatture"), dati));
}

} // namespace

// Checks the cost centre screen and the prompt for new items against one shared local backend.
// Tests store invoices or collections first, then open the screen or run the prompt, and act on
// what appears. List rows are reached by item id and by a point inside the row, and results are
// read from messages, from the model and from the services. The prompt tests also move the
// fixture's clock, because what counts as new depends on the time of the last look.
class TestCentriCostoScreen : public QObject
{
    Q_OBJECT

    ScreensFixture fx;
    CentriCostoScreen* m_screen = nullptr;

    // Shows a newly built screen and returns when it has finished loading. A test may call it
    // again to make a second visit, after which m_screen points to the new screen and any list or
    // index taken from the old one must be dropped.
    void apri()
    {
        m_screen = new CentriCostoScreen;
        fx.mostra(m_screen);
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->inCaricamento(), 20000);
        settle();
    }

    // The accept button stands at the right end of the centre's cell.
    QPoint puntoAccetta(const QString& id) const
    {
        QListView* lista = m_screen->lista();
        // The point is worked out from the row's place in the list, so it holds only for the
        // present layout and is computed again at each use.
        return RigheDipinte::punto(lista, RigheDipinte::indice(lista, id), 14 + 16);
    }
    // Tooltip of the accept button, or an empty string while the list or the row is not there.
    // That makes it fit for polling while the screen rebuilds its list after an assignment.
    QString suggerimentoAccetta(const QString& id)
    {
        settleLayouts();
        if (!m_screen->lista() || !RigheDipinte::indice(m_screen->lista(), id).isValid())
            return {};
        return RigheDipinte::suggerimento(m_screen->lista(), puntoAccetta(id));
    }
    // Needs the row to exist, so the tests first check the tooltip of the same item.
    void clicAccetta(const QString& id)
    {
        RigheDipinte::clic(m_screen->lista(), RigheDipinte::indice(m_screen->lista(), id), puntoAccetta(id));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(fx.start(), qPrintable(fx.error)); }

    void init()
    {
        fx.reset();
        // One test shrinks the shared window to 1024 x 700, so the usual size is put back before
        // each test.
        fx.finestra()->resize(ScreensFixture::kFinestra);
        fx.registra(true);
    }

    // Accepting one proposal has two effects: the supplier is remembered for later invoices, and
    // the supplier's other open items follow at once. Enel has one item and shows the first,
    // Tipografia Verdi has two and shows the second.
    void accettaEImparaIlFornitore()
    {
        // The tax number is written with the country prefix and a space, yet the supplier is
        // learnt under piva:11111111. Both forms must lead to the same key.
        const QString enel = ricevuta(QStringLiteral("Enel Energia S.p.A."), QStringLiteral("IT 11111111"), 80,
                                      QDate(2026, 1, 3));
        const QString tipo1 = ricevuta(QStringLiteral("Tipografia Verdi"), QStringLiteral("22222222"), 120,
                                       QDate(2026, 1, 4));
        // The id is not kept because nobody clicks this item: it has to be assigned together with
        // the other one.
        ricevuta(QStringLiteral("Tipografia Verdi"), QStringLiteral("22222222"), 30, QDate(2026, 1, 5));
        apri();
        QVERIFY(
            testo(m_screen, QString::fromUtf8("3 voci del 2026 non sono ancora attribuite a un centro. Posso provare a "
                                              "riconoscerle dal fornitore e dalla descrizione.")));
        // The word in brackets is the part of the supplier's name that led to the proposal.
        QCOMPARE(suggerimentoAccetta(enel), QStringLiteral("Accetta: Utenze Energia (enel)"));
        clicAccetta(enel);
        QVERIFY(
            aspettaSnack(m_screen, QString::fromUtf8("Assegnata a Utenze Energia. Da ora le fatture di Enel Energia "
                                                     "S.p.A. andranno lì da sole.")));
        // Asks the service as well as the screen, to prove that the supplier's centre was stored
        // and not merely shown.
        QCOMPARE(TestWait::waitFor(CentriCostoService::instance().fornitori()).value(QStringLiteral("piva:11111111")),
                 QStringLiteral("utenze_energia"));

        // "tipografia" proposes Marketing; accepting one carries the supplier's other item along.
        QTRY_VERIFY(!suggerimentoAccetta(tipo1).isEmpty());
        clicAccetta(tipo1);
        QVERIFY(aspettaSnack(m_screen,
                             QStringLiteral("Assegnata a Marketing, insieme ad altre 1 voci di Tipografia Verdi.")));
        // Two clicks must have settled all three items.
        QTRY_VERIFY(std::all_of(m_screen->voci().cbegin(), m_screen->voci().cend(),
                                [](const VoceDaClassificare& v) { return v.assegnata(); }));
        settle();
        QTRY_VERIFY(testo(m_screen, QString::fromUtf8("VOCE PIÙ ALTA")));
        QVERIFY(testo(m_screen, QStringLiteral("Marketing")));
        // With nothing left to attribute, the offer to fill in automatically has to disappear,
        // while the composition card takes its place among the texts.
        QVERIFY(!testo(m_screen, QStringLiteral("Riempi in automatico")));
        fx.screenshot(QStringLiteral("centri_costo_assegnati"));
    }

    // A painted row has several areas that react differently: the pill opens the choice of centres
    // and has no tooltip, while the name acts as a link and has one. Choosing by hand must teach
    // the supplier just as accepting does.
    void sceltaDelCentroENomeApribile()
    {
        const QString enel = ricevuta(QStringLiteral("Enel Energia S.p.A."), QStringLiteral("11111111"), 80,
                                      QDate(2026, 1, 3));
        apri();
        QListView* lista = m_screen->lista();
        const QModelIndex i = RigheDipinte::indice(lista, enel);
        QCOMPARE(i.data(VociCentriModel::RuoloPillola).toString(), QStringLiteral("Proposto: Utenze Energia"));
        // An empty tooltip shows that this point misses both the accept button and the name, so
        // the click below really lands on the pill.
        QCOMPARE(RigheDipinte::suggerimento(lista, RigheDipinte::punto(lista, i, 14 + 300 - 40)), QString());
        // The name of a received invoice is a link with its tooltip.
        const QRect riga = lista->visualRect(i);
        // The name is measured from the left edge of the row, unlike the pill and the accept
        // button, which are measured from the right.
        const QPoint nome(riga.left() + 31 + 96 + 10, riga.top() + 20);
        QCOMPARE(RigheDipinte::suggerimento(lista, nome),
                 QString::fromUtf8("Apri la fattura: vedi l'originale, segna se è pagata e torna qui"));

        // A tap on the pill opens the drop-down of every centre; choosing one assigns it.
        RigheDipinte::clic(lista, i, RigheDipinte::punto(lista, i, 14 + 300 - 40));
        BvScelta* scelta = nullptr;
        // The drop-down does not exist until the pill is clicked. It is found by an object name
        // that ends with the item's id, so it cannot be that of another row.
        QTRY_VERIFY((scelta = lista->findChild<BvScelta*>(QStringLiteral("centroVoce:") + enel)));
        QComboBox* combo = scelta->combo();
        QTRY_VERIFY(combo->view()->isVisible());
        QCOMPARE(combo->count(), int(m_screen->catalogo().size()));
        // The open list is as wide as its longest centre, not as the row's pill.
        const QFontMetrics fm(combo->view()->font());
        // Each entry is measured in the font of the open list, and the visible area must be wider
        // than the text, or the name would be cut.
        for (int k = 0; k < combo->count(); ++k)
            QVERIFY2(combo->view()->viewport()->width() > fm.horizontalAdvance(combo->itemText(k)),
                     qPrintable(combo->itemText(k)));
        const int marketing = combo->findText(QStringLiteral("Marketing"));
        QVERIFY(marketing >= 0);
        QAbstractItemView* menu = combo->view();
        const QModelIndex voce = menu->model()->index(marketing, 0);
        // The entry may lie outside the visible part of the menu, where a click at its rectangle
        // would miss the viewport, so it is scrolled into view first.
        menu->scrollTo(voce);
        settle();
        clic(menu->viewport(), menu->visualRect(voce).center());
        QVERIFY(
            aspettaSnack(m_screen, QString::fromUtf8("Assegnata a Marketing. Da ora le fatture di Enel Energia S.p.A. "
                                                     "andranno lì da sole.")));
        // List and index are fetched anew at each attempt, because an index taken before the
        // assignment may no longer be valid.
        QTRY_COMPARE(RigheDipinte::indice(m_screen->lista(), enel).data(VociCentriModel::RuoloPillola).toString(),
                     QStringLiteral("Marketing"));
        // The drop-down lives only for the choice and must be gone once the centre is assigned.
        QTRY_VERIFY(!m_screen->findChild<BvScelta*>(QStringLiteral("centroVoce:") + enel));
    }

    // With no items the screen shows a sentence for the year, and the composition card is not
    // built at all rather than shown empty.
    void annoVuoto()
    {
        apri();
        QVERIFY(testo(m_screen, QStringLiteral("Niente da mostrare per il 2026.")));
        QVERIFY(!m_screen->findChild<QWidget*>(QStringLiteral("composizione")));
    }

    // At 1024 x 700 nothing of the prompt is cut: the figures of each item, the proposal,
    // the drop-downs and the entries of their open lists.
    void avvisoSenzaTestiTagliati()
    {
        QWidget* w = fx.finestra();
        w->resize(1024, 700);
        QTRY_COMPARE(w->size(), QSize(1024, 700));
        // The first look sets the time from which items count as new. Without it the two invoices
        // below would not raise a prompt.
        TestWait::waitFor(mostraAvvisoVociNuove(w));
        // The clock moves before and after the invoices, so that their creation falls clearly
        // between the two looks.
        fx.backend.clock->advance(std::chrono::minutes(2));
        ricevuta(QStringLiteral("Telecom Italia S.p.A."), QString(), 49.9, QDate(2026, 1, 14));
        ricevuta(QStringLiteral("Immobiliare Centro Storico S.r.l."), QString(), 850, QDate(2026, 1, 15));
        fx.backend.clock->advance(std::chrono::minutes(2));
        // The task stays open as long as the prompt does, so it is kept in a variable and waited
        // for only after the prompt has been closed.
        QCoro::Task<> prompt = mostraAvvisoVociNuove(w);
        AvvisoVociNuove* d = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((d = overlay<AvvisoVociNuove>(w)), 15000);
        QCOMPARE(d->title(), QStringLiteral("Sono arrivate 2 nuove voci"));
        settleLayouts();
        fx.screenshot(QStringLiteral("avviso_voci_nuove_1024"));
        for (BvLabel* l : d->findChildren<BvLabel*>())
            if (l->isVisible())
                QVERIFY2(l->shownText() == l->text(), qPrintable(l->text()));
        const QList<BvScelta*> scelte = d->findChildren<BvScelta*>();
        QCOMPARE(scelte.size(), 2);
        for (BvScelta* s : scelte) {
            // The drop-down's rectangle is moved into the panel's coordinates, whatever widgets
            // lie between them, and must fit inside entirely.
            QVERIFY(d->panel()->rect().contains(QRect(s->mapTo(d->panel(), QPoint()), s->size())));
            QComboBox* combo = s->combo();
            combo->showPopup();
            QTRY_VERIFY(combo->view()->isVisible());
            const QFontMetrics fm(combo->view()->font());
            for (int i = 0; i < combo->count(); ++i)
                QVERIFY2(combo->view()->viewport()->width() > fm.horizontalAdvance(combo->itemText(i)),
                         qPrintable(combo->itemText(i)));
            // Each list is closed before the next is opened, so that every width is measured on
            // the one list that is open.
            combo->hidePopup();
            QTRY_VERIFY(!combo->view()->isVisible());
        }
        clic(pulsante(d, QString::fromUtf8("Più tardi")));
        // Lets the coroutine run to its end before the test returns.
        TestWait::waitFor(std::move(prompt));
    }

    // Collections typed by hand are listed but are no cost: the bands count, and "Vediamoli"
    // lists, only what feeds the cost totals.
    void bandeContanoSoloICosti_data()
    {
        // Columns: collections to add, whether to add an expense, and how many items the bands
        // should count. Three collections and one expense make four rows but a count of 1; three
        // collections alone make three rows and no bands.
        QTest::addColumn<int>("incassi");
        QTest::addColumn<bool>("spesa"); // a received invoice of 18,30 without a centre
        QTest::addColumn<int>("daFare");
        QTest::newRow("collections and one expense") << 3 << true << 1;
        QTest::newRow("collections only") << 3 << false << 0;
    }
    void bandeContanoSoloICosti()
    {
        QFETCH(int, incassi);
        QFETCH(bool, spesa);
        QFETCH(int, daFare);
        for (int i = 0; i < incassi; ++i) {
            Incasso in;
            // The amounts are 100, 101 and 102. If collections were counted by mistake, the band
            // would start from 321,30 instead of 18,30.
            in.importo = 100 + i;
            in.fonte = FonteIncasso::bonifico;
            in.data = QDateTime(QDate(2026, 2, 1 + i), QTime(9, 0));
            in.descrizione = QStringLiteral("Acconto progetto");
            in.origine = QStringLiteral("manuale");
            TestWait::waitFor(IncassiService::instance().add(in));
        }
        if (spesa)
            ricevuta(QStringLiteral("Cartoleria Bassi"), QStringLiteral("IT 22222222"), 18.30, QDate(2026, 3, 4));
        apri();
        // The full list holds everything, collections included; only the bands and the filtered
        // list leave them out.
        QCOMPARE(m_screen->lista()->model()->rowCount(), incassi + daFare);
        const BvFascia* fascia = m_screen->findChild<BvFascia*>(QStringLiteral("fasciaDaFare"));
        // With nothing to do the band must be missing altogether, not present with a zero.
        QCOMPARE(fascia != nullptr, daFare > 0);
        if (fascia)
            QVERIFY2(fascia->text().startsWith(QString::number(daFare) + QStringLiteral(" voci del 2026 ")),
                     qPrintable(fascia->text()));
        const BvFascia* importo = m_screen->findChild<BvFascia*>(QStringLiteral("fasciaDaClassificare"));
        QCOMPARE(importo != nullptr, daFare > 0);
        // The case with collections only ends here, since there is no band and so no button to
        // filter with.
        if (!importo)
            return;
        QVERIFY(importo->text().startsWith(euro2(18.30)));
        clic(m_screen->findChild<QPushButton*>(QStringLiteral("vediamoli")));
        // The filter drops the three collections, so the list goes from four rows to one.
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->lista()->model()->rowCount(), daFare, 20000);
    }

    // Made ahead, the items are what the visit shows without reading the year; after the
    // application's own write the next visit shows it, still without reading the year.
    void vociFatteInAnticipo_data()
    {
        QTest::addColumn<QString>("scrittura");
        QTest::newRow("a centre assigned") << QStringLiteral("centro");
        QTest::newRow("a collection added") << QStringLiteral("incasso");
        QTest::newRow("an invoice registered") << QStringLiteral("fattura");
    }
    // Counts the queries that reach the proxy to prove that a visit uses the items already held.
    // The same number must hold after the first visit and again after a write, so the held items
    // have to be updated without reading the year again.
    void vociFatteInAnticipo()
    {
        QFETCH(QString, scrittura);
        CentriCostoService& servizio = CentriCostoService::instance();
        const QString enel = ricevuta(QStringLiteral("Enel Energia S.p.A."), QStringLiteral("IT 11111111"), 80,
                                      QDate(2026, 1, 3));
        // This invoice belongs to December 2025 and must not appear in the 2026 list, which is why
        // one row is expected below and not two.
        ricevuta(QStringLiteral("Tipografia Verdi"), QStringLiteral("22222222"), 120, QDate(2025, 12, 30));
        TestWait::waitFor(servizio.anticipa());
        // The proxy has to be idle before the count is taken, or a query still on its way would be
        // charged to the visit.
        QVERIFY(fx.backend.proxy->waitIdle());
        const int letture = fx.backend.proxy->count("runQuery");

        apri();
        QCOMPARE(fx.backend.proxy->count("runQuery"), letture);
        QCOMPARE(m_screen->lista()->model()->rowCount(), 1);
        QCOMPARE(m_screen->voci().first().id, enel);
        const QList<VoceDaClassificare> tenute = TestWait::waitFor(servizio.voci(2026));
        // Comparing the data pointers asks for more than equal contents: the screen and the
        // service must share the same list, which QList allows until one of them changes it.
        QCOMPARE(m_screen->voci().constData(), tenute.constData());

        QString nuova;
        if (scrittura == u"centro") {
            // No new item comes from this write: the one already held changes its centre, so the
            // next visit still shows a single row.
            TestWait::waitFor(servizio.assegna(tenute.first(), QStringLiteral("marketing")));
        } else if (scrittura == u"incasso") {
            Incasso in;
            in.importo = 250;
            in.fonte = FonteIncasso::bonifico;
            in.data = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
            in.descrizione = QStringLiteral("Acconto progetto");
            in.origine = QStringLiteral("manuale");
            TestWait::waitFor(IncassiService::instance().add(in));
        } else {
            // Only the invoice gives an id to look for; in the other cases nuova stays empty and
            // the check on it is skipped.
            nuova = ricevuta(QStringLiteral("Aruba S.p.A."), QString(), 20, QDate(2026, 2, 2));
        }
        // The second visit builds another screen, so what it shows comes from the service and not
        // from the first screen's state.
        apri();
        QCOMPARE(fx.backend.proxy->count("runQuery"), letture);
        const QList<VoceDaClassificare>& viste = m_screen->voci();
        if (scrittura == u"centro") {
            QCOMPARE(viste.size(), 1);
            QCOMPARE(viste.first().centroCostoId, std::optional<QString>(QStringLiteral("marketing")));
            QCOMPARE(RigheDipinte::indice(m_screen->lista(), enel).data(VociCentriModel::RuoloPillola).toString(),
                     QStringLiteral("Marketing"));
        } else {
            QCOMPARE(viste.size(), 2);
            // The new item is dated February and the other 3 January, so the newest comes first.
            // The type tells a collection from a received invoice.
            QCOMPARE(viste.first().tipo, scrittura == u"incasso" ? TipoVoce::incasso : TipoVoce::fatturaPassiva);
            if (!nuova.isEmpty())
                QCOMPARE(viste.first().id, nuova);
            QCOMPARE(viste.last().id, enel);
            QCOMPARE(m_screen->lista()->model()->rowCount(), 2);
        }
    }

    // Each batch gets one prompt, whatever the answer. The test goes through a first look without
    // items, a batch that is put off, a look with nothing new, and a second batch that is
    // assigned.
    void avvisoUnaVoltaPerGruppo()
    {
        QWidget* w = fx.finestra();
        // The first look only stores the time.
        TestWait::waitFor(mostraAvvisoVociNuove(w));
        QVERIFY(overlays(w).isEmpty());
        fx.backend.clock->advance(std::chrono::minutes(2));
        ricevuta(QStringLiteral("Enel Energia S.p.A."), QString(), 80, QDate(2026, 1, 14));
        fx.backend.clock->advance(std::chrono::minutes(2));

        QCoro::Task<> prompt = mostraAvvisoVociNuove(w);
        AvvisoVociNuove* d = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((d = overlay<AvvisoVociNuove>(w)), 15000);
        // A single item has its own wording, where two items give a title with the number.
        QCOMPARE(d->title(), QString::fromUtf8("È arrivata una nuova fattura"));
        QCOMPARE(d->bottoneAssegna()->text(), QStringLiteral("Assegna 1 voce"));
        QVERIFY(testo(d, QString::fromUtf8("Fattura ricevuta · 80,00\u00a0€ · Da pagare · ho letto «enel»")));
        // Putting it off assigns nothing, but the batch still counts as seen, as the next look
        // shows.
        clic(pulsante(d, QString::fromUtf8("Più tardi")));
        TestWait::waitFor(std::move(prompt));
        QVERIFY(overlays(w).isEmpty());

        // The same batch is not shown again, assigned or not.
        TestWait::waitFor(mostraAvvisoVociNuove(w));
        settle();
        QVERIFY(overlays(w).isEmpty());

        fx.backend.clock->advance(std::chrono::minutes(2));
        const QString nuova = ricevuta(QStringLiteral("Aruba S.p.A."), QString(), 20, QDate(2026, 1, 15));
        fx.backend.clock->advance(std::chrono::minutes(2));
        // The variable can be used again because the first prompt was waited for above and has
        // finished.
        prompt = mostraAvvisoVociNuove(w);
        QTRY_VERIFY_WITH_TIMEOUT((d = overlay<AvvisoVociNuove>(w)), 15000);
        // No drop-down is touched, so the centre proposed for Aruba is accepted as it stands.
        clic(d->bottoneAssegna());
        // The count is 1 although two items have no centre: the Enel invoice put off earlier does
        // not come back in the second batch.
        QVERIFY(aspettaSnack(w, QStringLiteral("Attribuite 1 voci a un centro di costo.")));
        TestWait::waitFor(std::move(prompt));
        // Reads the items back from the service to confirm that the centre was attached to the new
        // invoice itself, found by its id.
        const QList<VoceDaClassificare> voci = TestWait::waitFor(CentriCostoService::instance().voci());
        const auto it = std::find_if(voci.cbegin(), voci.cend(),
                                     [&](const VoceDaClassificare& v) { return v.id == nuova; });
        QCOMPARE(it->centroCostoId, std::optional<QString>(QStringLiteral("software")));
    }
};

QTEST_MAIN(TestCentriCostoScreen)
#include "test_centri_costo_screen.moc"
