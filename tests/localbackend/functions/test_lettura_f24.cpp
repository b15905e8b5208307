// The F24 text rules over lines as a text layer gives them: amounts whose thousands are
// grouped by a dot or by any of the spaces PDF writers put there.
#include "localbackend/functions/lettura_f24.h"

#include <QTest>

class TestLetturaF24 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thousandsSeparators_data()
    {
        QTest::addColumn<QString>("separatore");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("space") << QStringLiteral(" ");
        QTest::newRow("no-break space") << QStringLiteral("\u00A0");
        QTest::newRow("narrow no-break space") << QStringLiteral("\u202F");
    }
    void thousandsSeparators()
    {
        QFETCH(QString, separatore);
        const QString grande = u'1' + separatore + QStringLiteral("234,56");
        const ValueMap letto = LetturaF24::leggi(
            {QStringLiteral("SEZIONE ERARIO"), QStringLiteral("1792 2025 ") + grande,
             QStringLiteral("1790 2026 ") + grande + QStringLiteral(" 0,00"), QStringLiteral("SEZIONE INPS"),
             QStringLiteral("1300 P10 RSSMRA80A01H501U 01/2025 12/2025 2") + separatore + QStringLiteral("000,00"),
             QStringLiteral("SALDO FINALE EURO 4") + separatore + QStringLiteral("469,12")});
        const ValueList tributi = letto.value(u"tributi").toList();
        QCOMPARE(tributi.size(), 3);
        QCOMPARE(tributi.at(0).toMap().value(u"importo").toDouble(), 1234.56);
        QCOMPARE(tributi.at(0).toMap().value(u"anno").toString(), QStringLiteral("2025"));
        QCOMPARE(tributi.at(1).toMap().value(u"importo").toDouble(), 1234.56);
        QCOMPARE(tributi.at(2).toMap().value(u"codice").toString(), QStringLiteral("P10"));
        QCOMPARE(tributi.at(2).toMap().value(u"importo").toDouble(), 2000.0);
        QCOMPARE(letto.value(u"totale").toDouble(), 4469.12);
    }

    // A space between two amounts still parts the debit from the credit.
    void debitAndCreditStayApart()
    {
        const ValueMap letto = LetturaF24::leggi(
            {QStringLiteral("SEZIONE IMU E ALTRI TRIBUTI LOCALI"), QStringLiteral("H501 3918 2026 300,00 50,00")});
        const ValueList tributi = letto.value(u"tributi").toList();
        QCOMPARE(tributi.size(), 1);
        QCOMPARE(tributi.at(0).toMap().value(u"importo").toDouble(), 300.0);
    }
};

QTEST_GUILESS_MAIN(TestLetturaF24)
#include "test_lettura_f24.moc"
