// The rebuild of the deadlines screen as plain values: tile states and colours,
// tax codes, the PDF rows, the summary's groups, the regime's inputs, and the
// tax fund card's figures.
#include "core/dashboard/figure_hero.h"
#include "core/fiscale/fondo_tasse_figure.h"
#include "core/fiscale/quadro_scadenze.h"

#include <QTest>

namespace {

// The "now" of every test. Deadlines and forms are placed by day offsets from it, so states such
// as late or due today do not change with the real date.
const QDateTime kOggi(QDate(2026, 6, 1), QTime(10, 0));

// Negative days give a deadline already past. The default title matters to the tests that look at
// tax codes, as those are read from the title.
Scadenza scad(int giorni, std::optional<double> importo, TipoScadenza tipo = TipoScadenza::imposta,
              const QString& titolo = QStringLiteral("Saldo imposta 2025"))
{
    Scadenza s;
    s.data = kOggi.date().addDays(giorni);
    s.titolo = titolo;
    s.importo = importo;
    s.tipo = tipo;
    return s;
}

// A form with a single line equal to its total. The pagato flag keeps its default, and fundFigures
// switches it off to get a form still to be paid. The id comes from the day offset, so two forms
// with the same offset share it.
F24Pagamento pagato(int giorni, double importo, const char* codice = "1792", const char* sezione = "Erario")
{
    F24Pagamento f;
    f.id = QStringLiteral("f%1").arg(giorni);
    f.data = QDateTime(kOggi.date().addDays(giorni), QTime(9, 0));
    TributoF24 t;
    t.codice = QString::fromUtf8(codice);
    t.sezione = QString::fromUtf8(sezione);
    t.importo = importo;
    f.tributi = {t};
    f.totale = importo;
    return f;
}

// A picture of one deadline and the paid forms, as the screen computes it.
QuadroScadenze quadroDi(const Scadenza& s, const QList<F24Pagamento>& pagati = {})
{
    // Filled by hand instead of through calcola, so a tile can be tested without a regime or
    // rates. The recap is not run: arretrata, prossima and the totals are not computed here.
    QuadroScadenze q;
    q.oggi = kOggi;
    q.anno = 2026;
    q.scadenze = {s};
    // periodi runs parallel to scadenze; an empty entry means the deadline does not come from a
    // VAT settlement.
    q.periodi = {std::nullopt};
    q.pagati = pagati;
    // Must follow the assignment of the deadlines, since the coverage is indexed by their
    // position.
    q.copertura = abbinaF24AlleScadenze(pagati, q.scadenze);
    return q;
}

// VAT is fixed at 22% of the net amount: 10000 gives 2200 of VAT and a total of 12200. With emessa
// false it is a purchase, counted as a cost.
FatturaDoc fattura(bool emessa, double imponibile, int mese = 3)
{
    FatturaDoc f;
    f.data = QDateTime(QDate(2026, mese, 10), QTime(9, 0));
    f.emessa = emessa;
    f.imponibile = imponibile;
    f.iva = imponibile * 0.22;
    f.importo = imponibile + f.iva;
    return f;
}

ProfiloFiscale profilo(TipoSoggetto tipo)
{
    ProfiloFiscale p;
    p.tipo = tipo;
    return p;
}

} // namespace

// Needed to keep the colour in a test data column.
Q_DECLARE_METATYPE(ColoreScadenza)

class TestQuadroScadenze : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row sits at a threshold: amber up to 30 days and pink from 31, today still amber, red
    // from one day late. Payment takes precedence over the date, so a part-paid deadline 3 days
    // late reads "acconto" in violet and not "scaduta".
    void tileState_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<std::optional<double>>("importo");
        QTest::addColumn<double>("pagatoF24");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<ColoreScadenza>("colore");
        QTest::addColumn<bool>("bordoVerde");
        const std::optional<double> cento = 100.0;
        QTest::newRow("30 days away") << 30 << cento << 0.0 << "tra 30 giorni" << ColoreScadenza::ambra << false;
        QTest::newRow("31 days away") << 31 << cento << 0.0 << "tra 31 giorni" << ColoreScadenza::rosa << false;
        QTest::newRow("due today") << 0 << cento << 0.0 << "oggi" << ColoreScadenza::ambra << false;
        QTest::newRow("one day late") << -1 << cento << 0.0 << "scaduta" << ColoreScadenza::rosso << false;
        QTest::newRow("covered by a paid form") << 5 << cento << 100.0 << "pagata" << ColoreScadenza::verde << true;
        // 0.009 short, less than a cent, is taken as fully paid.
        QTest::newRow("within a cent") << 5 << cento << 99.991 << "pagata" << ColoreScadenza::verde << true;
        QTest::newRow("part paid") << -3 << cento << 40.0 << "acconto" << ColoreScadenza::viola << false;
        // The form is near enough and has money, but a deadline of zero has nothing to cover, so
        // it keeps its countdown.
        QTest::newRow("amount zero never paid")
            << 5 << std::optional<double>(0.0) << 100.0 << "tra 5 giorni" << ColoreScadenza::ambra << false;
        QTest::newRow("no amount, a form within 20 days")
            << 10 << std::optional<double>() << 50.0 << "pagata" << ColoreScadenza::verde << true;
    }
    // The payment is dated two days after the deadline, close enough for both the 45-day window
    // and the 20-day one used without an amount. A pagatoF24 of 0 means no form at all, not an
    // empty one.
    void tileState()
    {
        QFETCH(int, giorni);
        QFETCH(std::optional<double>, importo);
        QFETCH(double, pagatoF24);
        QList<F24Pagamento> pagati;
        if (pagatoF24 > 0)
            pagati << pagato(giorni + 2, pagatoF24);
        const TileScadenza t = quadroDi(scad(giorni, importo), pagati).tile(0);
        QTEST(t.stato, "stato");
        QTEST(t.colore, "colore");
        QTEST(t.bordoVerde, "bordoVerde");
        // Without a VAT credit or a "nothing to pay" mark, the text on the right simply repeats
        // the state.
        QCOMPARE(t.destra, t.stato);
    }

    // The mark replaces the countdown: 12 days away with no amount would otherwise read as an open
    // deadline.
    void nothingToPayReadsGreen()
    {
        Scadenza s = scad(12, std::nullopt);
        s.nienteDaVersare = true;
        const TileScadenza t = quadroDi(s).tile(0);
        QCOMPARE(t.destra, QStringLiteral("niente da versare"));
        QVERIFY(t.destraVerde);
        QVERIFY(t.bordoVerde);
    }

    // The credit is not in the deadline, whose amount is just 0; it comes from the settlement at
    // the same index. That is why the period is put in place after quadroDi, which leaves it
    // empty.
    void vatCreditReadsACredito()
    {
        QuadroScadenze q = quadroDi(scad(20, 0.0, TipoScadenza::iva, QStringLiteral("IVA 1° trimestre 2026")));
        PeriodoIva p;
        p.creditoResiduo = 300;
        q.periodi = {p};
        const TileScadenza t = q.tile(0);
        QVERIFY(t.creditoIva);
        QCOMPARE(t.destra, QStringLiteral("a credito"));
        QVERIFY(t.destraVerde);
    }

    // The title selects the code for VAT and income taxes, while for INPS the kind is enough.
    // Overlapping titles are the delicate part: "Acconto IVA" and "Saldo IVA" must not be read as
    // a monthly settlement, and a title with neither IRES nor IRPEF falls to the flat-rate codes.
    void taxCodes_data()
    {
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<TipoScadenza>("tipo");
        QTest::addColumn<QString>("codici");
        QTest::newRow("vat advance") << "Acconto IVA 2026" << TipoScadenza::iva << "6013 / 6035";
        QTest::newRow("vat q1") << "IVA 1° trimestre 2026" << TipoScadenza::iva << "6031";
        QTest::newRow("vat q2") << "IVA 2° trimestre 2026" << TipoScadenza::iva << "6032";
        QTest::newRow("vat q3") << "IVA 3° trimestre 2026" << TipoScadenza::iva << "6033";
        QTest::newRow("vat balance") << "Saldo IVA 2025" << TipoScadenza::iva << "6099";
        QTest::newRow("vat month") << "IVA Marzo 2026" << TipoScadenza::iva << "6001-6012";
        QTest::newRow("fixed inps") << "INPS 1ª rata fissa" << TipoScadenza::inpsFissa << "INPS";
        // The word "saldo" in the title has no effect here: variable INPS has no fixed code and
        // shows a dash.
        QTest::newRow("variable inps") << "INPS saldo" << TipoScadenza::inpsVariabile << "—";
        QTest::newRow("ires second") << "IRES 2° acconto" << TipoScadenza::imposta << "2002 / 3813";
        QTest::newRow("ires") << "Saldo IRES e 1° acconto" << TipoScadenza::imposta << "2001 / 2003 · IRAP 3800";
        QTest::newRow("irpef second") << "IRPEF 2° acconto" << TipoScadenza::imposta << "4034";
        QTest::newRow("irpef") << "Saldo IRPEF" << TipoScadenza::imposta << "4001 / 4033";
        QTest::newRow("flat-rate balance") << "Saldo 2025 e 1° acconto" << TipoScadenza::imposta << "1792 / 1790";
        QTest::newRow("flat-rate second") << "2° acconto imposta" << TipoScadenza::imposta << "1791";
        QTest::newRow("flat-rate other") << "Acconto imposta" << TipoScadenza::imposta << "1790";
    }
    void taxCodes()
    {
        QFETCH(QString, titolo);
        QFETCH(TipoScadenza, tipo);
        // Date and amount are the same in each row, leaving title and kind as the only inputs that
        // vary.
        QTEST(QuadroScadenze::codiceTributo(scad(0, 1.0, tipo, titolo)), "codici");
    }

    // Four deadlines, two rows: the one without amount and the one at zero are dropped. The second
    // row therefore comes from the fourth deadline, which checks that coverage is read by the
    // deadline's index and not by the row's.
    void pdfRowsLeaveOutDeadlinesWithoutAmount()
    {
        QuadroScadenze q;
        q.oggi = kOggi;
        q.scadenze = {scad(1, 200.0, TipoScadenza::iva, QStringLiteral("IVA 2° trimestre 2026")),
                      scad(2, std::nullopt, TipoScadenza::iva, QStringLiteral("IVA 4° trimestre (saldo annuale)")),
                      scad(3, 0.0), scad(4, 50.0, TipoScadenza::iva, QStringLiteral("IVA Marzo 2026"))};
        // Four empty periods, one per deadline, to keep the lists the same length.
        q.periodi = QList<std::optional<PeriodoIva>>(4);
        // Set by hand, without forms. The empty value of the last deadline must print as 0 paid.
        q.copertura.coperto = {30.0, std::nullopt, std::nullopt, std::nullopt};
        const QList<F24Riga> righe = q.righePdf();
        QCOMPARE(righe.size(), 2);
        QCOMPARE(righe[0].codiceTributo, QStringLiteral("6032"));
        QCOMPARE(righe[0].pagato, 30.0);
        QCOMPARE(righe[1].codiceTributo, QStringLiteral("6001-6012"));
        QCOMPARE(righe[1].pagato, 0.0);
        QVERIFY(q.haImporti());
    }

    // The two regional surtax lines, separated by another label, merge into 50 + 30 = 80. The
    // label gets a capital first letter and IMU stays as it is.
    void outOfCalendarLinesGroupByLabel()
    {
        QuadroScadenze q = quadroDi(scad(10, 500.0));
        const QDate d = kOggi.date();
        // Overwrites the bucket after quadroDi has computed the coverage, so no form has to be
        // built for it. The 500 deadline stays fully open and is the only one in aperte.
        q.copertura.fuoriCalendario = {{d, 50, QStringLiteral("addizionale regionale IRPEF")},
                                       {d, 20, QStringLiteral("IMU")},
                                       {d, 30, QStringLiteral("addizionale regionale IRPEF")}};
        const ProspettoAnno p = q.prospetto();
        QCOMPARE(p.fuoriCalendario.size(), 2);
        QCOMPARE(p.fuoriCalendario[0].etichetta, QStringLiteral("Addizionale regionale IRPEF"));
        QCOMPARE(p.fuoriCalendario[0].importo, 80.0);
        QCOMPARE(p.fuoriCalendario[1].etichetta, QStringLiteral("IMU"));
        QCOMPARE(p.aperte, QList<qsizetype>{0});
        QCOMPARE(p.daPagare, 500.0);
    }

    // in.profilo is left empty, and the calculation falls back to the flat-rate regime instead of
    // reporting missing data. There is no VAT periodicity in that case.
    void noProfileIsFlatRate()
    {
        IngressiScadenze in;
        Incasso i;
        i.importo = 50000;
        i.data = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
        in.incassi = {i};
        const QuadroScadenze q = QuadroScadenze::calcola(in, RatesConfig::builtIn(), kOggi);
        QCOMPARE(q.regime, TipoSoggetto::forfettario);
        QVERIFY(!q.periodicita);
        QVERIFY(!q.datiMancanti);
        QVERIFY(!q.scadenze.isEmpty());
        QVERIFY(q.stimato > 0);
        // With no paid forms, nothing may be subtracted from the estimate.
        QCOMPARE(q.residuoTotale, q.stimato);
        // Dates must not go backwards; two deadlines on the same day are allowed.
        for (qsizetype i = 1; i < q.scadenze.size(); ++i)
            QVERIFY(q.scadenze[i - 1].data <= q.scadenze[i].data);
    }

    // Revenue and costs are chosen separately, and a zero in the balance sheet counts as not
    // filled in. With sheet revenue 0 and costs 9000, revenue comes from the invoices and costs
    // from the sheet; with 80000 and 0 it is the other way round. The source label follows the
    // revenue.
    void ordinaryInputs_data()
    {
        QTest::addColumn<std::optional<double>>("ricaviBilancio");
        QTest::addColumn<std::optional<double>>("costiBilancio");
        QTest::addColumn<QList<double>>("emesse");
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<double>("costi");
        QTest::addColumn<QString>("fonte");
        QTest::addColumn<bool>("mancano");
        QTest::newRow("nothing at all") << std::optional<double>() << std::optional<double>() << QList<double>{} << 0.0
                                        << 0.0 << "fatture 2026" << true;
        QTest::newRow("invoices only") << std::optional<double>() << std::optional<double>()
                                       << QList<double>{20000, 5000} << 25000.0 << 3000.0 << "fatture 2026" << false;
        QTest::newRow("sheet with zero revenue: its costs count")
            << std::optional<double>(0.0) << std::optional<double>(9000.0) << QList<double>{20000} << 20000.0 << 9000.0
            << "fatture 2026" << false;
        QTest::newRow("sheet revenue wins") << std::optional<double>(80000.0) << std::optional<double>(0.0)
                                            << QList<double>{20000} << 80000.0 << 3000.0 << "bilancio 2026" << false;
    }
    // Invoices, last year's invoices and balance sheets are all given together, so the expected
    // figures show which source was picked.
    void ordinaryInputs()
    {
        QFETCH(std::optional<double>, ricaviBilancio);
        QFETCH(std::optional<double>, costiBilancio);
        QFETCH(QList<double>, emesse);
        IngressiScadenze in;
        in.profilo = profilo(TipoSoggetto::ordinario);
        for (double x : emesse)
            in.fatture << fattura(true, x);
        // The purchase is added only when there are sales, so that the first row is truly empty
        // and datiMancanti can be true.
        if (!emesse.isEmpty())
            in.fatture << fattura(false, 3000);
        // The year before feeds only the VAT settlement.
        in.fatturePrecedenti << fattura(true, 99999);
        if (ricaviBilancio || costiBilancio) {
            Bilancio b;
            // The spaces check that the year is trimmed before it is compared.
            b.anno = QStringLiteral(" 2026 ");
            b.ricavi = ricaviBilancio;
            b.costi = costiBilancio;
            Bilancio vecchio;
            // The 2025 sheet is placed first with a million of revenue: choosing by position
            // instead of by year would be obvious.
            vecchio.anno = QStringLiteral("2025");
            vecchio.ricavi = 1e6;
            in.bilanci = {vecchio, b};
        }
        const QuadroScadenze q = QuadroScadenze::calcola(in, RatesConfig::builtIn(), kOggi);
        QTEST(q.ricavi, "ricavi");
        QTEST(q.costi, "costi");
        QTEST(q.fonte, "fonte");
        QTEST(q.datiMancanti, "mancano");
        QVERIFY(!q.scadenze.isEmpty());
    }

    // Sales and purchases fall in the first, second and fourth quarters, so three settlements have
    // movements. They have to be merged with the income tax deadlines while periodi stays aligned
    // with scadenze.
    void vatSettlementsJoinTheList()
    {
        IngressiScadenze in;
        ProfiloFiscale p = profilo(TipoSoggetto::ordinario);
        p.periodicitaIva = PeriodicitaIva::trimestrale;
        in.profilo = p;
        in.fatture = {fattura(true, 10000, 2), fattura(true, 4000, 5), fattura(false, 1000, 5), fattura(true, 500, 11)};
        const QuadroScadenze q = QuadroScadenze::calcola(in, RatesConfig::builtIn(), kOggi);
        QCOMPARE(q.periodicita, std::optional<PeriodicitaIva>(PeriodicitaIva::trimestrale));
        QCOMPARE(q.periodi.size(), q.scadenze.size());
        int iva = 0;
        bool saldo = false;
        for (qsizetype i = 0; i < q.scadenze.size(); ++i) {
            // Deadlines that are not VAT settlements have an empty entry here.
            if (!q.periodi[i])
                continue;
            ++iva;
            QCOMPARE(q.scadenze[i].tipo, TipoScadenza::iva);
            if (q.periodi[i]->saldoAnnuale) {
                saldo = true;
                // The annual balance is listed without an amount, and the suffix in its title says
                // why; it therefore stays out of the PDF rows as well.
                QVERIFY(!q.scadenze[i].importo);
                QVERIFY(q.scadenze[i].titolo.endsWith(QStringLiteral(" (saldo annuale)")));
            }
        }
        // A lower bound, so the test does not depend on how many other deadlines the calendar
        // adds.
        QVERIFY(iva >= 2);
        QVERIFY(saldo);
    }

    // The form dated one day before the first deadline pays it in full. The second is then the
    // overdue one, index 1, although an older one exists, and the first still to come is index 2.
    // The totals are 100 + 50 + 70 + 80 = 300 estimated, 100 paid and 200 left.
    void recapPicksOverdueAndNext()
    {
        QuadroScadenze q;
        q.oggi = kOggi;
        q.scadenze = {scad(-20, 100.0), scad(-10, 50.0), scad(5, 70.0), scad(9, 80.0)};
        q.periodi = QList<std::optional<PeriodoIva>>(4);
        q.pagati = {pagato(-21, 100)};
        q.copertura = abbinaF24AlleScadenze(q.pagati, q.scadenze);
        // Has to run after the coverage is in place: without it the paid deadline would still look
        // overdue.
        q.riassumi();
        QCOMPARE(q.arretrata, 1);
        QCOMPARE(q.prossima, 2);
        QCOMPARE(q.stimato, 300.0);
        QCOMPARE(q.pagatoTotale, 100.0);
        QCOMPARE(q.residuoTotale, 200.0);
    }

    // F24 payments are assumed to come out of the savings, so the two are never added together. In
    // the third row 1000 saved already includes the 400 paid: progress is 1.0, not 1.4.
    void fundFigures_data()
    {
        QTest::addColumn<double>("dovuto");
        QTest::addColumn<QList<double>>("risparmi"); // generic savings
        QTest::addColumn<double>("f24");
        QTest::addColumn<double>("progresso");
        QTest::addColumn<double>("mancante");
        QTest::addColumn<bool>("coperto");
        // With nothing due, progress is 0 and the fund is not "covered", whatever was saved; this
        // also avoids dividing by zero.
        QTest::newRow("nothing due") << 0.0 << QList<double>{100} << 0.0 << 0.0 << 0.0 << false;
        // The 400 paid by F24 came out of the 600 set aside: 600 provided for, not 1000.
        QTest::newRow("savings that paid the F24 count once")
            << 1000.0 << QList<double>{600} << 400.0 << 0.6 << 400.0 << false;
        QTest::newRow("covered by savings beyond the F24")
            << 1000.0 << QList<double>{1000} << 400.0 << 1.0 << 0.0 << true;
        QTest::newRow("a third") << 1000.0 << QList<double>{333} << 0.0 << 0.333 << 667.0 << false;
    }
    // The savings have no destination and the form has no lines, so no amount can be assigned to
    // taxes or contributions.
    void fundFigures()
    {
        QFETCH(double, dovuto);
        QFETCH(QList<double>, risparmi);
        QFETCH(double, f24);
        IngressiFondoTasse in;
        in.dovuto = dovuto;
        QList<Versamento> versamenti;
        for (double x : risparmi) {
            Versamento v;
            v.importo = x;
            versamenti << v;
        }
        QList<F24Pagamento> moduli;
        if (f24 > 0) {
            F24Pagamento f = pagato(-5, f24);
            f.tributi.clear(); // lines summing to nothing: the total counts
            moduli << f;
            F24Pagamento daPagare = pagato(10, 999);
            // A form still to be paid must not count: its 999 would push each row with an F24 off
            // its expected figures.
            daPagare.pagato = false;
            moduli << daPagare;
        }
        const FondoTasseFigure r = FondoTasseFigure::calcola(in, moduli, versamenti, kOggi.date());
        QFETCH(double, progresso);
        QFETCH(double, mancante);
        QVERIFY2(qAbs(r.progresso - progresso) < 1e-9, qPrintable(QString::number(r.progresso)));
        QVERIFY(qAbs(r.mancante - mancante) < 1e-9);
        QTEST(r.coperto, "coperto");
        QVERIFY(qAbs(r.senzaDestinazione - (r.sistemato)) < 1e-9); // generic savings and unlabelled F24 only
        // in has no title or date for the next deadline, so the card has none to show.
        QVERIFY(!r.prossima);
    }

    // A paid F24 is drawn from the fund: per category covered = F24 + what was saved beyond it,
    // and the hero settles the same amount as the card.
    void fundCountsPaidF24Once_data()
    {
        // Stored as int and cast back in the test, as the enum is not declared as a meta-type in
        // this file.
        QTest::addColumn<int>("destinazione"); // DestinazioneVersamento
        QTest::addColumn<double>("risparmio");
        QTest::addColumn<double>("f24");
        QTest::addColumn<double>("sistemato");
        QTest::addColumn<double>("perImposte");
        QTest::addColumn<double>("senzaDestinazione");
        const int imposte = int(DestinazioneVersamento::imposte);
        const int generico = int(DestinazioneVersamento::generico);
        QTest::newRow("saved as much as paid") << imposte << 5000.0 << 5000.0 << 5000.0 << 5000.0 << 0.0;
        // The missing 2000 was evidently paid from elsewhere, so the provided amount rises to the
        // 5000 paid.
        QTest::newRow("saved less than paid") << imposte << 3000.0 << 5000.0 << 5000.0 << 5000.0 << 0.0;
        QTest::newRow("saved more than paid") << imposte << 7000.0 << 5000.0 << 7000.0 << 7000.0 << 0.0;
        QTest::newRow("generic, as much as paid") << generico << 5000.0 << 5000.0 << 5000.0 << 5000.0 << 0.0;
        QTest::newRow("generic, less than paid") << generico << 3000.0 << 5000.0 << 5000.0 << 5000.0 << 0.0;
        // Generic savings first account for the 5000 of tax paid; the 2000 beyond it has no
        // purpose yet and stays without destination.
        QTest::newRow("generic, more than paid") << generico << 7000.0 << 5000.0 << 7000.0 << 5000.0 << 2000.0;
        QTest::newRow("nothing paid yet") << imposte << 5000.0 << 0.0 << 5000.0 << 5000.0 << 0.0;
    }
    // In these rows sistemato is the larger of saved and paid, never their sum. For 7000 saved and
    // 5000 paid the card must show 7000, with 3000 missing out of 10000.
    void fundCountsPaidF24Once()
    {
        QFETCH(int, destinazione);
        QFETCH(double, risparmio);
        QFETCH(double, f24);
        QFETCH(double, sistemato);
        Versamento v;
        v.importo = risparmio;
        v.data = kOggi.addDays(-30);
        // Generic savings are represented by leaving destinazione unset.
        if (destinazione != int(DestinazioneVersamento::generico))
            v.destinazione = DestinazioneVersamento(destinazione);
        IngressiFondoTasse in;
        in.dovuto = 10000;
        // Same day as the form, so the hero, which works from deadlines, can match the payment.
        in.scadenze = {scad(-10, 10000.0)};
        QList<F24Pagamento> moduli;
        if (f24 > 0)
            moduli << pagato(-10, f24);
        const FondoTasseFigure r = FondoTasseFigure::calcola(in, moduli, {v}, kOggi.date());
        QCOMPARE(r.pagatoF24, f24);
        QCOMPARE(r.accantonato, risparmio);
        QCOMPARE(r.sistemato, sistemato);
        QTEST(r.perImposte, "perImposte");
        QTEST(r.senzaDestinazione, "senzaDestinazione");
        QCOMPARE(r.mancante, 10000 - sistemato);
        // The hero and the card reach the figure by separate calculations from the same inputs;
        // comparing them keeps the two screens from drifting apart.
        const FigureHero h = FigureHero::calcola(in.dovuto, in.scadenze, 0, {v}, moduli, kOggi);
        QCOMPARE(h.sistemato, r.sistemato);
        QCOMPARE(h.residuo, r.mancante);
    }

    // Last year's balance paid this year left the fund but covers none of it; covered is the year's
    // own F24 plus the savings beyond every form, never more, however the savings were destined.
    void fundCoversItsOwnYear_data()
    {
        // The forms total 13800, of which 400 is for 2025, so 13400 belongs to the year. With
        // 13200 saved nothing lies beyond the forms and 13400 stands. With 15000 saved, 1200 is
        // added for 14600.
        QTest::addColumn<double>("salvImposte");
        QTest::addColumn<double>("salvContributi");
        QTest::addColumn<double>("sistemato");
        QTest::addColumn<double>("perImposte");
        QTest::addColumn<double>("perContributi");
        // Less saved than the forms paid: only the year's own F24 counts (summed by category it was 13.800).
        QTest::newRow("saved less than paid") << 4400.0 << 8800.0 << 13400.0 << 4000.0 << 9400.0;
        // 1.200 beyond the forms: the contributions short of their savings drew on the taxes'.
        QTest::newRow("saved more than paid") << 6000.0 << 9000.0 << 14600.0 << 5200.0 << 9400.0;
    }
    void fundCoversItsOwnYear()
    {
        QFETCH(double, salvImposte);
        QFETCH(double, salvContributi);
        QFETCH(double, sistemato);
        // Unlike pagato, this sets the reference year on each line, which is what separates the
        // 400 of last year from the rest.
        const auto riga = [](const char* codice, const char* sezione, const char* anno, double importo) {
            TributoF24 t;
            t.codice = QString::fromUtf8(codice);
            t.sezione = QString::fromUtf8(sezione);
            t.anno = QString::fromUtf8(anno);
            t.importo = importo;
            return t;
        };
        // Built with amount 0 just for its date; lines and total are replaced below. The total has
        // to be restated by hand: 400 + 2000 + 4700 = 7100.
        F24Pagamento luglio = pagato(-20, 0);
        luglio.tributi = {riga("1792", "Erario", "2025", 400), riga("1790", "Erario", "2026", 2000),
                          riga("CXX", "INPS", "2026", 4700)};
        luglio.totale = 7100;
        F24Pagamento novembre = pagato(-10, 0);
        novembre.tributi = {riga("1791", "Erario", "2026", 2000), riga("CXX", "INPS", "2026", 4700)};
        novembre.totale = 6700;
        IngressiFondoTasse in;
        in.dovuto = 15000;
        // Two instalments of 4700, leaving 5600 of the 15000 for taxes.
        in.dovutoContributi = 9400;
        // Each deadline is 2000 of tax plus 4700 of contributions. Last year's 400 is not part of
        // July's amount and must not help to cover it.
        in.scadenze = {scad(-20, 6700.0), scad(-10, 6700.0)};
        for (Scadenza& x : in.scadenze)
            x.quotaInps = 4700;
        QList<Versamento> versamenti(2);
        versamenti[0].importo = salvImposte;
        versamenti[0].destinazione = DestinazioneVersamento::imposte;
        versamenti[1].importo = salvContributi;
        versamenti[1].destinazione = DestinazioneVersamento::contributi;
        const FondoTasseFigure r = FondoTasseFigure::calcola(in, {luglio, novembre}, versamenti, kOggi.date());
        // Money that left the fund, last year's 400 included, which is why it is larger than what
        // covers this year.
        QCOMPARE(r.pagatoF24, 13800.0); // every form of the year, whole
        QCOMPARE(r.sistemato, sistemato);
        QTEST(r.perImposte, "perImposte");
        QTEST(r.perContributi, "perContributi");
        // All the savings have a destination, so nothing may be left generic even when one
        // category draws on the other.
        QCOMPARE(r.senzaDestinazione, 0.0);
        QCOMPARE(r.mancante, 15000 - sistemato);
        QVERIFY(!r.coperto);
        QCOMPARE(FigureHero::calcola(in.dovuto, in.scadenze, 0, versamenti, {luglio, novembre}, kOggi).sistemato,
                 sistemato);
    }

    // Covers the case where the payment is for contributions but no savings were meant for them,
    // so the money has to be found in the generic savings first and then in those for taxes.
    void fundSplitsByDestination()
    {
        IngressiFondoTasse in;
        in.dovuto = 1000;
        in.dovutoContributi = 400;
        // Title and date are enough for the card to show a next deadline; with no amount given,
        // its importo reads 0.
        in.prossimaTitolo = QStringLiteral("Saldo e 1° acconto");
        in.prossimaData = QDate(2026, 7, 20);
        Versamento imposte;
        imposte.importo = 200;
        imposte.destinazione = DestinazioneVersamento::imposte;
        Versamento generico;
        generico.importo = 50;
        const FondoTasseFigure r = FondoTasseFigure::calcola(in, {pagato(-5, 100, "CXX", "INPS")}, {imposte, generico},
                                                             kOggi.date());
        // Taxes due are what remains of the total after contributions: 1000 - 400.
        QCOMPARE(r.dovutoImposte, 600.0);
        // Nothing was set aside for contributions: the generic 50 went into their F24, and the other 50
        // came from the tax savings. 250 saved, 100 of it paid: 250 provided for, never more.
        QCOMPARE(r.perImposte, 150.0);
        QCOMPARE(r.perContributi, 100.0);
        QCOMPARE(r.senzaDestinazione, 0.0);
        QCOMPARE(r.sistemato, 250.0);
        QVERIFY(r.mostraQuote && r.mostraCoperti);
        QVERIFY(r.prossima);
        QCOMPARE(r.prossima->importo, 0.0);
    }
};

// Runs with a core application but no GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestQuadroScadenze)
#include "test_quadro_scadenze.moc"
