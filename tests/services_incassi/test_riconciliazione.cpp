// The matching pass of the bank reconciliation: tolerance, date window, ties,
// sides, reserved invoices and manual matches.
#include "core/riconciliazione.h"

#include <QTest>

namespace R = Riconciliazione;

namespace {

const QDate kGiorno(2026, 6, 15);

ScadenzaFattura fattura(const QString& id, double totale, int giorniDallaData = 0, bool emessa = true)
{
    ScadenzaFattura f;
    f.id = id;
    f.fonte = emessa ? FonteScadenza::emessa : FonteScadenza::passiva;
    f.totale = totale;
    f.data = kGiorno.addDays(giorniDallaData).startOfDay();
    f.scadenza = f.data;
    return f;
}

RigaRiconciliazione riga(double importo, int giorni = 0)
{
    RigaRiconciliazione r;
    r.movimento.importo = importo;
    r.movimento.data = kGiorno.addDays(giorni).startOfDay();
    return r;
}

QString abbinata(const RigaRiconciliazione& r)
{
    return r.fattura ? r.fattura->id : QString();
}

} // namespace

class TestRiconciliazione : public QObject
{
    Q_OBJECT

private slots:
    void regole_data()
    {
        QTest::addColumn<double>("movimento");
        QTest::addColumn<double>("totale");
        QTest::addColumn<int>("giorniDopo"); // the movement's date after the invoice's
        QTest::addColumn<double>("tolleranza");
        QTest::addColumn<int>("finestra");
        QTest::addColumn<bool>("abbina");
        QTest::newRow("±0,02 entro") << 100.0 << 100.02 << 0 << 0.02 << 90 << true;
        QTest::newRow("esatta no") << 100.0 << 100.02 << 0 << 0.0 << 90 << false;
        QTest::newRow("0,03 fuori") << 100.0 << 100.03 << 0 << 0.02 << 90 << false;
        QTest::newRow("5 giorni prima") << 100.0 << 100.0 << -5 << 0.02 << 90 << true;
        QTest::newRow("6 giorni prima") << 100.0 << 100.0 << -6 << 0.02 << 90 << false;
        QTest::newRow("30 dopo su 30") << 100.0 << 100.0 << 30 << 0.02 << 30 << true;
        QTest::newRow("31 dopo su 30") << 100.0 << 100.0 << 31 << 0.02 << 30 << false;
        QTest::newRow("qualsiasi") << 100.0 << 100.0 << 3650 << 0.02 << 3650 << true;
    }

    void regole()
    {
        QFETCH(double, movimento);
        QFETCH(double, totale);
        QFETCH(int, giorniDopo);
        QFETCH(double, tolleranza);
        QFETCH(int, finestra);
        QFETCH(bool, abbina);
        QList<RigaRiconciliazione> righe = {riga(movimento, giorniDopo)};
        R::ricalcola(righe, {fattura(QStringLiteral("a"), totale)}, {}, tolleranza, finestra);
        QCOMPARE(abbinata(righe[0]), abbina ? QStringLiteral("a") : QString());
        QCOMPARE(righe[0].automatico, abbina);
        QCOMPARE(righe[0].selezionata, abbina);
    }

    void parimeritoVinceLaPrima()
    {
        QList<RigaRiconciliazione> righe = {riga(200)};
        R::ricalcola(righe, {fattura(QStringLiteral("dopo"), 200, 3), fattura(QStringLiteral("prima"), 200, -3)}, {},
                     0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("dopo"));
        // The nearer date beats list order.
        righe = {riga(200)};
        R::ricalcola(righe, {fattura(QStringLiteral("lontana"), 200, -20), fattura(QStringLiteral("vicina"), 200, -2)},
                     {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("vicina"));
    }

    void unaFatturaUnMovimento()
    {
        QList<RigaRiconciliazione> righe = {riga(50), riga(50)};
        R::ricalcola(righe, {fattura(QStringLiteral("a"), 50)}, {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("a"));
        QCOMPARE(abbinata(righe[1]), QString());
    }

    void latiSeparati()
    {
        QList<RigaRiconciliazione> righe = {riga(-80), riga(80)};
        R::ricalcola(righe, {fattura(QStringLiteral("emessa"), 80)}, {fattura(QStringLiteral("ricevuta"), 80, 0, false)},
                     0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("ricevuta"));
        QCOMPARE(abbinata(righe[1]), QStringLiteral("emessa"));
    }

    void totaleNonResiduo()
    {
        ScadenzaFattura f = fattura(QStringLiteral("a"), 1000);
        f.acconti.append(Acconto{kGiorno.startOfDay(), 300, std::nullopt});
        QList<RigaRiconciliazione> righe = {riga(700), riga(1000)};
        R::ricalcola(righe, {f}, {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QString());
        QCOMPARE(abbinata(righe[1]), QStringLiteral("a"));
    }

    void manualeResta()
    {
        QList<RigaRiconciliazione> righe = {riga(50), riga(999)};
        righe[1].fattura = fattura(QStringLiteral("a"), 50);
        righe[1].selezionata = true;
        const QList<ScadenzaFattura> emesse = {fattura(QStringLiteral("a"), 50)};
        for (double tolleranza : {0.02, 5.0}) {
            R::ricalcola(righe, emesse, {}, tolleranza, 30);
            QCOMPARE(abbinata(righe[1]), QStringLiteral("a"));
            QVERIFY(righe[1].manuale());
            QCOMPARE(abbinata(righe[0]), QString());
        }
    }

    void spuntaTolta()
    {
        QList<RigaRiconciliazione> righe = {riga(50)};
        const QList<ScadenzaFattura> emesse = {fattura(QStringLiteral("a"), 50)};
        R::ricalcola(righe, emesse, {}, 0.02, 90);
        righe[0].selezionata = false;
        R::ricalcola(righe, emesse, {}, 0.02, 90);
        QVERIFY(righe[0].selezionata);
    }
};

QTEST_MAIN(TestRiconciliazione)
#include "test_riconciliazione.moc"
