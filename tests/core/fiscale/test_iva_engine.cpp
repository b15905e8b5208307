/*
 * Checks how IvaEngine::calcola turns a year's VAT movements into settlement periods: amounts due,
 * credit carried forward, quarterly interest, due dates and the December advance. Each test builds
 * a short list of movements, asks for the 2026 periods and compares them by position, since
 * periods come back in calendar order with the advance last. Periods without movements are left
 * out, so an index in the result is not a month or quarter number. The tests share no state.
 */
#include "core/fiscale/iva_engine.h"

#include <QTest>

namespace {

// An issued invoice adds to the VAT owed and a received one, emessa false, to the credit. The
// tenth at noon keeps every movement well inside its month.
MovIva mov(int anno, int mese, double iva, bool emessa = true)
{
    return MovIva{QDateTime(QDate(anno, mese, 10), QTime(12, 0)), iva, emessa};
}

bool vicino(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

class TestIvaEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // January owes 2200 - 500 = 1700. February has 900 of credit only, March has no movements and
    // gets no period, yet the 900 must survive the gap: April uses 600 of it and 300 remain. An
    // engine that carried credit only between adjacent months would ask for 600 in April.
    void monthlyCarriesCreditAcrossEmptyMonths()
    {
        const QList<MovIva> movimenti{mov(2026, 1, 2200), mov(2026, 1, 500, false), mov(2026, 2, 900, false),
                                      mov(2026, 4, 600)};
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, movimenti, PeriodicitaIva::mensile, false);
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].etichetta, QStringLiteral("Gennaio 2026"));
        QCOMPARE(p[0].ivaDebito, 2200.0);
        QCOMPARE(p[0].ivaCredito, 500.0);
        QCOMPARE(p[0].daVersare, 1700.0);
        QCOMPARE(p[0].creditoResiduo, 0.0);
        QCOMPARE(p[0].scadenza, QDate(2026, 2, 16));
        QCOMPARE(p[1].etichetta, QStringLiteral("Febbraio 2026"));
        QCOMPARE(p[1].daVersare, 0.0);
        QCOMPARE(p[1].creditoResiduo, 900.0);
        QCOMPARE(p[1].scadenza, QDate(2026, 3, 16));
        QCOMPARE(p[2].etichetta, QStringLiteral("Aprile 2026"));
        QCOMPARE(p[2].creditoPrecedente, 900.0);
        QCOMPARE(p[2].daVersare, 0.0);
        QCOMPARE(p[2].creditoResiduo, 300.0);
        QCOMPARE(p[2].scadenza, QDate(2026, 5, 18)); // 16 May is a Saturday
        for (const PeriodoIva& periodo : p) {
            QCOMPARE(periodo.interessi, 0.0);
            QVERIFY(!periodo.saldoAnnuale);
            QVERIFY(!periodo.acconto);
        }
    }

    // The exceptions to the usual 16th of the following month: July's settlement goes to 20
    // August, and December's falls in the next year, where 16 January 2027 is a Saturday and moves
    // to Monday.
    void monthlyDueDates_data()
    {
        QTest::addColumn<int>("mese");
        QTest::addColumn<QDate>("scadenza");
        QTest::newRow("July on 20 August") << 7 << QDate(2026, 8, 20);
        QTest::newRow("November on 16 December") << 11 << QDate(2026, 12, 16);
        QTest::newRow("December in January, off the Saturday") << 12 << QDate(2027, 1, 18);
    }

    void monthlyDueDates()
    {
        QFETCH(int, mese);
        QFETCH(QDate, scadenza);
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, {mov(2026, mese, 100)}, PeriodicitaIva::mensile, false);
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].scadenza, scadenza);
    }

    // The first quarter closes with 1000 - 1500, a credit of 500. The third owes 2000 - 500 = 1500
    // and, with the option on, 1% interest, which is 15. The second quarter has no movements and
    // is missing from the result.
    void quarterlyWithInterestByOption()
    {
        const QList<MovIva> movimenti{mov(2026, 2, 1000), mov(2026, 3, 1500, false), mov(2026, 8, 2000),
                                      mov(2026, 11, 400), mov(2026, 12, 400, false), mov(2026, 12, 400)};
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, movimenti, PeriodicitaIva::trimestrale, true);
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[0].etichetta, QStringLiteral("1° trimestre 2026"));
        QCOMPARE(p[0].creditoResiduo, 500.0);
        QCOMPARE(p[0].interessi, 0.0); // nothing to pay, no interest
        QCOMPARE(p[0].scadenza, QDate(2026, 5, 18));
        QCOMPARE(p[1].etichetta, QStringLiteral("3° trimestre 2026"));
        QCOMPARE(p[1].creditoPrecedente, 500.0);
        QCOMPARE(p[1].daVersare, 1500.0);
        QCOMPARE(p[1].interessi, 15.0);
        QCOMPARE(p[1].scadenza, QDate(2026, 11, 16));
        QCOMPARE(p[2].etichetta, QStringLiteral("4° trimestre 2026"));
        QCOMPARE(p[2].daVersare, 400.0);
        // The fourth quarter owes 400 but carries no interest even with the option, because it is
        // settled with the annual balance, due in March of the next year.
        QCOMPARE(p[2].interessi, 0.0);
        QVERIFY(p[2].saldoAnnuale);
        QCOMPARE(p[2].scadenza, QDate(2027, 3, 16));

        // Without the option, and without a periodicity, quarterly settlements carry no interest.
        const QList<PeriodoIva> senza = IvaEngine::calcola(2026, movimenti, std::nullopt, false);
        // Three periods again: a missing periodicity is handled as quarterly.
        QCOMPARE(senza.size(), 3);
        QCOMPARE(senza[1].interessi, 0.0);
        QCOMPARE(senza[1].daVersare, 1500.0);
    }

    // Movements that cancel out, 700 against 700, still produce a period with its due date. What
    // drops a period is having no movements, not having a zero balance.
    void secondQuarterAndZeroBalance()
    {
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, {mov(2026, 5, 700), mov(2026, 6, 700, false)},
                                                       PeriodicitaIva::trimestrale, true);
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].etichetta, QStringLiteral("2° trimestre 2026"));
        QCOMPARE(p[0].scadenza, QDate(2026, 8, 20));
        QCOMPARE(p[0].daVersare, 0.0);
        QCOMPARE(p[0].creditoResiduo, 0.0);
    }

    // Large amounts in 2024 and 2027 would show at once if they leaked in. Two years back does not
    // give rise to an advance either, as the single period proves.
    void otherYearsIgnored()
    {
        const QList<MovIva> movimenti{mov(2024, 6, 5000), mov(2027, 1, 5000), mov(2026, 3, 100)};
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, movimenti, PeriodicitaIva::mensile, false);
        QCOMPARE(p.size(), 1);
        QCOMPARE(p[0].daVersare, 100.0);
        QVERIFY(IvaEngine::calcola(2026, {}, PeriodicitaIva::mensile, false).isEmpty());
    }

    // The advance is 88% of what the previous year's last active period owed, and it is due from
    // 103.29 upwards, that amount included.
    void historicalAdvance_data()
    {
        QTest::addColumn<bool>("mensile");
        QTest::addColumn<int>("mese");
        QTest::addColumn<double>("dovuto");
        QTest::addColumn<double>("acconto"); // 0: none due
        // 117.375 × 0.88 = 103.29, right on the threshold.
        QTest::newRow("exactly 103.29 is due") << true << 12 << 117.375 << 103.29;
        // Written as a division so that taking 88% leads back to 103.28, one cent below the
        // threshold.
        QTest::newRow("103.28 is not") << true << 12 << 103.28 / 0.88 << 0.0;
        QTest::newRow("last month with movements, not December") << true << 3 << 1000.0 << 880.0;
        QTest::newRow("quarterly, last quarter with movements") << false << 8 << 2000.0 << 1760.0;
    }

    // The 5000 of January 2025 is there to be ignored: if the engine used the year's total or its
    // first period, each expected advance would be wrong. The February 2026 movement guarantees
    // one ordinary period, so the list has one entry without an advance and two with it.
    void historicalAdvance()
    {
        QFETCH(bool, mensile);
        QFETCH(int, mese);
        QFETCH(double, dovuto);
        QFETCH(double, acconto);
        const PeriodicitaIva periodicita = mensile ? PeriodicitaIva::mensile : PeriodicitaIva::trimestrale;
        const QList<MovIva> movimenti{mov(2025, 1, 5000), mov(2025, mese, dovuto), mov(2026, 2, 10)};
        const QList<PeriodoIva> p = IvaEngine::calcola(2026, movimenti, periodicita, true);
        // Zero in the acconto column stands for no advance, so the check is that the entry is
        // absent and not that its amount is zero.
        if (acconto == 0) {
            QCOMPARE(p.size(), 1);
            QVERIFY(!p.last().acconto);
            return;
        }
        QCOMPARE(p.size(), 2);
        const PeriodoIva& a = p.last();
        QVERIFY(a.acconto);
        QCOMPARE(a.etichetta, QStringLiteral("Acconto IVA 2026"));
        QCOMPARE(a.scadenza, QDate(2026, 12, 28)); // 27 December is a Sunday
        QVERIFY(vicino(a.daVersare, acconto));
        // The advance has just an amount to pay; debit, credit and interest belong to the ordinary
        // periods.
        QCOMPARE(a.ivaDebito + a.ivaCredito + a.creditoPrecedente + a.creditoResiduo + a.interessi, 0.0);
        QVERIFY(!a.saldoAnnuale);
    }
};

QTEST_APPLESS_MAIN(TestIvaEngine)
#include "test_iva_engine.moc"
