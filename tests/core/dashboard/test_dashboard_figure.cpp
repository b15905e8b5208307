// The home dashboards' figures: the year fraction and projection, the limit
// pill, the uncovered deadlines and the hero's caption, the gathered revenue
// and its source, the prefilled fields, the invoices lacking a due date.
#include "core/dashboard/campo_precompilato.h"
#include "core/dashboard/dati_dashboard.h"
#include "core/dashboard/figure_forfettario.h"
#include "core/dashboard/figure_hero.h"
#include "core/dashboard/figure_ordinario.h"
#include "core/dashboard/scadenze_da_completare.h"
#include "core/euro_format.h"

#include <QTest>

namespace {

// An absent amount and an amount of 0 are different inputs: scoperte_data() uses the absent one
// for a deadline that must be skipped.
Scadenza scadenza(const QDate& data, std::optional<double> importo, bool annoPrecedente = false)
{
    Scadenza s;
    s.data = data;
    s.titolo = QStringLiteral("Saldo ") + data.toString(Qt::ISODate);
    s.importo = importo;
    s.annoPrecedente = annoPrecedente;
    return s;
}

// The single tax line carries the same amount as the form's total, so a calculation gets the same
// sum from either. pagato keeps its default, which counts as paid in sistematoConF24().
F24Pagamento f24(const QDate& data, double importo)
{
    F24Pagamento p;
    p.data = QDateTime(data, QTime(9, 0));
    p.totale = importo;
    TributoF24 t;
    t.codice = QStringLiteral("1792");
    t.sezione = QStringLiteral("erario");
    t.importo = importo;
    p.tributi = {t};
    return p;
}

// One saving into the fund, without a destination.
QList<Versamento> risparmio(double importo)
{
    Versamento v;
    v.importo = importo;
    return {v};
}

// The date lies in 2026, the year the tests pass in. The number is left unset, so an entry takes
// part in matching with collections only when a test gives it one.
FatturaDoc voce(bool emessa, double imponibile)
{
    FatturaDoc f;
    f.emessa = emessa;
    f.imponibile = imponibile;
    f.data = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
    return f;
}

} // namespace

// Each calculation receives its date or year as an argument, so the results do not depend on the
// day the tests run. Expected texts often go through euro() or euro2(), which means those rows fix
// the arithmetic and the wording rather than the number format.
class TestDashboardFigure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proiezione_data()
    {
        QTest::addColumn<QDateTime>("ora");
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<double>("atteso");
        // The elapsed part of the year has a floor of 0.08: 1000 / 0.08 = 12500. Without it, one
        // day out of 365 would project 365000.
        QTest::newRow("1 January: clamped") << QDateTime(QDate(2026, 1, 1), QTime(8, 0)) << 1000.0 << 12500.0;
        // The current day counts as elapsed: 72 days gone plus one is 73 of 365, or 0.2, and 10000
        // / 0.2 = 50000. The hour has no effect.
        QTest::newRow("14 March") << QDateTime(QDate(2026, 3, 14), QTime(18, 30)) << 10000.0 << 50000.0;
        // First day on which the real fraction wins: 30 / 365 is about 0.0822, just over the
        // floor. A day earlier, 29 / 365 is about 0.0795 and the floor still applies.
        QTest::newRow("29 days gone: clamp no longer acts")
            << QDateTime(QDate(2026, 1, 30), QTime(0, 0)) << 3000.0 << 3000.0 * 365 / 30;
        QTest::newRow("364 days gone: the year") << QDateTime(QDate(2026, 12, 31), QTime(12, 0)) << 40000.0 << 40000.0;
        QTest::newRow("nothing collected") << QDateTime(QDate(2026, 6, 1), QTime(9, 0)) << 0.0 << 0.0;
    }
    void proiezione()
    {
        QFETCH(QDateTime, ora);
        QFETCH(double, ricavi);
        QFETCH(double, atteso);
        const FigureForfettario f = FigureForfettario::calcola(ProfiloCalcolo::predefinito(), RatesConfig::builtIn(),
                                                               ricavi, ora);
        QVERIFY2(qAbs(f.proiezione - atteso) < 1e-6, qPrintable(QString::number(f.proiezione)));
        // What is still expected is the projection less what is already collected, 50000 - 10000 =
        // 40000 for 14 March, and never below zero.
        QCOMPARE(f.ricaviAttesiResidui, qMax(atteso - ricavi, 0.0));
    }

    void senzaRicavi()
    {
        // With no revenue there is nothing to divide by, so the share must come out as 0 and the
        // text as "0%".
        const FigureForfettario f = FigureForfettario::calcola(ProfiloCalcolo::predefinito(), RatesConfig::builtIn(), 0,
                                                               QDateTime(QDate(2026, 5, 5), QTime(9, 0)));
        QCOMPARE(f.accantoni(), QStringLiteral("0%"));
        QCOMPARE(f.quotaAccantonamento, 0.0);
        QVERIFY(!f.oltreLimite);
    }

    void pillola_data()
    {
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<double>("limite");
        QTest::addColumn<int>("livello");
        QTest::addColumn<QString>("testo");
        // Levels travel through the table as int, a type QTest can store and print without
        // registering the enum.
        const int sopra = int(PillolaLimite::Livello::superato);
        const int vicino = int(PillolaLimite::Livello::vicino);
        const int sotto = int(PillolaLimite::Livello::sottoControllo);
        QTest::newRow("over") << 85000.01 << 85000.0 << sopra << "Limite €85.000 superato";
        // Both thresholds are strict. At exactly 85000 the limit is near but not passed, and at
        // exactly 72250, which is 85% of 85000, the pill is still in the lowest level; one cent
        // more moves each up.
        QTest::newRow("exactly the limit") << 85000.0 << 85000.0 << vicino << "Vicino al limite €85.000";
        QTest::newRow("just over 85%") << 72250.01 << 85000.0 << vicino << "Vicino al limite €85.000";
        QTest::newRow("exactly 85%") << 72250.0 << 85000.0 << sotto << "Sotto il limite €85.000";
        // Level and text both follow the limit passed in: 90000 would be over a limit of 85000 but
        // is only 90% of 100000.
        QTest::newRow("configured limit") << 90000.0 << 100000.0 << vicino << "Vicino al limite €100.000";
        QTest::newRow("configured limit passed") << 100500.0 << 100000.0 << sopra << "Limite €100.000 superato";
    }
    void pillola()
    {
        QFETCH(double, ricavi);
        QFETCH(double, limite);
        const PillolaLimite p = PillolaLimite::per(ricavi, limite);
        // QTEST reads the expected value from the named column itself, so no QFETCH is needed for
        // it.
        QTEST(int(p.livello), "livello");
        QTEST(p.testo, "testo");
    }

    // Over the limit by the projection, well under it so far: a green pill and the red band.
    void proiezioneOltreConPillolaVerde()
    {
        // 30000 by 14 March projects to 30000 / 0.2 = 150000, beyond 85000, while 30000 itself is
        // below the 72250 where the pill changes. oltreLimite looks at the projection and the pill
        // at the revenue so far, so they may disagree.
        const FigureForfettario f = FigureForfettario::calcola(ProfiloCalcolo::predefinito(), RatesConfig::builtIn(),
                                                               30000, QDateTime(QDate(2026, 3, 14), QTime(9, 0)));
        QCOMPARE(f.proiezione, 150000.0);
        QVERIFY(f.oltreLimite);
        QCOMPARE(f.pillola.livello, PillolaLimite::Livello::sottoControllo);
        QCOMPARE(f.testoOltreLimite(), QStringLiteral("Di questo passo superi il limite di ") + euro(85000) +
                                           QStringLiteral(": oltre quella soglia esci dal forfettario e il conto "
                                                          "cambia del tutto."));
    }

    void quotaFissa()
    {
        ProfiloCalcolo artigiano(0.67, false, CassaInps::artigiani, false, false, std::nullopt, std::nullopt,
                                 std::nullopt, 0);
        const FigureForfettario f = FigureForfettario::calcola(artigiano, RatesConfig::builtIn(), 2000,
                                                               QDateTime(QDate(2026, 11, 1), QTime(9, 0)));
        // Here the amount due is more than the 2000 collected. A percentage above 100 would make
        // no sense as a share to set aside, so the text switches to "quota fissa" and the share
        // stops at 1.
        QVERIFY(f.esito.incidenza > 1);
        QCOMPARE(f.accantoni(), QStringLiteral("quota fissa"));
        QCOMPARE(f.quotaAccantonamento, 1.0);
        const ValueMap c = f.contesto(artigiano);
        // Fixes both the names and the order of the context keys; renaming or moving one fails
        // here.
        QCOMPARE(c.keys(), (QStringList{"regime", "coefficiente", "cassaInps", "startup5pct", "ricaviAnnoCorrente",
                                        "impostaPiuInpsDaVersare", "percentualeAccantonamento", "limiteRicavi"}));
        QCOMPARE(c.value(QStringLiteral("cassaInps")).toString(), QStringLiteral("artigiani"));
        QCOMPARE(c.value(QStringLiteral("ricaviAnnoCorrente")).toInt(), qint64(2000));
    }

    void scoperte_data()
    {
        QTest::addColumn<QList<Scadenza>>("scadenze");
        QTest::addColumn<QList<F24Pagamento>>("f24");
        QTest::addColumn<QDate>("prossima");
        QTest::addColumn<double>("importo");
        QTest::addColumn<QDate>("ultima");
        // The test takes 1 September 2026 as today, so the first date is past and the other two
        // are ahead.
        const QDate giu(2026, 6, 30), nov(2026, 11, 30), giu2(2027, 6, 30);
        QTest::newRow("none") << QList<Scadenza>() << QList<F24Pagamento>() << QDate() << 0.0 << QDate();
        // The June deadline is uncovered but past, so the next one is November with its own 800,
        // not a sum. The last deadline is found separately.
        QTest::newRow("next and last") << QList<Scadenza>{scadenza(giu, 1000), scadenza(nov, 800), scadenza(giu2, 500)}
                                       << QList<F24Pagamento>() << nov << 800.0 << giu2;
        // Past deadlines leave no next one and an amount of 0, yet the last date is still
        // reported.
        QTest::newRow("all in the past") << QList<Scadenza>{scadenza(giu, 1000), scadenza(QDate(2026, 7, 20), 300)}
                                         << QList<F24Pagamento>() << QDate() << 0.0 << QDate(2026, 7, 20);
        // The form is 0.005 short of 800. A gap under a cent counts as covered, so the next
        // uncovered deadline moves to June 2027.
        QTest::newRow("covered to within a cent") << QList<Scadenza>{scadenza(nov, 800), scadenza(giu2, 500)}
                                                  << QList<F24Pagamento>{f24(nov, 799.995)} << giu2 << 500.0 << giu2;
        QTest::newRow("no amount is skipped") << QList<Scadenza>{scadenza(nov, std::nullopt), scadenza(giu2, 500)}
                                              << QList<F24Pagamento>() << giu2 << 500.0 << giu2;
    }
    void scoperte()
    {
        QFETCH(QList<Scadenza>, scadenze);
        QFETCH(QList<F24Pagamento>, f24);
        const Scoperte s = Scoperte::calcola(scadenze, f24, QDate(2026, 9, 1));
        QFETCH(QDate, prossima);
        // A null QDate stands for "no deadline" on both sides, which lets one column cover the
        // empty cases.
        QCOMPARE(s.prossima ? s.prossima->data : QDate(), prossima);
        QTEST(s.importo, "importo");
        QTEST(s.ultima.value_or(QDate()), "ultima");
    }

    void didascaliaHero_data()
    {
        QTest::addColumn<double>("dovuto");
        QTest::addColumn<double>("accantonato");
        QTest::addColumn<double>("attesi");
        QTest::addColumn<QString>("occhiello");
        QTest::addColumn<QString>("didascalia");
        // From 1 September 2026 to 1 February 2027: 153 days, 5.03 months.
        QTest::newRow("nothing set aside")
            << 5030.0 << 0.0 << 10000.0 << "Metti da parte ad oggi"
            << "Di ogni €100 che incassi da qui a fine anno, mettine da parte " + euro2(50.30) + ". Sono circa " +
                   euro(5030 / (153 / 30.44)) + " al mese fino al 1/2/2027.";
        // Only the remainder is spread over the months: 5030 - 1030 = 4000. With no revenue
        // expected the sentence about each €100 is dropped, and the heading changes because
        // something is already set aside.
        QTest::newRow("part set aside") << 5030.0 << 1030.0 << 0.0 << "Ti resta da mettere da parte"
                                        << "Sono circa " + euro(4000 / (153 / 30.44)) +
                                               " al mese fino al 1/2/2027. Su " + euro(5030) +
                                               " ne hai già sistemati " + euro(1030) + ".";
        // 5030 due against 1000 expected would ask for 503 out of each 100, so the caption
        // explains the fixed instalments instead.
        QTest::newRow("more than expected revenue")
            << 5030.0 << 0.0 << 1000.0 << "Metti da parte ad oggi"
            << "Sono circa " + euro(5030 / (153 / 30.44)) +
                   " al mese fino al 1/2/2027. È più di quanto prevedi di incassare: sono le rate fisse della tua "
                   "cassa, si versano comunque.";
        // The missing 0.005 is under a cent, so the year counts as covered and no monthly amount
        // is shown.
        QTest::newRow("all covered") << 5030.0 << 5029.995 << 0.0 << "Ti resta da mettere da parte"
                                     << "Hai già coperto tutto il dovuto dell'anno: " + euro(5029.995) +
                                            " fra accantonamenti e F24.";
    }
    void didascaliaHero()
    {
        QFETCH(double, dovuto);
        QFETCH(double, accantonato);
        QFETCH(double, attesi);
        // The two deadlines ahead add up to the 5030 due, and the later one supplies the date in
        // the captions. The first is past, belongs to the previous year and has amount 0, so it
        // must not affect the text.
        const QList<Scadenza> scadenze{scadenza(QDate(2026, 3, 16), 0, true), scadenza(QDate(2026, 11, 30), 2030),
                                       scadenza(QDate(2027, 2, 1), 3000)};
        const FigureHero h = FigureHero::calcola(dovuto, scadenze, attesi, risparmio(accantonato), {},
                                                 QDateTime(QDate(2026, 9, 1), QTime(0, 0)));
        QTEST(h.occhiello(), "occhiello");
        QTEST(h.didascalia(), "didascalia");
    }

    // Paid forms count towards what is settled, drawn from the savings first; unpaid ones do not.
    void sistematoConF24()
    {
        // 1200 + 800 makes the 2000 due that is passed below, so the total and the deadlines
        // agree.
        const QList<Scadenza> scadenze{scadenza(QDate(2026, 6, 30), 1200), scadenza(QDate(2026, 11, 30), 800)};
        F24Pagamento daPagare = f24(QDate(2026, 11, 30), 800);
        daPagare.pagato = false;
        const FigureHero h = FigureHero::calcola(2000, scadenze, 0, risparmio(1500),
                                                 {f24(QDate(2026, 6, 30), 1200), daPagare},
                                                 QDateTime(QDate(2026, 9, 1), QTime(9, 0)));
        QCOMPARE(h.accantonato, 1500.0);
        // The paid 1200 is taken out of the 1500 saved, so the settled sum is 1500 and not 2700,
        // leaving 2000 - 1500 = 500. Adding the two would count the same money twice.
        QCOMPARE(h.sistemato, 1500.0);
        QCOMPARE(h.residuo, 500.0);
        // June is past and paid. The November form is unpaid and covers nothing, so its full 800
        // stays open, although the remainder to set aside is only 500.
        QCOMPARE(h.scoperte.prossima->data, QDate(2026, 11, 30));
        QCOMPARE(h.scoperte.importo, 800.0);
    }

    void dati_data()
    {
        QTest::addColumn<QList<Bilancio>>("bilanci");
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<double>("costi");
        QTest::addColumn<QString>("fonte");
        Bilancio pieno;
        // The spaces are deliberate input: the year is compared after trimming.
        pieno.anno = QStringLiteral(" 2026 ");
        pieno.ricavi = 90000;
        pieno.costi = 30000;
        Bilancio senzaRicavi = pieno;
        senzaRicavi.ricavi = 0;
        Bilancio altroAnno = pieno;
        altroAnno.anno = QStringLiteral("2025");
        // The 2025 sheet comes first in the list, so taking the first sheet instead of matching
        // the year would fail.
        QTest::newRow("sheet of the year")
            << QList<Bilancio>{altroAnno, pieno} << 90000.0 << 30000.0 << "bilancio 2026";
        // Revenue and costs are chosen separately. With 0 on the sheet, revenue falls back to the
        // issued invoices, 10000 + 2000, while costs still come from the sheet. The source names
        // where the revenue came from.
        QTest::newRow("sheet without revenue: costs still taken")
            << QList<Bilancio>{senzaRicavi} << 12000.0 << 30000.0 << "fatture 2026";
        QTest::newRow("no sheet of the year") << QList<Bilancio>{altroAnno} << 12000.0 << 4000.0 << "fatture 2026";
    }
    void dati()
    {
        QFETCH(QList<Bilancio>, bilanci);
        // Issued entries make the 12000 of revenue and the received one the 4000 of costs, used
        // when the sheet does not supply them.
        const DatiDashboard d = DatiDashboard::calcola({}, {voce(true, 10000), voce(true, 2000), voce(false, 4000)},
                                                       bilanci, 2026);
        QTEST(d.ricavi, "ricavi");
        QTEST(d.costi, "costi");
        QTEST(d.fonte.value_or(QString()), "fonte");
    }

    // What the page keeps of the lists gives the figures the lists give; without the
    // collections, read only for a flat-rate profile, there is no flat-rate revenue.
    void riepiloghi()
    {
        Incasso pagata;
        pagata.importo = 1220;
        pagata.data = QDateTime(QDate(2026, 4, 1), QTime(9, 0));
        pagata.numeroFattura = QStringLiteral("A/7");
        Incasso altroAnno = pagata;
        altroAnno.data = QDateTime(QDate(2025, 12, 1), QTime(9, 0));
        FatturaDoc incassata = voce(true, 1000);
        // Matching ignores case here: "a/7" is the invoice collected as "A/7", so its 1000 is
        // replaced by the 1220 actually received.
        incassata.numero = QStringLiteral("a/7");
        // Shares the number of the collected invoice but must still be subtracted; dropping it as
        // already collected would overstate the revenue by 300.
        FatturaDoc nota = voce(true, -300);
        nota.numero = QStringLiteral("A/7");
        const QList<Incasso> incassi{pagata, altroAnno};
        const QList<FatturaDoc> fatture{incassata, voce(true, 2000), nota, voce(false, 4000)};
        Bilancio costi;
        costi.anno = QStringLiteral("2026");
        costi.costi = 5000;
        const QList<Bilancio> bilanci{costi};

        const DatiDashboard liste = DatiDashboard::calcola(incassi, fatture, bilanci, 2026);
        // 1220 collected in 2026, plus the uncollected 2000, less the credit note of 300, gives
        // 2920. The 2025 collection and the received invoice do not count.
        QCOMPARE(liste.ricaviForfettario, 1220.0 + 2000 - 300);
        const RegistroDashboard registro = RegistroDashboard::di(fatture);
        const DatiDashboard d = DatiDashboard::daRiepiloghi(IncassiForfettario::di(incassi, 2026), registro, bilanci,
                                                            2026);
        QCOMPARE(d.ricaviForfettario, liste.ricaviForfettario);
        QCOMPARE(d.ricavi, liste.ricavi);
        QCOMPARE(d.costi, 5000.0);
        QCOMPARE(d.fonte, liste.fonte);

        // No collections summary is different from an empty one: flat-rate revenue becomes 0 even
        // though there are issued invoices, and the other figures do not change.
        const DatiDashboard senza = DatiDashboard::daRiepiloghi(std::nullopt, registro, bilanci, 2026);
        QCOMPARE(senza.ricaviForfettario, 0.0);
        QCOMPARE(senza.ricavi, liste.ricavi);
        QCOMPARE(senza.costi, liste.costi);
    }

    void datiVuoti()
    {
        const DatiDashboard d = DatiDashboard::calcola({}, {}, {}, 2026);
        // With no data the source stays unset instead of naming invoices that do not exist.
        QVERIFY(!d.fonte);
        QCOMPARE(d.ricavi, 0.0);
    }

    void campo()
    {
        CampoPrecompilato ricavi(12345.6);
        CampoPrecompilato costi(0);
        // The text is rounded to whole euros, so 12345.6 reads 12.346, and a value of 0 gives an
        // empty field rather than "0".
        QCOMPARE(ricavi.testo(), QStringLiteral("12.346"));
        QCOMPARE(costi.testo(), QString());
        // New data are followed until the field is typed in.
        QVERIFY(ricavi.nuovoValore(20000));
        QCOMPARE(ricavi.testo(), QStringLiteral("20.000"));
        // A new value of 0 does not wipe a figure already shown; the call returns false and the
        // text stays.
        QVERIFY(!ricavi.nuovoValore(0));
        QCOMPARE(ricavi.testo(), QStringLiteral("20.000"));
        // Emptying the field counts as typing. From then on new data are refused, so the field
        // stays empty instead of filling up again.
        ricavi.scrivi(QString());
        QVERIFY(ricavi.modificato());
        QVERIFY(!ricavi.nuovoValore(30000));
        QCOMPARE(ricavi.testo(), QString());
        // Starting from 0 does not count as edited, so the first real figure is still taken, here
        // rounded down to 5.000.
        QVERIFY(costi.nuovoValore(5000.4));
        QCOMPARE(costi.testo(), QStringLiteral("5.000"));
        // The same figure again leaves the field as it is.
        costi = CampoPrecompilato(5000);
        QVERIFY(!costi.nuovoValore(5000));
        QCOMPARE(testoPrecompilato(QString()),
                 QStringLiteral("Precompilato da i tuoi dati. Puoi correggerlo: da quel momento non lo tocco più."));
    }

    void societaTesti()
    {
        QCOMPARE(FigureSocieta::titolo(std::nullopt), QStringLiteral("La tua società"));
        // A name made only of spaces is treated like a missing one.
        QCOMPARE(FigureSocieta::titolo(QStringLiteral("  ")), QStringLiteral("La tua società"));
        QCOMPARE(FigureSocieta::sottotitolo(std::nullopt), QStringLiteral("Società · stima IRES + IRAP"));
        QCOMPARE(FigureSocieta::sottotitolo(QStringLiteral("SRL")), QStringLiteral("SRL · stima IRES + IRAP"));
        const FigureSocieta f = FigureSocieta::calcola(100000, 60000);
        QVERIFY(f.contesto(std::nullopt).value(QStringLiteral("forma")).isNull());
        QCOMPARE(f.contesto(std::nullopt).value(QStringLiteral("utile")).toInt(), qint64(40000));
    }

    void daCompletare_data()
    {
        QTest::addColumn<bool>("pagata");
        QTest::addColumn<bool>("hasScadenza");
        QTest::addColumn<int>("conta");
        QTest::newRow("open without a due date") << false << false << 1;
        QTest::newRow("paid without a due date") << true << false << 0;
        QTest::newRow("open with everything") << false << true << 0;
    }
    void daCompletare()
    {
        // Total and date are marked present below, so only the paid flag and the missing due date
        // decide the count. A paid invoice is not counted even without a due date.
        ScadenzaFattura s;
        QFETCH(bool, pagata);
        QFETCH(bool, hasScadenza);
        s.pagata = pagata;
        s.hasScadenza = hasScadenza;
        s.hasTotale = true;
        s.hasData = true;
        s.totale = 100;
        QTEST(ScadenzeDaCompletare::conta({s}), "conta");
    }
    void daCompletareTesti()
    {
        // Zero gives an empty text, so there is nothing to show. One uses a singular sentence
        // without a digit, more than one the plural with the number; only the openings are fixed
        // here.
        QCOMPARE(ScadenzeDaCompletare::testo(0), QString());
        QVERIFY(ScadenzeDaCompletare::testo(1).startsWith(QStringLiteral("Una fattura emessa non ha")));
        QVERIFY(ScadenzeDaCompletare::testo(3).startsWith(QStringLiteral("3 fatture emesse non hanno")));
    }
};

// Creates a QCoreApplication but no GUI application, so widgets and fonts cannot be used in these
// tests.
QTEST_GUILESS_MAIN(TestDashboardFigure)
#include "test_dashboard_figure.moc"
