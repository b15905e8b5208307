/*
 * Checks the yearly rates configuration from reading to use: a remote document laid over the
 * built-in values, the validation of the result, and the contribution computed from a professional
 * fund. Most slots start from RatesConfig::fromMap or the shared builtIn() object and compare the
 * outcome with literal figures, so a change to a built-in rate has to be made here too. Reading
 * and validating are separate stages: a value of the wrong kind throws RecordTypeError during the
 * read, while a number out of range is read normally and shows up later in problemi(). The slots
 * share no mutable state and can run in any order.
 */
#include "core/models/rates_config.h"
#include "core/models/record_type_error.h"
#include "core/rules/contributo_cassa.h"

#include <QTest>

// QTest carries the values of a data table through the meta-type system, so a ValueMap column
// needs its type known there.
Q_DECLARE_METATYPE(ValueMap)

class TestRatesConfig : public QObject
{
    Q_OBJECT

private:
    // Builds a profile on the "enpam" fund. With no aliquota given, altraTutela decides between
    // the full and the reduced rate; without eta the age is unknown, and the smaller allowance
    // applies.
    static ProfiloCalcolo medico(std::optional<int> eta, std::optional<QString> aliquota, bool altraTutela = false)
    {
        return ProfiloCalcolo(0.78, false, CassaInps::cassaProfessionale, altraTutela, false, QStringLiteral("enpam"),
                              eta, std::move(aliquota), 0);
    }

private Q_SLOTS:
    void builtInValues()
    {
        const RatesConfig& c = RatesConfig::builtIn();
        QCOMPARE(c.anno, 2026);
        QCOMPARE(c.limiteRicavi, 85000.0);
        QCOMPARE(c.artFisso, 4521.36);
        QCOMPARE(c.inpsR4Mese, 2);
        QCOMPARE(c.quotaPrimoAcconto, 0.5);
        QCOMPARE(c.quotaAccontoSeparata, 0.4);
        // The keys are compared as an ordered list that is not alphabetical, so reordering the
        // built-in coefficients fails here as much as dropping one.
        QCOMPARE(c.coefficienti.keys(), (QStringList{"commercio_ristorazione", "ambulante_altri", "intermediari",
                                                     "altre_attivita", "professionisti", "costruzioni_immobiliare"}));
        QCOMPARE(c.casseProfessionali.keys(), QStringList{"enpam"});
        QVERIFY2(c.valido(), qPrintable(c.problemi().join("; ")));
        // An empty document must give back the built-in configuration field by field.
        QCOMPARE(RatesConfig::fromMap({}), c);
    }

    void remoteKeysOverrideOneByOne()
    {
        // Three outcomes in one document: a number replaces the built-in value, a fractional day
        // reads as 20 rather than rounding up to 21, and an explicit null counts as absent,
        // leaving impostaStd at 0.15.
        RatesConfig c = RatesConfig::fromMap(
            {{"limiteRicavi", 90000}, {"inpsR2Giorno", 20.9}, {"impostaStd", nullptr}});
        QCOMPARE(c.limiteRicavi, 90000.0);
        QCOMPARE(c.inpsR2Giorno, 20);
        QCOMPARE(c.impostaStd, 0.15);
        // Putting the overridden fields back must restore full equality, which shows that reading
        // these keys disturbed no other field.
        c.limiteRicavi = 85000;
        c.inpsR2Giorno = 20;
        QCOMPARE(c, RatesConfig::builtIn());

        // The advances' shares read like the others, each falling back on its own.
        const RatesConfig fuoriIsa = RatesConfig::fromMap(
            {{"quotaPrimoAcconto", 0.4}, {"quotaAccontoSeparata", nullptr}});
        QCOMPARE(fuoriIsa.quotaPrimoAcconto, 0.4);
        QCOMPARE(fuoriIsa.quotaAccontoSeparata, 0.4);
        QCOMPARE(RatesConfig::fromMap({{"quotaAccontoSeparata", 0.5}}).quotaPrimoAcconto, 0.5);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, RatesConfig::fromMap({{"quotaPrimoAcconto", "40%"}}));
    }

    // Each document holds one value of the wrong kind, at the top level or nested in a
    // coefficient, a fund or a rate option. Null is tolerated elsewhere, but a wrong kind must
    // stop the read and not fall back silently.
    void wrongKindFailsTheRead_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::newRow("limit as text") << ValueMap{{"limiteRicavi", "85000"}};
        QTest::newRow("month as bool") << ValueMap{{"saldoMese", true}};
        QTest::newRow("rate as list") << ValueMap{{"sepPiena", ValueList{0.2}}};
        QTest::newRow("coefficient as text") << ValueMap{{"coefficienti", ValueMap{{"professionisti", "0.78"}}}};
        // Even an empty list is refused where a map is expected.
        QTest::newRow("coefficients as list") << ValueMap{{"coefficienti", ValueList{}}};
        QTest::newRow("fund as number") << ValueMap{{"casseProfessionali", ValueMap{{"enpam", 1}}}};
        QTest::newRow("fund name as number")
            << ValueMap{{"casseProfessionali", ValueMap{{"enpam", ValueMap{{"nome", 3}}}}}};
        QTest::newRow("fund plans as number")
            << ValueMap{{"casseProfessionali", ValueMap{{"enpam", ValueMap{{"rateizzazioni", 3}}}}}};
        // A text rate inside an option map throws, whereas a list item that is not a map at all is
        // merely dropped, as remoteOptionsAreTakenWholeThenFiltered shows.
        QTest::newRow("option rate as text") << ValueMap{
            {"casseProfessionali",
             ValueMap{{"enpam", ValueMap{{"aliquote", ValueList{ValueMap{{"id", "a"}, {"valore", "0.1"}}}}}}}}};
    }
    void wrongKindFailsTheRead()
    {
        QFETCH(ValueMap, doc);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, RatesConfig::fromMap(doc));
    }

    void remoteCoefficientsReplaceTheMap()
    {
        // The coefficient map is replaced as a whole, not merged: with only "professionisti" sent,
        // "intermediari" is gone although the built-in map has it.
        const RatesConfig c = RatesConfig::fromMap({{"coefficienti", ValueMap{{"professionisti", 0.8}}}});
        QCOMPARE(c.coefficientePer(QStringLiteral("professionisti")), std::optional<double>(0.8));
        QVERIFY(!c.coefficientePer(QStringLiteral("intermediari")));
        // Lookups trim the key, and a key of blanks finds nothing.
        QCOMPARE(RatesConfig::builtIn().coefficientePer(QStringLiteral(" professionisti ")),
                 std::optional<double>(0.78));
        QVERIFY(!RatesConfig::builtIn().coefficientePer(QStringLiteral("  ")));
    }

    void remoteFundsReplaceTheMap()
    {
        // Fund keys are trimmed and lower-cased on reading, so " NUOVA " is stored as "nuova". A
        // fund with no built-in counterpart takes general defaults for what it omits: due on 31
        // October, age threshold 40, no rate options. The built-in "enpam" disappears because the
        // map is replaced.
        const RatesConfig c = RatesConfig::fromMap(
            {{"casseProfessionali", ValueMap{{" NUOVA ", ValueMap{{"aliquotaPiena", 0.14}}}}}});
        QCOMPARE(c.casseProfessionali.keys(), QStringList{"nuova"});
        const CassaProfessionale f = *c.cassaProfessionale(QStringLiteral("nuova"));
        QCOMPARE(f.nome, QStringLiteral("Cassa professionale"));
        QCOMPARE(f.aliquotaPiena, 0.14);
        QCOMPARE(f.scadenzaMese, 10);
        QCOMPARE(f.scadenzaGiorno, 31);
        QCOMPARE(f.etaSoglia, 40);
        QVERIFY(f.aliquote.isEmpty());
        QVERIFY(!c.cassaProfessionale(QStringLiteral("enpam")));
        QVERIFY(c.valido());

        // The full rate has no usable default. It is the single problem reported, so the other
        // defaults pass validation on their own.
        const RatesConfig vuota = RatesConfig::fromMap({{"casseProfessionali", ValueMap{{" NUOVA ", ValueMap{}}}}});
        QCOMPARE(vuota.problemi(), QStringList{"nuova: aliquotaPiena fuori scala"});
    }

    void fundKeysFoldTogether()
    {
        // Both spellings fold to "enpam", leaving one fund, and the entry listed last wins with
        // 170000.
        const RatesConfig c = RatesConfig::fromMap(
            {{"casseProfessionali",
              ValueMap{{"Enpam", ValueMap{{"massimale", 160000}}}, {"ENPAM", ValueMap{{"massimale", 170000}}}}}});
        QCOMPARE(c.casseProfessionali.size(), 1);
        QCOMPARE(c.cassaProfessionale(QStringLiteral("ENPAM "))->massimale, 170000.0);
        QVERIFY(!RatesConfig::builtIn().cassaProfessionale(std::nullopt));
        QCOMPARE(RatesConfig::builtIn().cassaProfessionale(QStringLiteral("ENPAM ")), CassaProfessionale::enpam());
    }

    void remoteFundFallsBackOnTheBuiltInOne()
    {
        // A remote fund whose key matches a built-in one inherits from it field by field. A name
        // made of blanks counts as missing, so massimale is the only difference, and the 4
        // instalment plans and 3 rate options survive.
        const RatesConfig c = RatesConfig::fromMap(
            {{"casseProfessionali", ValueMap{{"enpam", ValueMap{{"massimale", 160000}, {"nome", "   "}}}}}});
        const CassaProfessionale f = *c.cassaProfessionale(QStringLiteral("enpam"));
        QCOMPARE(f.massimale, 160000.0);
        CassaProfessionale expected = CassaProfessionale::enpam();
        expected.massimale = 160000;
        QCOMPARE(f, expected);
        QCOMPARE(f.rateizzazioni.size(), 4);
        QCOMPARE(f.aliquote.size(), 3);
    }

    void remoteOptionsAreTakenWholeThenFiltered()
    {
        // Each entry fails for its own reason: a rate of 0, an item that is not a map, a blank id.
        // The list is present, so it replaces the built-in options even when filtering leaves it
        // empty.
        const ValueList options = {ValueMap{{"id", "a"}, {"valore", 0}}, "not a map",
                                   ValueMap{{"id", " "}, {"valore", 0.1}}};
        const CassaProfessionale f = CassaProfessionale::fromMap({{"aliquote", options}}, &CassaProfessionale::enpam());
        QVERIFY(f.aliquote.isEmpty());
        // Option fields are read leniently: the id 7 becomes text, the name is trimmed, and the
        // text "true" does not count as the boolean. Instalment plans drop blank entries but keep
        // the others untrimmed, hence " una ".
        const CassaProfessionale g = CassaProfessionale::fromMap(
            {{"aliquote", ValueList{ValueMap{{"id", 7}, {"nome", " X "}, {"valore", 0.1}, {"predefinita", "true"}}}},
             {"rateizzazioni", ValueList{"  ", " una ", 3}}});
        QCOMPARE(g.aliquote.size(), 1);
        QCOMPARE(g.aliquote[0].id, QStringLiteral("7"));
        QCOMPARE(g.aliquote[0].nome, QStringLiteral("X"));
        QVERIFY(!g.aliquote[0].predefinita);
        QCOMPARE(g.rateizzazioni, (QStringList{" una ", "3"}));
    }

    // The expected lists are compared in order, so they also fix the sequence of the checks. Keys
    // not listed keep their built-in, valid values.
    void validation_data()
    {
        QTest::addColumn<ValueMap>("doc");
        QTest::addColumn<QStringList>("problemi");
        QTest::newRow("days and months") << ValueMap{{"saldoGiorno", 0}, {"acconto2Mese", 13}}
                                         << QStringList{"giorno di scadenza fuori range",
                                                        "mese di scadenza fuori range"};
        // Zero switches off the comparison with the revenue limit; 80000 in the next row is a real
        // threshold below 85000 and is reported.
        QTest::newRow("exit threshold zero") << ValueMap{{"sogliaUscita", 0}} << QStringList{};
        QTest::newRow("exit threshold below limit")
            << ValueMap{{"sogliaUscita", 80000}} << QStringList{"sogliaUscita minore del limite ricavi"};
        QTest::newRow("limit not positive")
            << ValueMap{{"limiteRicavi", 0}, {"sogliaUscita", 0}} << QStringList{"limiteRicavi non positivo"};
        // Both ends are excluded for a tax rate: 1 and 0 are each out of scale.
        QTest::newRow("scales") << ValueMap{{"impostaStd", 1},
                                            {"impostaStartup", 0},
                                            {"minimale", 60000},
                                            {"massimaleGestioneSeparata", -1}}
                                << QStringList{"minimale maggiore della soglia di scaglione", "impostaStd fuori scala",
                                               "impostaStartup fuori scala", "massimaleGestioneSeparata non positivo"};
        // The second share has a tighter upper bound: 0.6 is already too much for it.
        QTest::newRow("advance shares") << ValueMap{{"quotaPrimoAcconto", 1.2}, {"quotaAccontoSeparata", 0.6}}
                                        << QStringList{"quotaPrimoAcconto fuori scala",
                                                       "quotaAccontoSeparata fuori scala"};
        // Two bad days give the same message twice, since repeats are not merged, and days come
        // before months whatever the order in the document.
        QTest::newRow("every day counts")
            << ValueMap{{"saldoGiorno", 32}, {"inpsR4Giorno", -1}, {"inpsR1Mese", 0}}
            << QStringList{"giorno di scadenza fuori range", "giorno di scadenza fuori range",
                           "mese di scadenza fuori range"};
        // Fund messages carry the fund's key and come before the general due dates. An allowance
        // equal to the ceiling, 100 against 100, is already too high.
        QTest::newRow("fund messages") << ValueMap{{"casseProfessionali",
                                                    ValueMap{{"x", ValueMap{{"aliquotaPiena", 0.1},
                                                                            {"massimale", 100},
                                                                            {"franchigiaAdulti", 100},
                                                                            {"scadenzaGiorno", 0}}}}},
                                                   {"saldoMese", 0}}
                                       << QStringList{"x: franchigia oltre il massimale",
                                                      "x: giorno di scadenza fuori range",
                                                      "mese di scadenza fuori range"};
    }
    void validation()
    {
        QFETCH(ValueMap, doc);
        QFETCH(QStringList, problemi);
        const RatesConfig c = RatesConfig::fromMap(doc);
        QCOMPARE(c.problemi(), problemi);
        QCOMPARE(c.valido(), problemi.isEmpty());
    }

    void fundValidation()
    {
        // Only aliquotaPiena is set to a good value, so it must stay out of the list. The two
        // options share an id, the second has a rate of 1.5, and neither is marked as default,
        // which gives three separate messages.
        CassaProfessionale f;
        f.aliquotaPiena = 0.1;
        f.aliquotaRidotta = -0.1;
        f.aliquotaOltreMassimale = 1;
        f.minimo = -1;
        f.franchigiaGiovani = -1;
        f.etaSoglia = 121;
        f.aliquote = {{"a", "A", 0.1, {}, false, false}, {"a", "B", 1.5, {}, false, false}};
        f.dichiarazioneMese = 13;
        f.dichiarazioneGiorno = -1;
        f.scadenzaMese = 0;
        QCOMPARE(f.problemi(QStringLiteral("k")),
                 (QStringList{"k: aliquotaRidotta fuori scala", "k: aliquotaOltreMassimale fuori scala",
                              "k: minimo negativo", "k: franchigia negativa", "k: etaSoglia fuori range",
                              "k: aliquota duplicata \"a\"", "k: aliquota \"a\" fuori scala",
                              "k: nessuna aliquota predefinita", "k: mese della dichiarazione fuori range",
                              "k: giorno della dichiarazione fuori range", "k: mese di scadenza fuori range"}));
        QVERIFY(CassaProfessionale::enpam().problemi(QStringLiteral("enpam")).isEmpty());
    }

    // The order of precedence is a known choice first, then the reduced flag, then the full rate.
    // In the last row the choice "ridotta" gives 0.02 even with the flag set, not the flag's own
    // 0.0975.
    void rateToApply_data()
    {
        QTest::addColumn<QString>("scelta");
        QTest::addColumn<bool>("ridotta");
        QTest::addColumn<double>("aliquota");
        QTest::newRow("meta with blanks") << " meta " << false << 0.0975;
        QTest::newRow("no choice, reduced") << "" << true << 0.0975;
        QTest::newRow("no choice") << "" << false << 0.195;
        QTest::newRow("unknown choice") << "xyz" << false << 0.195;
        QTest::newRow("ridotta") << "ridotta" << true << 0.02;
    }
    void rateToApply()
    {
        QFETCH(QString, scelta);
        QFETCH(bool, ridotta);
        QFETCH(double, aliquota);
        // An empty cell stands for no choice at all, so it is passed as nullopt and not as an
        // empty id.
        const std::optional<QString> id = scelta.isEmpty() ? std::nullopt : std::optional<QString>(scelta);
        QCOMPARE(CassaProfessionale::enpam().aliquotaScelta(id, ridotta), aliquota);
    }

    void optionLookups()
    {
        const CassaProfessionale& f = CassaProfessionale::enpam();
        QCOMPARE(f.aliquotaPerId(QStringLiteral(" ridotta "))->valore, 0.02);
        QVERIFY(!f.aliquotaPerId(QStringLiteral("  ")));
        QCOMPARE(f.aliquotaPredefinitaId(), std::optional<QString>("intera"));
        // Works on a copy, because enpam() hands out a shared object. With no option marked, a
        // default is still found; only a fund without options has none.
        CassaProfessionale g = f;
        for (AliquotaCassa& a : g.aliquote)
            a.predefinita = false;
        QCOMPARE(g.aliquotaPredefinitaId(), std::optional<QString>("intera"));
        QVERIFY(!CassaProfessionale().aliquotaPredefinitaId());
    }

    // The allowance comes off the income, the full rate applies up to the ceiling, and a lower
    // rate applies beyond it. For 105446.77 at age 35, taking off 5446.77 leaves 100000, and 19.5%
    // of that is 19500.
    void enpamContribution_data()
    {
        QTest::addColumn<double>("reddito");
        QTest::addColumn<int>("eta");
        QTest::addColumn<double>("contributo");
        QTest::newRow("within the allowance") << 5000.0 << 35 << 0.0;
        QTest::newRow("at the allowance") << 5446.77 << 35 << 0.0;
        QTest::newRow("one band") << 105446.77 << 35 << 0.195 * 100000;
        // The ceiling is measured on gross income: 150000 less the allowance pays 19.5%, the
        // remaining 50000 pays 1%, about 28687.88 in total.
        QTest::newRow("above the ceiling") << 200000.0 << 35 << 0.195 * (150000 - 5446.77) + 0.01 * 50000;
        // Age 40 already counts as adult, so the threshold itself is included: 20059.28 less
        // 10059.28 leaves 10000.
        QTest::newRow("adult allowance") << 20059.28 << 40 << 0.195 * 10000;
        QTest::newRow("no birth date uses the smaller") << 15446.77 << -1 << 0.195 * 10000;
        QTest::newRow("no income") << 0.0 << 35 << 0.0;
    }
    void enpamContribution()
    {
        QFETCH(double, reddito);
        QFETCH(int, eta);
        QFETCH(double, contributo);
        const std::optional<int> e = eta < 0 ? std::nullopt : std::optional<int>(eta);
        const double got = contributoCassaProfessionale(RatesConfig::builtIn(), medico(e, QStringLiteral("intera")),
                                                        reddito);
        // An absolute tolerance is used because the subtractions leave rounding noise.
        QVERIFY2(qAbs(got - contributo) < 1e-6, qPrintable(QString::number(got, 'f', 6)));
    }

    void contributionRuleEdges()
    {
        const RatesConfig& c = RatesConfig::builtIn();
        // Reduced flag without a chosen option: aliquotaRidotta.
        QCOMPARE(contributoCassaProfessionale(c, medico(35, std::nullopt, true), 105446.77), 0.0975 * 100000);
        // An unknown fund owes nothing here.
        const ProfiloCalcolo ignoto(0.78, false, CassaInps::cassaProfessionale, false, false, QStringLiteral("xyz"), 35,
                                    std::nullopt, 0);
        QCOMPARE(contributoCassaProfessionale(c, ignoto, 50000), 0.0);
        // A minimum applies below the allowance and above the computed amount.
        CassaProfessionale f;
        f.aliquotaPiena = 0.1;
        f.minimo = 500;
        f.franchigiaGiovani = 1000;
        f.franchigiaAdulti = 1000;
        // Income of 800 is under the allowance of 1000, yet the minimum is still due.
        QCOMPARE(f.contributo(800, 30, std::nullopt, false), 500.0);
        // 10% of 2000 is 200, which is raised to the minimum of 500; the next case gives 1000 and
        // is left alone.
        QCOMPARE(f.contributo(3000, 30, std::nullopt, false), 500.0);
        QCOMPARE(f.contributo(11000, 30, std::nullopt, false), 1000.0);
        // With a negative income not even the minimum is due.
        QCOMPARE(f.contributo(-5, 30, std::nullopt, false), 0.0);
    }
};

// Runs without creating an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestRatesConfig)
#include "test_rates_config.moc"
