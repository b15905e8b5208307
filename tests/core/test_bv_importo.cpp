#include "core/bv_importo.h"

#include <QTest>

class TestBvImporto : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void legge_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<double>("atteso");
        QTest::newRow("italian thousands and decimals") << "1.234,56" << 1234.56;
        QTest::newRow("english decimals") << "12.50" << 12.5;
        QTest::newRow("one decimal after comma") << "12,5" << 12.5;
        QTest::newRow("three digits after dot group") << "1.500" << 1500.0;
        QTest::newRow("three digits after comma group") << "12,345" << 12345.0;
        QTest::newRow("euro sign and spaces") << "€ 1 500" << 1500.0;
        QTest::newRow("no-break space before euro") << QString::fromUtf8("1.234,50\u00a0€") << 1234.5;
        QTest::newRow("trailing separator") << "1234," << 1234.0;
        QTest::newRow("english thousands") << "1,234.56" << 1234.56;
        QTest::newRow("negative") << "-80,00" << -80.0;
        QTest::newRow("field form reads back") << "1234,50" << 1234.5;
        QTest::newRow("plain integer") << "42" << 42.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("only spaces and euro") << " € " << 0.0;
        QTest::newRow("letters") << "12a" << 0.0;
        QTest::newRow("infinity is no amount") << "inf" << 0.0;
    }
    void legge()
    {
        QFETCH(QString, testo);
        QFETCH(double, atteso);
        QCOMPARE(bvImporto(testo), atteso);
    }

    void illeggibile_data()
    {
        QTest::addColumn<QString>("testo");
        QTest::addColumn<bool>("leggibile");
        QTest::newRow("empty is zero") << "" << true;
        QTest::newRow("letters after digits") << "12a" << false;
        QTest::newRow("two signs") << "--5" << false;
        QTest::newRow("nan") << "nan" << false;
        QTest::newRow("amount") << "1.234,50" << true;
    }
    void illeggibile()
    {
        QFETCH(QString, testo);
        QFETCH(bool, leggibile);
        QCOMPARE(bvImportoLetto(testo).has_value(), leggibile);
    }

    void filtra_data()
    {
        QTest::addColumn<QString>("nuovo");
        QTest::addColumn<QString>("precedente");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("digits stay") << "123" << "12" << "123";
        QTest::newRow("other characters dropped") << "1a2 €" << "1" << "12";
        QTest::newRow("one separator allowed") << "12,5" << "12," << "12,5";
        QTest::newRow("second separator refused") << "1.234,5" << "1234,5" << "1234,5";
    }
    void filtra()
    {
        QFETCH(QString, nuovo);
        QFETCH(QString, precedente);
        QFETCH(QString, atteso);
        QCOMPARE(bvImportoFiltra(nuovo, precedente), atteso);
    }

    void campo_data()
    {
        QTest::addColumn<double>("valore");
        QTest::addColumn<QString>("atteso");
        QTest::newRow("decimals") << 1234.5 << "1234,50";
        QTest::newRow("negative") << -80.0 << "-80,00";
        QTest::newRow("zero") << 0.0 << "0,00";
        QTest::newRow("tiny negative is zero") << -0.001 << "0,00";
    }
    void campo()
    {
        QFETCH(double, valore);
        QFETCH(QString, atteso);
        QCOMPARE(bvImportoCampo(valore), atteso);
        QCOMPARE(bvImporto(bvImportoCampo(valore)), valore == -0.001 ? 0.0 : valore);
    }
};

QTEST_APPLESS_MAIN(TestBvImporto)
#include "test_bv_importo.moc"
