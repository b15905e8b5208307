// The matching pass of the bank reconciliation: tolerance, date window, ties,
// sides, reserved invoices, manual matches and what the movement's text names.
#include "core/riconciliazione.h"

#include <QTest>

namespace R = Riconciliazione;

namespace {

// Invoices and movements are both dated by offsets from this day, so the gaps between them do not
// depend on the day the tests run.
const QDate kGiorno(2026, 6, 15);

// Leaves the number and the counterpart unset, so matches in the tests that use it directly rest
// on side, amount and date. The due date is the same as the invoice date.
ScadenzaFattura fattura(const QString& id, double totale, int giorniDallaData = 0, bool emessa = true)
{
    ScadenzaFattura f;
    f.setId(id);
    f.fonte = emessa ? FonteScadenza::emessa : FonteScadenza::passiva;
    f.totale = totale;
    f.data = kGiorno.addDays(giorniDallaData).startOfDay();
    f.scadenza = f.data;
    return f;
}

// The sign of importo gives the direction of the movement. The description stays empty unless a
// test sets it, so the text names nothing.
RigaRiconciliazione riga(double importo, int giorni = 0)
{
    RigaRiconciliazione r;
    r.movimento.importo = importo;
    r.movimento.data = kGiorno.addDays(giorni).startOfDay();
    return r;
}

// "numero;controparte;totale;giorni dalla data del movimento", the number doubling as id.
QList<ScadenzaFattura> fattureDa(const QStringList& righe)
{
    QList<ScadenzaFattura> out;
    for (const QString& r : righe) {
        const QStringList c = r.split(u';');
        ScadenzaFattura f = fattura(c.at(0).isEmpty() ? QStringLiteral("senza-numero") : c.at(0), c.at(2).toDouble(),
                                    -c.at(3).toInt());
        if (!c.at(0).isEmpty())
            f.setNumero(c.at(0));
        f.setControparte(c.at(1));
        out.append(f);
    }
    return out;
}

// Gives an empty string when nothing is matched, so "no match" can be an expected value like the
// others. This works only because the test invoices have non-empty ids.
QString abbinata(const RigaRiconciliazione& r)
{
    return r.fattura ? r.fattura->id() : QString();
}

} // namespace

class TestRiconciliazione : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void regole_data()
    {
        QTest::addColumn<double>("movimento");
        QTest::addColumn<double>("totale");
        QTest::addColumn<int>("giorniDopo"); // the movement's date after the invoice's
        QTest::addColumn<double>("tolleranza");
        QTest::addColumn<int>("finestra");
        QTest::addColumn<bool>("abbina");
        // The tolerance is inclusive: a gap of 0.02 passes, 0.03 does not.
        QTest::newRow("±0,02 entro") << 100.0 << 100.02 << 0 << 0.02 << 90 << true;
        QTest::newRow("esatta no") << 100.0 << 100.02 << 0 << 0.0 << 90 << false;
        QTest::newRow("0,03 fuori") << 100.0 << 100.03 << 0 << 0.02 << 90 << false;
        // A movement may come at most 5 days before its invoice. The window in these two rows is
        // 90, so this limit does not come from finestra.
        QTest::newRow("5 giorni prima") << 100.0 << 100.0 << -5 << 0.02 << 90 << true;
        QTest::newRow("6 giorni prima") << 100.0 << 100.0 << -6 << 0.02 << 90 << false;
        // finestra bounds the days after the invoice, its last day included: 30 passes on a window
        // of 30 and 31 fails.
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
        // The invoice stays on kGiorno and only the movement is shifted, so giorniDopo is the
        // whole distance between them.
        R::ricalcola(righe, {fattura(QStringLiteral("a"), totale)}, {}, tolleranza, finestra);
        QCOMPARE(abbinata(righe[0]), abbina ? QStringLiteral("a") : QString());
        // An automatic match also ticks the row, and a row without a match is neither automatic
        // nor ticked.
        QCOMPARE(righe[0].automatico, abbina);
        QCOMPARE(righe[0].selezionata, abbina);
    }

    void parimeritoVinceLaPrima()
    {
        QList<RigaRiconciliazione> righe = {riga(200)};
        // The two invoices are 3 days after and 3 days before the movement, an equal distance, so
        // the first in the list wins.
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
        // Two equal movements compete for one invoice. The first row takes it and the second stays
        // empty, as an invoice is not given out twice.
        QList<RigaRiconciliazione> righe = {riga(50), riga(50)};
        R::ricalcola(righe, {fattura(QStringLiteral("a"), 50)}, {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("a"));
        QCOMPARE(abbinata(righe[1]), QString());
    }

    void latiSeparati()
    {
        // The amount is 80 on both sides, so only the sign can tell them apart: money out goes to
        // the received invoices, money in to the issued ones.
        QList<RigaRiconciliazione> righe = {riga(-80), riga(80)};
        R::ricalcola(righe, {fattura(QStringLiteral("emessa"), 80)},
                     {fattura(QStringLiteral("ricevuta"), 80, 0, false)}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("ricevuta"));
        QCOMPARE(abbinata(righe[1]), QStringLiteral("emessa"));
    }

    void totaleNonResiduo()
    {
        ScadenzaFattura f = fattura(QStringLiteral("a"), 1000);
        // The part payment leaves 700 open, yet the movement of 700 finds nothing and the one of
        // 1000 matches: the comparison uses the total.
        f.setAcconti({Acconto{kGiorno.startOfDay(), 300, std::nullopt}});
        QList<RigaRiconciliazione> righe = {riga(700), riga(1000)};
        R::ricalcola(righe, {f}, {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QString());
        QCOMPARE(abbinata(righe[1]), QStringLiteral("a"));
    }

    void manualeResta()
    {
        QList<RigaRiconciliazione> righe = {riga(50), riga(999)};
        // An invoice set by hand, with automatico left alone, makes the row manual. The amounts,
        // 999 against 50, would not match by the rules, so the pairing survives only if manual
        // rows are not judged again.
        righe[1].fattura = fattura(QStringLiteral("a"), 50);
        righe[1].selezionata = true;
        const QList<ScadenzaFattura> emesse = {fattura(QStringLiteral("a"), 50)};
        // The second round starts from the rows left by the first, with a wider tolerance. In
        // both, the manual row keeps its invoice and the first row goes without, although its 50
        // fits exactly.
        for (double tolleranza : {0.02, 5.0}) {
            R::ricalcola(righe, emesse, {}, tolleranza, 30);
            QCOMPARE(abbinata(righe[1]), QStringLiteral("a"));
            QVERIFY(righe[1].manuale());
            QCOMPARE(abbinata(righe[0]), QString());
        }
    }

    void testoDelMovimento_data()
    {
        QTest::addColumn<QString>("descrizione");
        QTest::addColumn<double>("importo");
        QTest::addColumn<QStringList>("fatture");
        QTest::addColumn<QString>("attesa"); // the invoice's number, empty for no proposal
        // Same amount and same day as the movement in the rows that use it, so it would win on
        // those alone. The text has to outweigh it.
        const QString conti = QStringLiteral("103;Luca Conti;335.50;0");
        QTest::newRow("altro cliente e altro numero")
            << QStringLiteral("BONIFICO ELENA BIANCHI FT 70 335,50") << 335.5 << QStringList{conti} << QString();
        // Invoice 70 exists but is for 410, so it cannot be matched, and the pass must not fall
        // back on 103, which the text does not name.
        QTest::newRow("altro numero, cliente aperto altrove")
            << QStringLiteral("BONIFICO ELENA BIANCHI FT 70 335,50") << 335.5
            << QStringList{conti, QStringLiteral("70;Elena Bianchi;410.00;2")} << QString();
        // Invoice 70 is 40 days old and 103 is from the same day, yet the named one is taken.
        QTest::newRow("la fattura nominata prima della data vicina")
            << QStringLiteral("BONIFICO ELENA BIANCHI FT 70 335,50") << 335.5
            << QStringList{conti, QStringLiteral("70;Elena Bianchi;335.50;40")} << QStringLiteral("70");
        // "2026/012" has to be read as 12, without the year and the leading zero. Invoice 11 is
        // nearer in date and would win otherwise.
        QTest::newRow("numero con anno") << QStringLiteral("Saldo fattura n. 2026/012 del 03/06/2026") << 200.0
                                         << QStringList{QStringLiteral("11;Mario Rossi;200;1"),
                                                        QStringLiteral("12;Mario Rossi;200;30")}
                                         << QStringLiteral("12");
        // Only dots separate the words here, so the number must be found without any spaces around
        // it.
        QTest::newRow("numero attaccato")
            << QStringLiteral("PAG.FT.12") << 200.0
            << QStringList{QStringLiteral("11;Anna Verdi;200;1"), QStringLiteral("12;Mario Rossi;200;30")}
            << QStringLiteral("12");
        // An invoice with no number cannot contradict the 9 in the text, so amount and date still
        // decide.
        QTest::newRow("numero nel testo, fattura senza numero")
            << QStringLiteral("RIF FATT 9") << 80.0 << QStringList{QStringLiteral(";Anna Verdi;80;3")}
            << QStringLiteral("senza-numero");
        // Surname and first name may come in either order, and the named customer beats a nearer
        // date, 50 days against 1.
        QTest::newRow("cliente al contrario")
            << QStringLiteral("BONIFICO DA ROSSI MARIO") << 150.0
            << QStringList{QStringLiteral("4;Anna Verdi;150;1"), QStringLiteral("7;Mario Rossi;150;50")}
            << QStringLiteral("7");
        // The named customer has only an invoice of 990, so the 150 of somebody else is not
        // proposed in its place.
        QTest::newRow("cliente nominato senza fattura di quell'importo")
            << QStringLiteral("BONIFICO DA ROSSI MARIO") << 150.0
            << QStringList{QStringLiteral("4;Anna Verdi;150;1"), QStringLiteral("7;Mario Rossi;990;2")} << QString();
        // Accents, case and the dots of the company form must not count: "CAFFE NICOLO SRL" is the
        // same name as "Caffè Nicolò S.r.l.".
        QTest::newRow("società, forma e accenti")
            << QStringLiteral("VS. DISPOSIZIONE CAFFE NICOLO SRL") << 64.0
            << QStringList{QStringLiteral("1;Riva Studio S.p.A.;64;0"), QStringLiteral("2;Caffè Nicolò S.r.l.;64;20")}
            << QStringLiteral("2");
        // Elena Bianchi fits on amount and day, but shares only the surname with the text, which
        // names Sara in full.
        QTest::newRow("solo cognome di un altro non basta")
            << QStringLiteral("BONIFICO SARA BIANCHI") << 540.0
            << QStringList{QStringLiteral("5;Elena Bianchi;540;0"), QStringLiteral("6;Sara Bianchi;100;0")}
            << QString();
        // The date in the text is that of invoice 8, twelve days before 15 June, but it does not
        // steer the choice. The nearer invoice 3 is expected.
        QTest::newRow("data senza numero")
            << QStringLiteral("FATTURA DEL 03/06/2026") << 90.0
            << QStringList{QStringLiteral("3;Anna Verdi;90;1"), QStringLiteral("8;Mario Rossi;90;12")}
            << QStringLiteral("3");
        // Both invoices belong to the named customer, so the number decides, against the nearer
        // date of 102.
        QTest::newRow("numero e cliente d'accordo")
            << QStringLiteral("BONIFICO LUCA CONTI FT 103") << 335.5
            << QStringList{QStringLiteral("102;Luca Conti;335.50;1"), QStringLiteral("103;Luca Conti;335.50;60")}
            << QStringLiteral("103");
        // The number alone is not enough when the text names another known customer, even with
        // amount and day both fitting.
        QTest::newRow("numero giusto, cliente contraddetto")
            << QStringLiteral("BONIFICO ELENA BIANCHI FT 103") << 335.5
            << QStringList{conti, QStringLiteral("71;Elena Bianchi;12;0")} << QString();
    }

    void testoDelMovimento()
    {
        QFETCH(QString, descrizione);
        QFETCH(double, importo);
        QFETCH(QStringList, fatture);
        QFETCH(QString, attesa);
        QList<RigaRiconciliazione> righe = {riga(importo)};
        righe[0].movimento.descrizione = descrizione;
        R::ricalcola(righe, fattureDa(fatture), {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), attesa);
    }

    // A movement that names its invoice keeps it from an earlier one that names nothing.
    void chiNominaPrende()
    {
        // On date alone the first row would take invoice 5, from its own day, and leave 6 for the
        // second. Rows whose text names an invoice must therefore be served before the others,
        // whatever their order in the list.
        QList<RigaRiconciliazione> righe = {riga(100), riga(100, 1)};
        righe[1].movimento.descrizione = QStringLiteral("SALDO FT 5");
        R::ricalcola(righe, fattureDa({QStringLiteral("5;Anna Verdi;100;0"), QStringLiteral("6;Mario Rossi;100;10")}),
                     {}, 0.02, 90);
        QCOMPARE(abbinata(righe[0]), QStringLiteral("6"));
        QCOMPARE(abbinata(righe[1]), QStringLiteral("5"));
    }

    void spuntaTolta()
    {
        QList<RigaRiconciliazione> righe = {riga(50)};
        const QList<ScadenzaFattura> emesse = {fattura(QStringLiteral("a"), 50)};
        R::ricalcola(righe, emesse, {}, 0.02, 90);
        // Unticking does not turn an automatic match into a manual one, so the next pass matches
        // the row afresh and ticks it again.
        righe[0].selezionata = false;
        R::ricalcola(righe, emesse, {}, 0.02, 90);
        QVERIFY(righe[0].selezionata);
    }
};

QTEST_MAIN(TestRiconciliazione)
#include "test_riconciliazione.moc"
