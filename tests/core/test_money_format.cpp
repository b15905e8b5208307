/*
 * Pins down the edge cases of money rounding, of the tolerances used to compare amounts, and of
 * Italian text for numbers and dates. Numbers are tested in both directions, written with dots for
 * thousands and a comma for decimals, and read back from several spellings. Text that cannot be
 * read must give an empty result, not zero or a nearby date.
 */
#include "core/italian_format.h"
#include "core/money.h"

#include <QTest>

class TestMoneyFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundCents_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        // The product lands just above 1.005 as a double, while the literal 1.005 further down is
        // stored just below it, near 1.00499999999999989. The two therefore round to 1.01 and
        // 1.00.
        QTest::newRow("3 x 0.335 is above the half") << 3 * 0.335 << 1.01;
        // 0.125 is exact in binary, so this is a true tie, and ties go away from zero.
        QTest::newRow("0.125") << 0.125 << 0.13;
        QTest::newRow("1.005 is below the half") << 1.005 << 1.00;
        QTest::newRow("negative half away from zero") << -0.125 << -0.13;
        QTest::newRow("already cents") << 12.34 << 12.34;
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("large") << 1234567.891 << 1234567.89;
    }
    void roundCents()
    {
        QFETCH(double, amount);
        QFETCH(double, rounded);
        QCOMPARE(Money::roundCents(amount), rounded);
    }

    void tolerances()
    {
        QVERIFY(Money::isZero(0.0049));
        QVERIFY(!Money::isZero(0.005));
        QVERIFY(Money::isZero(-0.0049));
        // The limits differ at half a cent: 0.005 is settled but is not zero.
        QVERIFY(Money::isSettled(0.005));
        QVERIFY(!Money::isSettled(0.0051));
        // One cent of difference is still the same amount; two cents are not.
        QVERIFY(Money::sameAmount(10.00, 10.01));
        QVERIFY(!Money::sameAmount(10.00, 10.02));
    }

    void numero_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("thousands") << 1234.5 << 2 << "1.234,50";
        QTest::newRow("millions") << 1234567.0 << 0 << "1.234.567";
        QTest::newRow("rounded up") << 1234.5 << 0 << "1.235";
        QTest::newRow("negative") << -7.25 << 2 << "-7,25";
        QTest::newRow("small") << 0.125 << 2 << "0,13";
        // The value rounds to zero and must lose its minus sign, or "-0,00" would be shown.
        QTest::newRow("negative zero") << -0.001 << 2 << "0,00";
        QTest::newRow("hundreds") << 999.0 << 0 << "999";
    }
    void numero()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(ItalianFormat::numero(value, decimals), text);
    }

    void leggiImporto_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("valid");
        // A lone dot before three digits separates thousands, whereas in "12.5" below it marks the
        // decimals.
        QTest::newRow("thousands dot") << "52.000" << 52000.0 << true;
        QTest::newRow("italian decimals") << "1.234,50" << 1234.5 << true;
        QTest::newRow("comma") << "12,5" << 12.5 << true;
        QTest::newRow("dot decimals") << "12.5" << 12.5 << true;
        QTest::newRow("two thousands dots") << "1.234.567" << 1234567.0 << true;
        QTest::newRow("euro sign") << "1.500 €" << 1500.0 << true;
        QTest::newRow("empty") << "" << 0.0 << false;
        QTest::newRow("letters") << "abc" << 0.0 << false;
    }
    void leggiImporto()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, valid);
        const auto v = ItalianFormat::leggiImporto(text);
        QCOMPARE(v.has_value(), valid);
        // The 0.0 in the invalid rows only fills the column and is not compared.
        if (valid)
            QCOMPARE(*v, value);
    }

    void dates()
    {
        QCOMPARE(ItalianFormat::data(QDate(2026, 3, 5)), QStringLiteral("05/03/2026"));
        QCOMPARE(ItalianFormat::dataEstesa(QDate(2026, 3, 5)), QStringLiteral("5 marzo 2026"));
        QCOMPARE(ItalianFormat::leggiData(QStringLiteral("5/3/2026")), std::optional<QDate>(QDate(2026, 3, 5)));
        QCOMPARE(ItalianFormat::leggiData(QStringLiteral("2026-03-05")), std::optional<QDate>(QDate(2026, 3, 5)));
        // The 31st of February is refused, not moved on into March.
        QVERIFY(!ItalianFormat::leggiData(QStringLiteral("31/02/2026")));
    }
};

QTEST_GUILESS_MAIN(TestMoneyFormat)
#include "test_money_format.moc"
