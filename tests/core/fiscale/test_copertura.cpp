/*
 * Checks how abbinaF24AlleScadenze spreads paid F24 forms over tax deadlines, using small
 * hand-built lists whose sums can be followed on paper. The helpers build deadlines, form lines
 * and forms; each test passes them to the matcher and reads the result, whose per-deadline lists
 * run parallel to the deadline list. Money that covers no deadline must turn up in one of the
 * other buckets, so many tests close by checking that totalePagato still equals what the forms
 * paid. The tests share nothing but the fixed reference day and can run in any order.
 */
#include "core/fiscale/copertura_scadenze.h"

#include <QTest>

namespace {

// Fixed so that day offsets never depend on the clock. It lies far enough from the February and
// March dates used below to be outside the 45-day window.
const QDate kGiorno(2026, 7, 20);

// An empty importo means the amount is unknown, which the matcher treats differently from a known
// amount. The year flag and the INPS and tax shares keep their defaults, so tests about those set
// them on the returned value.
Scadenza scadenza(QDate data, std::optional<double> importo, TipoScadenza tipo = TipoScadenza::imposta)
{
    Scadenza s;
    s.data = data;
    s.titolo = QStringLiteral("scadenza del %1").arg(data.toString(Qt::ISODate));
    s.importo = importo;
    s.tipo = tipo;
    return s;
}

// The reference year is left unset here; tests where the year matters assign anno afterwards.
TributoF24 riga(const char* codice, const char* sezione, double importo)
{
    TributoF24 t;
    t.codice = QString::fromUtf8(codice);
    t.sezione = QString::fromUtf8(sezione);
    t.importo = importo;
    return t;
}

// The total is the sum of the lines unless one is given. Passing an explicit total with an empty
// list is how the tests make a form that has money but no lines: f24(day, {}, 800) totals 800,
// while f24(day, {}) totals 0.
F24Pagamento f24(QDate data, QList<TributoF24> tributi, std::optional<double> totale = std::nullopt)
{
    F24Pagamento f;
    f.data = QDateTime(data, QTime(10, 0));
    f.tributi = std::move(tributi);
    double somma = 0;
    // The sum has to read f.tributi, because the parameter was moved from just above.
    for (const TributoF24& t : f.tributi)
        somma += t.importo;
    f.totale = totale.value_or(somma);
    return f;
}

// Absolute tolerance for amounts reached by adding or subtracting doubles, where exact equality
// could fail on the last bits.
bool vicino(double a, double b)
{
    return std::abs(a - b) < 1e-9;
}

} // namespace

// Lets a list of lines be stored in a test data column and fetched back; QTest needs the type
// known to the meta-type system.
Q_DECLARE_METATYPE(QList<TributoF24>)

class TestCopertura : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both edges of the window are included: 45 days before or after still covers, 46 does not.
    void windowOfFortyFiveDays_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<double>("coperto");
        QTest::newRow("10 days after") << 10 << 1000.0;
        QTest::newRow("45 days before") << -45 << 1000.0;
        QTest::newRow("45 days after") << 45 << 1000.0;
        QTest::newRow("46 days after") << 46 << 0.0;
    }

    // One form and one deadline of the same amount, so coverage is all or nothing. At 46 days the
    // whole 1000 moves to nonAbbinato, and coperto holds 0 rather than an empty value because the
    // deadline has an amount.
    void windowOfFortyFiveDays()
    {
        QFETCH(int, giorni);
        QFETCH(double, coperto);
        const QList<Scadenza> s{scadenza(kGiorno, 1000)};
        const CoperturaScadenze c =
            abbinaF24AlleScadenze({f24(kGiorno.addDays(giorni), {riga("1792", "Erario", 1000)})}, s);
        QCOMPARE(c.coperto.size(), 1);
        QCOMPARE(c.coperto[0], std::optional<double>(coperto));
        QCOMPARE(c.nonAbbinato, 1000 - coperto);
        QVERIFY(vicino(c.totalePagato(), 1000));
    }

    // The forms are listed with the farther one first, to show that distance decides and not list
    // order. The form 5 days before gives its 300, then the one 20 days after gives the missing
    // 200 of 500. Its last 100 stays with the covered deadline, dated on the later form; in list
    // order the leftover would carry the earlier date.
    void nearestRowsFirstAndTheRestOnTheCoveredDeadline()
    {
        const QList<Scadenza> s{scadenza(kGiorno, 500)};
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(kGiorno.addDays(20), {riga("1792", "Erario", 300)}),
                                                           f24(kGiorno.addDays(-5), {riga("1790", "Erario", 300)})},
                                                          s);
        QCOMPARE(c.coperto[0], std::optional<double>(500));
        QCOMPARE(c.suScadenzePagate.size(), 1);
        QCOMPARE(c.suScadenzePagate[0].data, kGiorno.addDays(20));
        QVERIFY(vicino(c.suScadenzePagate[0].importo, 100));
        // An index into the deadline list, not an amount or a date.
        QCOMPARE(c.suScadenzePagate[0].scadenza, 0);
        QCOMPARE(c.nonAbbinato, 0.0);
        QVERIFY(vicino(c.totalePagato(), 600));
    }

    // The form without lines falls exactly on the INPS deadline and would win on distance alone,
    // yet the INPS line dated two days later is used first. The 800 then gives 200 to INPS and 400
    // to VAT, and 200 is left over. Taking the 800 first would leave the INPS line without its own
    // deadline to cover.
    void formWithoutLinesComesAfterOwnCategory()
    {
        const QList<Scadenza> s{scadenza(kGiorno, 500, TipoScadenza::inpsVariabile),
                                scadenza(kGiorno.addDays(3), 400, TipoScadenza::iva)};
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(kGiorno, {}, 800),
                                                           f24(kGiorno.addDays(2), {riga("AP", "INPS", 300)})},
                                                          s);
        QCOMPARE(c.coperto[0], std::optional<double>(500)); // 300 of INPS, then 200 of the form without lines
        QCOMPARE(c.coperto[1], std::optional<double>(400));
        QVERIFY(vicino(c.copertoPerCategoria("inps"), 500));
        QVERIFY(vicino(c.copertoPerCategoria("iva"), 400));
        // Conservation check: 900 covered plus 200 left over makes the 1100 paid. It does not fix
        // which bucket gets the 200, only that none is lost or counted twice.
        QVERIFY(vicino(c.nonAbbinato + c.totaleCoperto() +
                           std::accumulate(c.suScadenzePagate.begin(), c.suScadenzePagate.end(), 0.0,
                                           [](double a, const auto& p) { return a + p.importo; }),
                       1100));
    }

    // Date and amount of the first line fit the deadline perfectly, so only its kind keeps it from
    // covering. The two codes share a label and are merged into one entry of 300 + 50 = 350, which
    // still counts as paid but not as unmatched.
    void outOfCalendarNeverCovers()
    {
        const QList<Scadenza> s{scadenza(kGiorno, 300)};
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(kGiorno,
                                                               {riga("3918", "IMU e altri tributi locali", 300),
                                                                riga("3913", "IMU e altri tributi locali", 50)})},
                                                          s);
        QCOMPARE(c.coperto[0], std::optional<double>(0));
        QCOMPARE(c.fuoriCalendario.size(), 1);
        QCOMPARE(c.fuoriCalendario[0].nome, QStringLiteral("IMU"));
        QCOMPARE(c.fuoriCalendario[0].importo, 350.0);
        QCOMPARE(c.nonAbbinato, 0.0);
        QCOMPARE(c.totalePagato(), 350.0);
    }

    // The payment is 150.50 in each row; what changes is the July amount and whether an earlier
    // deadline sits near the payment.
    void creditCarriedFromFirstOfMarch_data()
    {
        QTest::addColumn<double>("residuo");
        QTest::addColumn<bool>("coperturaVicina");
        QTest::newRow("settles a residual within 1.00") << 150.0 << false;
        // What a payment pays beyond its deadline goes on to the next open one of its year and kind.
        QTest::newRow("more than a euro apart, after a covered deadline") << 300.0 << true;
        QTest::newRow("more than a euro apart, nothing near") << 300.0 << false;
    }

    // 1 March is 141 days before 20 July, so the ordinary window cannot join them. Against 150 the
    // gap is 0.50: the deadline is settled, compensataIl records the payment date and 0.50 stays
    // unmatched. Against 300 the whole 150.50 is applied as a part payment and no settlement date
    // is set. The result for July is the same with or without the February deadline.
    void creditCarriedFromFirstOfMarch()
    {
        QFETCH(double, residuo);
        QFETCH(bool, coperturaVicina);
        const QDate primoMarzo(2026, 3, 1);
        QList<Scadenza> s{scadenza(kGiorno, residuo)};
        QList<F24Pagamento> pagati{f24(primoMarzo, {riga("1792", "Erario", 150.50)})};
        // The February deadline is paid in full by its own form, so the March payment, 13 days
        // later, finds nothing open there and has to move on.
        if (coperturaVicina) {
            s.prepend(scadenza(QDate(2026, 2, 16), 100));
            pagati.prepend(f24(QDate(2026, 2, 16), {riga("1790", "Erario", 100)}));
        }
        const CoperturaScadenze c = abbinaF24AlleScadenze(pagati, s);
        // July is last in both layouts, because the February deadline is put in front of it.
        const qsizetype luglio = s.size() - 1;
        // Exact comparison is fine here: the value comes straight from a row literal and is never
        // computed.
        if (residuo == 150) {
            QCOMPARE(c.coperto[luglio], std::optional<double>(150));
            QCOMPARE(c.compensataIl[luglio], std::optional<QDate>(primoMarzo));
            // The small remainder is reported as unmatched and not as an overpayment, hence the
            // empty eccedenze below.
            QVERIFY(vicino(c.nonAbbinato, 0.50));
            QVERIFY(c.eccedenze.isEmpty());
            return;
        }
        QCOMPARE(c.coperto[luglio], std::optional<double>(150.50));
        QVERIFY(!c.compensataIl[luglio]); // in part: the deadline is still open
        QVERIFY(c.suScadenzePagate.isEmpty());
        QVERIFY(c.eccedenze.isEmpty());
        QCOMPARE(c.nonAbbinato, 0.0);
        QVERIFY(vicino(c.totalePagato(), coperturaVicina ? 250.50 : 150.50));
    }

    // A line covers the deadlines of its own reference year: last year's balance paid in July is
    // neither this year's advance nor its fund; the previous year's row of the calendar takes it.
    void linesCoverTheirOwnYear_data()
    {
        // The anno column is text because the line stores the year as text, which allows both an
        // empty value and one that is not a number.
        QTest::addColumn<QString>("anno");
        QTest::addColumn<double>("luglio");
        QTest::addColumn<double>("febbraio");
        QTest::addColumn<double>("altroAnno");
        QTest::newRow("this year") << "2026" << 1000.0 << 0.0 << 0.0;
        QTest::newRow("no year read") << "" << 1000.0 << 0.0 << 0.0;
        QTest::newRow("last year") << "2025" << 0.0 << 0.0 << 1000.0;
        // Text that does not parse as a year behaves like a missing one: the line counts for the
        // year passed to the matcher.
        QTest::newRow("a year written as a word") << "duemila" << 1000.0 << 0.0 << 0.0;
    }
    void linesCoverTheirOwnYear()
    {
        QFETCH(QString, anno);
        // Two deadlines 154 days apart: a February one without amount, marked as belonging to the
        // previous year, and July's of 1000. The February one is too far from the July form to
        // take it, so it stays empty in each row.
        QList<Scadenza> s{scadenza(QDate(2026, 2, 16), std::nullopt, TipoScadenza::inpsFissa), scadenza(kGiorno, 1000)};
        s[0].annoPrecedente = true;
        TributoF24 t = riga("1792", "Erario", 1000);
        // For the empty row the field keeps the state it has in a fresh line, instead of receiving
        // an empty string.
        if (!anno.isEmpty())
            t.anno = anno;
        // The last argument is the year the calendar is for; lines with another reference year are
        // told apart by it.
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(kGiorno, {t})}, s, 2026);
        QFETCH(double, luglio);
        QFETCH(double, altroAnno);
        // The fallback of -1 can never be a covered amount, so an empty value fails the comparison
        // instead of passing as 0.
        QCOMPARE(c.coperto[1].value_or(-1), luglio);
        QVERIFY(!c.coperto[0]);
        QCOMPARE(c.altriAnni.isEmpty(), altroAnno == 0);
        if (altroAnno > 0) {
            QCOMPARE(c.altriAnni[0].anno, 2025);
            QCOMPARE(c.altriAnni[0].importo, altroAnno);
            // Money of another year has its own bucket, so it must not show up as unmatched or as
            // an overpayment too.
            QCOMPARE(c.nonAbbinato, 0.0);
            QVERIFY(c.eccedenze.isEmpty());
        }
        QCOMPARE(c.totalePagato(), 1000.0);

        // The previous year's INPS instalment takes last year's line of the form dated on it.
        TributoF24 inps = riga("CF", "INPS", 1130.34);
        // The counterpart of the rows above: a 2025 line does cover when the deadline itself is
        // marked as the previous year's, and then nothing is left for altriAnni.
        inps.anno = QStringLiteral("2025");
        const CoperturaScadenze f = abbinaF24AlleScadenze({f24(QDate(2026, 2, 16), {inps})}, s, 2026);
        QVERIFY(vicino(f.coperto[0].value_or(-1), 1130.34));
        QVERIFY(f.altriAnni.isEmpty());
    }

    // What the July form pays beyond its deadline covers November's, of the same year and kind;
    // another kind's deadline in between is left alone.
    void excessGoesOnToTheNextDeadline()
    {
        // 133 days after the July form, so the excess reaches it by being carried forward and not
        // through the 45-day window.
        const QDate novembre(2026, 11, 30);
        const QList<Scadenza> s{scadenza(kGiorno, 1000), scadenza(QDate(2026, 8, 20), 300, TipoScadenza::iva),
                                scadenza(novembre, 1000)};
        // 1400 against July's 1000 leaves 400. November's own form brings 600, and 600 + 400
        // closes its 1000 exactly.
        TributoF24 t = riga("1790", "Erario", 1400);
        t.anno = QStringLiteral("2026");
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(kGiorno, {t}),
                                                           f24(novembre, {riga("1791", "Erario", 600)})},
                                                          s, 2026);
        QCOMPARE(c.coperto[0].value_or(-1), 1000.0);
        // VAT comes first by date but is another kind; if the carry ignored kind, 300 of the 400
        // would end here and November would stay short.
        QCOMPARE(c.coperto[1].value_or(-1), 0.0);
        QCOMPARE(c.coperto[2].value_or(-1), 1000.0);
        // The date recorded is that of the form whose excess was carried over, not of November's
        // own payment.
        QCOMPARE(c.compensataIl[2], std::optional<QDate>(kGiorno));
        QVERIFY(c.suScadenzePagate.isEmpty());
        QCOMPARE(c.totalePagato(), 2000.0);
    }

    // Without an amount there is nothing to fill up, so a narrower window applies: 20 days on
    // either side, both ends included.
    void deadlineWithoutAmountTakesTheNearbyForm_data()
    {
        QTest::addColumn<int>("giorni");
        QTest::addColumn<bool>("coperta");
        QTest::newRow("15 days") << 15 << true;
        QTest::newRow("20 days before") << -20 << true;
        QTest::newRow("21 days") << 21 << false;
    }

    // Coverage and f24Match are checked on the same data, because both must agree on whether the
    // form belongs to the deadline.
    void deadlineWithoutAmountTakesTheNearbyForm()
    {
        QFETCH(int, giorni);
        QFETCH(bool, coperta);
        const QDate febbraio(2026, 2, 16);
        const QList<Scadenza> s{scadenza(febbraio, std::nullopt, TipoScadenza::inpsFissa)};
        // Two lines of different kinds, 1130.34 and 53, so that taking the whole form (1183.34)
        // can be told from taking the INPS line alone.
        const QList<F24Pagamento> pagati{
            f24(febbraio.addDays(giorni), {riga("CXX", "INPS", 1130.34), riga("3850", "", 53)})};
        const CoperturaScadenze c = abbinaF24AlleScadenze(pagati, s);
        QCOMPARE(f24Match(s[0], pagati).has_value(), coperta);
        if (coperta) {
            // Whatever their category or label: the whole form goes to the item.
            QVERIFY(vicino(c.coperto[0].value_or(-1), 1183.34));
            QVERIFY(c.fuoriCalendario.isEmpty());
        } else {
            // Out of reach, the form is split by line again: the 53 goes out of calendar under its
            // label, and the INPS line becomes the single overpayment.
            QVERIFY(!c.coperto[0]);
            QCOMPARE(c.fuoriCalendario.size(), 1);
            QCOMPARE(c.fuoriCalendario[0].nome, QStringLiteral("diritto camerale"));
            QCOMPARE(c.eccedenze.size(), 1);
        }
    }

    // The first form within reach wins, not the nearest. The one at 30 days is skipped, the one at
    // 19 days is taken, and the form on the very day is never chosen because it comes later in the
    // list. The totals 7 and 9 serve to tell them apart.
    void firstMatchInListOrder()
    {
        const Scadenza s = scadenza(kGiorno, 100);
        const QList<F24Pagamento> pagati{f24(kGiorno.addDays(30), {}), f24(kGiorno.addDays(19), {}, 7),
                                         f24(kGiorno, {}, 9)};
        QCOMPARE(f24Match(s, pagati)->totale, 7.0);
        QCOMPARE(f24MatchIndice(s, pagati), 1);
        QVERIFY(!f24Match(s, {pagati[0]}));
    }

    // With no forms, a deadline with an amount reads 0 covered, while one with no amount or an
    // amount of zero reads empty. Callers can thus tell "nothing paid yet" from "nothing to
    // cover".
    void noFormsNoEntries()
    {
        const QList<Scadenza> s{scadenza(kGiorno, 100), scadenza(kGiorno, std::nullopt), scadenza(kGiorno, 0)};
        const CoperturaScadenze c = abbinaF24AlleScadenze({}, s);
        QCOMPARE(c.coperto, (QList<std::optional<double>>{0.0, std::nullopt, std::nullopt}));
        QVERIFY(c.eccedenze.isEmpty());
        QVERIFY(c.fuoriCalendario.isEmpty());
        QVERIFY(c.suScadenzePagate.isEmpty());
        QCOMPARE(c.nonAbbinato, 0.0);
        QCOMPARE(c.totalePagato(), 0.0);
    }

    // The single deadline is VAT and months away, so no line covers it. The March lines are
    // summed, 20 + 30 = 50, and March comes out before April although its form was passed second.
    void overpaymentsGroupedByDate()
    {
        const QList<Scadenza> s{scadenza(QDate(2026, 12, 1), 10, TipoScadenza::iva)};
        const QDate giorno(2026, 3, 2);
        const CoperturaScadenze c = abbinaF24AlleScadenze({f24(QDate(2026, 4, 1), {riga("1792", "", 5)}),
                                                           f24(giorno, {riga("1792", "", 20), riga("1001", "", 30)})},
                                                          s);
        QCOMPARE(c.eccedenze.size(), 2);
        QCOMPARE(c.eccedenze[0].data, giorno);
        QCOMPARE(c.eccedenze[0].importo, 50.0);
        QCOMPARE(c.eccedenze[1].data, QDate(2026, 4, 1));
    }

    // A flat-rate deadline with the separate INPS scheme folds 600 of contributions into its 1000:
    // its coverage splits by its shares, by the form's sections or in proportion without lines.
    void separateInpsDeadlineSplitsByShare_data()
    {
        // Each row gives the form's lines, an optional second form without lines, the INPS share
        // of the 1000, and the expected split between taxes and contributions.
        QTest::addColumn<QList<TributoF24>>("righe");
        QTest::addColumn<double>("senzaRighe"); // a second form without lines, when above 0
        QTest::addColumn<double>("quotaInps");
        QTest::addColumn<double>("imposte");
        QTest::addColumn<double>("contributi");
        QTest::newRow("form without lines, whole") << QList<TributoF24>{} << 1000.0 << 600.0 << 400.0 << 600.0;
        // In proportion: 500 is half of 1000, so each share is half covered, 200 of 400 and 300 of
        // 600.
        QTest::newRow("form without lines, half") << QList<TributoF24>{} << 500.0 << 600.0 << 200.0 << 300.0;
        QTest::newRow("tax and INPS lines") << QList<TributoF24>{riga("1792", "Erario", 400), riga("PXX", "INPS", 600)}
                                            << 0.0 << 600.0 << 400.0 << 600.0;
        // The missing 300 stays on the INPS share; the tax side is not lowered to even things out.
        QTest::newRow("INPS lines short") << QList<TributoF24>{riga("1792", "Erario", 400), riga("PXX", "INPS", 300)}
                                          << 0.0 << 600.0 << 400.0 << 300.0;
        // Tax lines fill the 400 tax share first and the other 600 spills over to the INPS share,
        // so no part ever exceeds its own share.
        QTest::newRow("tax lines for the whole")
            << QList<TributoF24>{riga("1792", "Erario", 1000)} << 0.0 << 600.0 << 400.0 << 600.0;
        // The form without lines goes entirely to the open INPS share. A proportional split of it
        // would add 240 to taxes that are already covered.
        QTest::newRow("tax lines and a form without lines")
            << QList<TributoF24>{riga("1792", "Erario", 400)} << 600.0 << 600.0 << 400.0 << 600.0;
        QTest::newRow("no INPS share") << QList<TributoF24>{} << 1000.0 << 0.0 << 1000.0 << 0.0;
    }
    void separateInpsDeadlineSplitsByShare()
    {
        QFETCH(QList<TributoF24>, righe);
        QFETCH(double, senzaRighe);
        QFETCH(double, quotaInps);
        QFETCH(double, imposte);
        QFETCH(double, contributi);
        Scadenza s = scadenza(kGiorno, 1000);
        // The two shares add up to the deadline's 1000.
        s.quotaImposta = 1000 - quotaInps;
        // With no INPS share the field stays unset instead of zero, as on a deadline that has no
        // contributions folded in.
        if (quotaInps > 0)
            s.quotaInps = quotaInps;
        QList<F24Pagamento> pagati;
        if (!righe.isEmpty())
            pagati << f24(kGiorno, righe);
        if (senzaRighe > 0)
            pagati << f24(kGiorno, {}, senzaRighe);
        const CoperturaScadenze c = abbinaF24AlleScadenze(pagati, {s});
        QVERIFY2(vicino(c.copertoPerCategoria(QStringLiteral("imposta")), imposte),
                 qPrintable(QString::number(c.copertoPerCategoria(QStringLiteral("imposta")))));
        QVERIFY2(vicino(c.copertoPerCategoria(QStringLiteral("inps")), contributi),
                 qPrintable(QString::number(c.copertoPerCategoria(QStringLiteral("inps")))));
        QVERIFY(vicino(c.totaleCoperto(), imposte + contributi));
    }

    // Both INPS kinds map to one category, which is why a line of the INPS section can serve
    // either of them.
    void categoryOfDeadline()
    {
        QCOMPARE(CoperturaScadenze::categoriaDi(scadenza(kGiorno, 1, TipoScadenza::inpsFissa)), QStringLiteral("inps"));
        QCOMPARE(CoperturaScadenze::categoriaDi(scadenza(kGiorno, 1, TipoScadenza::inpsVariabile)),
                 QStringLiteral("inps"));
        QCOMPARE(CoperturaScadenze::categoriaDi(scadenza(kGiorno, 1, TipoScadenza::iva)), QStringLiteral("iva"));
        QCOMPARE(CoperturaScadenze::categoriaDi(scadenza(kGiorno, 1, TipoScadenza::imposta)),
                 QStringLiteral("imposta"));
    }
};

QTEST_APPLESS_MAIN(TestCopertura)
#include "test_copertura.moc"
