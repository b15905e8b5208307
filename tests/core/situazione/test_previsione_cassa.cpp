// The twelve-month cash forecast from the open invoices: the month of each
// due date, the three ways of handling overdue amounts, the running balance.
#include "core/situazione/previsione_cassa.h"

#include <QTest>

namespace {

// A fixed today keeps the results independent of the clock: index 0 is March 2026 and index 11 is
// February 2027.
const QDate kOggi(2026, 3, 14);

ScadenzaFattura aperta(const QDate& scadenza, double totale, double acconto = 0)
{
    ScadenzaFattura s;
    s.totale = totale;
    s.hasTotale = true;
    s.scadenza = QDateTime(scadenza, QTime(12, 0));
    // The part payment is dated 40 days before today, 2 February 2026, so it counts as already
    // received. Without an amount the invoice has no payments at all.
    if (acconto > 0)
        s.setAcconti({Acconto{QDateTime(kOggi.addDays(-40), QTime(9, 0)), acconto, std::nullopt}});
    return s;
}

} // namespace

class TestPrevisioneCassa : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mesi_data();
    void mesi();
    void saldoCumulato();
    void senzaFatture();
};

void TestPrevisioneCassa::mesi_data()
{
    QTest::addColumn<QDate>("scadenza");
    // Cast to ModoScadute in mesi(), so the numbers depend on the order of that enum: 0 puts
    // overdue amounts in the current month, 1 spreads them over six months, 2 leaves them out.
    QTest::addColumn<int>("modo");
    QTest::addColumn<QList<double>>("entrate"); // the first seven months, the rest 0 unless said

    const QList<double> zero(7, 0.0);
    // Seven months of zeros with one amount v at month i.
    auto a = [](int i, double v) {
        QList<double> l(7, 0.0);
        l[i] = v;
        return l;
    };
    QTest::newRow("scaduta esclusa") << QDate(2026, 1, 10) << 2 << zero;
    QTest::newRow("scaduta nel mese corrente") << QDate(2026, 1, 10) << 0 << a(0, 600);
    // 600 over six months gives 100 each from March to August, and the seventh month shows that
    // the spreading stops there.
    QTest::newRow("scaduta su sei mesi") << QDate(2026, 1, 10) << 1 << QList<double>{100, 100, 100, 100, 100, 100, 0};
    // Together with the next row this fixes the boundary: 28 February is overdue and left out, 1
    // March is not.
    QTest::newRow("ultimo giorno del mese prima è scaduta") << QDate(2026, 2, 28) << 2 << zero;
    QTest::newRow("il primo del mese corrente") << QDate(2026, 3, 1) << 2 << a(0, 600);
    // Due before today but within the current month, so it is not treated as overdue: the 600
    // stays whole in March instead of being split by six.
    QTest::newRow("prima di oggi nel mese corrente, su sei mesi") << QDate(2026, 3, 2) << 1 << a(0, 600);
    QTest::newRow("mese successivo") << QDate(2026, 4, 30) << 2 << a(1, 600);
    QTest::newRow("settembre") << QDate(2026, 9, 1) << 0 << a(6, 600);
}

void TestPrevisioneCassa::mesi()
{
    QFETCH(QDate, scadenza);
    QFETCH(int, modo);
    QFETCH(QList<double>, entrate);
    const QList<MeseCassa> m = PrevisioneCassa::costruisci({aperta(scadenza, 600)}, {}, ModoScadute(modo), 0, kOggi);
    QCOMPARE(m.size(), 12);
    // Only the first seven of the twelve months are compared, as many as the rows list.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(m.at(i).entrate, entrate.at(i));
    QCOMPARE(m.at(0).etichetta, QStringLiteral("mar"));
    // Ten months after March is January, so the labels must carry on across the end of the year.
    QCOMPARE(m.at(10).etichetta, QStringLiteral("gen"));
}

void TestPrevisioneCassa::saldoCumulato()
{
    // 1000 to collect with 400 already in, due in two years: the twelfth month.
    // 300 to pay, paid in full: nothing. 250 to pay next month. 120 overdue to pay.
    ScadenzaFattura pagata = aperta(QDate(2026, 5, 1), 300);
    pagata.pagata = true;
    // The due date in 2028 lies past the last month, so what is left of that invoice, 1000 - 400 =
    // 600, falls in index 11.
    const QList<MeseCassa> m = PrevisioneCassa::costruisci({aperta(QDate(2028, 3, 1), 1000, 400)},
                                                           {pagata, aperta(QDate(2026, 4, 3), 250),
                                                            aperta(QDate(2025, 12, 1), 120)},
                                                           ModoScadute::meseCorrente, -50, kOggi);
    QCOMPARE(m.at(11).entrate, 600.0);
    QCOMPARE(m.at(11).etichetta, QStringLiteral("feb"));
    QCOMPARE(m.at(0).uscite, 120.0);
    // The opening balance of -50 less the overdue 120. April then takes off 250 to reach -420,
    // which holds through the months without movements until the 600 brings it to 180.
    QCOMPARE(m.at(0).saldo, -170.0);
    QCOMPARE(m.at(1).uscite, 250.0);
    QCOMPARE(m.at(1).saldo, -420.0);
    QCOMPARE(m.at(10).saldo, -420.0);
    QCOMPARE(m.at(11).saldo, 180.0);
    // The largest single monthly amount, here the 600 coming in at index 11 against at most 250
    // going out.
    QCOMPARE(PrevisioneCassa::massimo(m), 600.0);
}

void TestPrevisioneCassa::senzaFatture()
{
    // Starting on the last day of a year checks that the first month is still December, with the
    // other eleven falling in the next year.
    const QList<MeseCassa> m = PrevisioneCassa::costruisci({}, {}, ModoScadute::escluse, 1234.5, QDate(2026, 12, 31));
    QCOMPARE(m.size(), 12);
    QCOMPARE(m.first().etichetta, QStringLiteral("dic"));
    QCOMPARE(m.last().saldo, 1234.5);
    // The balance of 1234.5 does not count towards the maximum, and with no amounts the result is
    // 1 rather than 0.
    QCOMPARE(PrevisioneCassa::massimo(m), 1.0);
}

QTEST_APPLESS_MAIN(TestPrevisioneCassa)
#include "test_previsione_cassa.moc"
