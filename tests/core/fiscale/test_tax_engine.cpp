/*
 * Checks contributions, tax, net and incidence against fixed figures for the flat-rate, ordinary
 * and company calculations. The flat-rate and ordinary tests build a profile with `profilo()`,
 * hand it over with a `RatesConfig` and compare the fields of the returned result; the company
 * test needs only revenue and costs. A slot ending in `_data` fills a table, and Qt Test runs the
 * slot of the same name once per row, so the order and types of the streamed values must match the
 * columns. The built-in rates are the common input, so changing one of them moves the expected
 * figures of several tests.
 */
#include "core/fiscale/ordinario_engine.h"
#include "core/fiscale/societa_engine.h"
#include "core/fiscale/tax_engine.h"

#include <QTest>

// Qt Test keeps table cells as meta types, so the column types used by `contributions_data` are
// registered here; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CassaInps)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The defaults give a plain profile, so a test names only what it varies. Mind the order: this
// helper takes `riduzione35` before `altraTutela`, while the constructor wants them the other way
// round. Both are bool, so a swap would compile silently.
ProfiloCalcolo profilo(CassaInps cassa, double coefficiente = 1.0, bool riduzione35 = false, bool altraTutela = false,
                       std::optional<QString> cassaId = std::nullopt, std::optional<int> eta = std::nullopt,
                       std::optional<QString> aliquotaId = std::nullopt, double altriRedditi = 0)
{
    // The second argument is fixed to false, which gives the standard 15 % tax; the 5 % case
    // builds its profile directly.
    return ProfiloCalcolo(coefficiente, false, cassa, altraTutela, riduzione35, std::move(cassaId), eta,
                          std::move(aliquotaId), altriRedditi);
}

// The tolerance is absolute, far below a cent, because products such as 28832.70 × 0.15 have no
// exact binary form.
bool vicino(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

// A macro rather than a function, so that a failure is reported at the caller's line and leaves
// the test slot. The message shows only the actual value, and `a` appears twice in the expansion,
// so it must have no side effects.
#define QCOMPARE_EURO(a, b) QVERIFY2(vicino((a), (b)), qPrintable(QString::number((a), 'f', 8)))

} // namespace

class TestTaxEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flatRateWorkedFigures()
    {
        // 50000 × 0.78 = 39000 gross income; 26.07 % of it is 10167.30 of contributions, which are
        // deducted before tax: 28832.70 × 15 % = 4324.905. Tax and contributions together make
        // 14492.205, and the net is revenue less that total.
        const EsitoFiscale e =
            TaxEngine(RatesConfig::builtIn()).calcola(profilo(CassaInps::gestioneSeparata, 0.78), 50000);
        QCOMPARE_EURO(e.ricavi, 50000);
        QCOMPARE_EURO(e.redditoLordo, 39000);
        QCOMPARE_EURO(e.inps, 10167.30);
        QCOMPARE_EURO(e.imponibile, 28832.70);
        QCOMPARE_EURO(e.imposta, 4324.905);
        QCOMPARE_EURO(e.totale, 14492.205);
        QCOMPARE_EURO(e.netto, 35507.795);
        // Incidence is measured on revenue, not on the income left by the coefficient.
        QCOMPARE_EURO(e.incidenza, 14492.205 / 50000);
        // Two equal advances of the flat-rate regime.
        QCOMPARE_EURO(e.acconto1, 2162.4525);
        QCOMPARE_EURO(e.acconto2, 2162.4525);
    }

    // The second advance is what the first leaves of the tax: with 0.4, 4324.905 splits into
    // 1729.962 and 2594.943.
    void advancesSplitByTheRates_data()
    {
        QTest::addColumn<double>("primo");
        QTest::addColumn<double>("acconto1");
        QTest::addColumn<double>("acconto2");
        QTest::newRow("built in, half each") << 0.5 << 2162.4525 << 2162.4525;
        QTest::newRow("outside ISA, 40/60") << 0.4 << 1729.962 << 2594.943;
        QTest::newRow("all in the first") << 1.0 << 4324.905 << 0.0;
    }
    void advancesSplitByTheRates()
    {
        QFETCH(double, primo);
        QFETCH(double, acconto1);
        QFETCH(double, acconto2);
        // A local copy, so the changed share does not reach the other tests.
        RatesConfig r = RatesConfig::builtIn();
        r.quotaPrimoAcconto = primo;
        const EsitoFiscale e = TaxEngine(r).calcola(profilo(CassaInps::gestioneSeparata, 0.78), 50000);
        QCOMPARE_EURO(e.acconto1, acconto1);
        QCOMPARE_EURO(e.acconto2, acconto2);
    }

    void startUpRateAndZeroRevenue()
    {
        const TaxEngine engine(RatesConfig::builtIn());
        const ProfiloCalcolo startup(0.78, true, CassaInps::gestioneSeparata, false, false, {}, {}, {}, 0);
        // The start-up flag changes only the tax rate: the base is the same 28832.70 as at the
        // standard rate, giving 1441.635.
        QCOMPARE_EURO(engine.calcola(startup, 50000).imposta, 0.05 * 28832.70);

        // Every rate comes from the configuration it is given.
        RatesConfig corrette = RatesConfig::builtIn();
        corrette.impostaStd = 0.2;
        corrette.sepPiena = 0.25;
        // With the changed rates contributions are 9750, and the tax is 20 % of the remaining
        // 29250, so 5850.
        const EsitoFiscale e = TaxEngine(corrette).calcola(profilo(CassaInps::gestioneSeparata, 0.78), 50000);
        QCOMPARE_EURO(e.inps, 39000 * 0.25);
        QCOMPARE_EURO(e.imposta, 0.2 * (39000 - 39000 * 0.25));

        // Craftsmen and traders owe a fixed yearly amount even on low income, but zero revenue
        // must give zero contributions. Incidence must be 0 here too, not the result of dividing 0
        // by 0.
        for (CassaInps cassa : {CassaInps::gestioneSeparata, CassaInps::artigiani, CassaInps::commercianti}) {
            const EsitoFiscale zero = engine.calcola(profilo(cassa, 0.78), 0);
            QCOMPARE(zero.inps, 0.0);
            QCOMPARE(zero.imposta, 0.0);
            QCOMPARE(zero.netto, 0.0);
            QCOMPARE(zero.incidenza, 0.0);
        }
    }

    void contributions_data()
    {
        QTest::addColumn<CassaInps>("cassa");
        QTest::addColumn<bool>("riduzione35");
        QTest::addColumn<bool>("altraTutela");
        QTest::addColumn<std::optional<int>>("eta");
        QTest::addColumn<std::optional<QString>>("aliquota");
        QTest::addColumn<double>("reddito");
        QTest::addColumn<double>("atteso");
        const std::optional<int> senzaEta;
        const std::optional<QString> piena;
        // The fixed 4521.36 covers income up to 18808; the excess pays 24 %: 21392 × 0.24 =
        // 5134.08, together 9655.44. The reduced row below is 65 % of this whole sum, fixed part
        // included.
        QTest::newRow("craftsman 40200") << CassaInps::artigiani << false << false << senzaEta << piena << 40200.0
                                         << 9655.44;
        QTest::newRow("craftsman 40200 reduced")
            << CassaInps::artigiani << true << false << senzaEta << piena << 40200.0 << 6276.036;
        // Income below the threshold still owes the full fixed amount, not a share of it.
        QTest::newRow("craftsman under minimale")
            << CassaInps::artigiani << false << false << senzaEta << piena << 10000.0 << 4521.36;
        QTest::newRow("craftsman under minimale reduced")
            << CassaInps::artigiani << true << false << senzaEta << piena << 10000.0 << 2938.884;
        // Two bands above the fixed part: the higher rate applies only to the 3776 beyond 56224,
        // not to the whole income.
        QTest::newRow("trader second band") << CassaInps::commercianti << false << false << senzaEta << piena << 60000.0
                                            << 4611.64 + (56224 - 18808) * 0.2448 + (60000 - 56224) * 0.2548;
        // Income above 120607 adds nothing, so 200000 owes the same as the ceiling itself.
        QTest::newRow("separate over ceiling")
            << CassaInps::gestioneSeparata << false << false << senzaEta << piena << 200000.0 << 120607 * 0.2607;
        QTest::newRow("separate other cover")
            << CassaInps::gestioneSeparata << false << true << senzaEta << piena << 10000.0 << 2400.0;
        // The allowance of 5446.77 comes off first: 24553.23 × 0.195 = 4787.87985. This row gives
        // no age, and 5446.77 is the allowance used in that case.
        QTest::newRow("enpam 30000") << CassaInps::cassaProfessionale << false << false << senzaEta << piena << 30000.0
                                     << 4787.87985;
        // The full rate does not run on without limit: 170000 more income than in the row above
        // adds 23900, where 19.5 % would add 33150.
        QTest::newRow("enpam 200000") << CassaInps::cassaProfessionale << false << false << senzaEta << piena
                                      << 200000.0 << 28687.87985;
        // Income below the allowance gives 0, not a negative contribution.
        QTest::newRow("enpam under allowance")
            << CassaInps::cassaProfessionale << false << false << std::optional<int>(30) << piena << 5000.0 << 0.0;
        // At 45 the larger allowance applies, and the option is recognised despite the blanks
        // around it: 19940.72 × 0.0975 = 1944.2202.
        QTest::newRow("enpam adult, option with blanks")
            << CassaInps::cassaProfessionale << false << false << std::optional<int>(45)
            << std::optional<QString>(" meta ") << 30000.0 << (30000 - 10059.28) * 0.0975;
        // An option that is not recognised must not fail; with other cover the result is the
        // halved rate, 9.75 %.
        QTest::newRow("enpam unknown option, other cover")
            << CassaInps::cassaProfessionale << false << true << senzaEta << std::optional<QString>("boh") << 30000.0
            << (30000 - 5446.77) * 0.0975;
    }

    void contributions()
    {
        QFETCH(CassaInps, cassa);
        QFETCH(bool, riduzione35);
        QFETCH(bool, altraTutela);
        QFETCH(std::optional<int>, eta);
        QFETCH(std::optional<QString>, aliquota);
        QFETCH(double, reddito);
        QFETCH(double, atteso);
        // Every row carries the same fund id, so the craftsman, trader and separate rows also show
        // that the id does not disturb their figures.
        const ProfiloCalcolo p = profilo(cassa, 1.0, riduzione35, altraTutela, QStringLiteral("enpam"), eta, aliquota);
        QCOMPARE_EURO(TaxEngine::contributiInps(p, RatesConfig::builtIn(), reddito), atteso);
    }

    void fundWithoutCeilingOrKnownKey()
    {
        RatesConfig rates = RatesConfig::builtIn();
        // Only the rate and the minimum are set. With no ceiling, 300000 pays 10 % throughout,
        // 30000.
        CassaProfessionale senzaTetto;
        senzaTetto.aliquotaPiena = 0.1;
        senzaTetto.minimo = 5000;
        rates.casseProfessionali.insert(QStringLiteral("libera"), senzaTetto);
        // The key was inserted as "libera"; blanks and capitals in the profile must not prevent
        // the match.
        const ProfiloCalcolo libero = profilo(CassaInps::cassaProfessionale, 1.0, false, false,
                                              QStringLiteral(" Libera "));
        QCOMPARE_EURO(TaxEngine::contributiInps(libero, rates, 300000), 30000);
        // The minimum outweighs the income: the taxable part stops at 0.
        const EsitoFiscale e = TaxEngine(rates).calcola(libero, 1000);
        QCOMPARE_EURO(e.inps, 5000);
        QCOMPARE(e.imponibile, 0.0);
        QCOMPARE(e.imposta, 0.0);

        // A fund id absent from the rates yields 0 instead of an error.
        const ProfiloCalcolo ignoto = profilo(CassaInps::cassaProfessionale, 1.0, false, false,
                                              QStringLiteral("inarcassa"));
        QCOMPARE(TaxEngine::contributiInps(ignoto, rates, 30000), 0.0);
    }

    void fixedYearly()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        // The fixed amount does not depend on income, so no revenue is passed; the 35 % reduction
        // applies to it as well.
        QCOMPARE_EURO(TaxEngine::fissoAnnuo(profilo(CassaInps::artigiani), r), 4521.36);
        QCOMPARE_EURO(TaxEngine::fissoAnnuo(profilo(CassaInps::commercianti, 1.0, true), r), 4611.64 * 0.65);
        QCOMPARE(TaxEngine::fissoAnnuo(profilo(CassaInps::gestioneSeparata), r), 0.0);
        QCOMPARE(TaxEngine::fissoAnnuo(profilo(CassaInps::cassaProfessionale), r), 0.0);
    }

    void ordinaryWorkedFigures()
    {
        // Other income pushes the profit into higher bands, and the tax is the difference it
        // makes: on 44358 + 10000 it is 16013.94, less 2300 due on the 10000 alone, leaves
        // 13713.94. The surcharges are 2.5 % of 44358.
        const ProfiloCalcolo p = profilo(CassaInps::gestioneSeparata, 1.0, false, false, {}, {}, {}, 10000);
        const EsitoOrdinario e = OrdinarioEngine::calcola(p, RatesConfig::builtIn(), 80000, 20000);
        QCOMPARE_EURO(e.reddito, 60000);
        QCOMPARE_EURO(e.inps, 15642);
        QCOMPARE_EURO(e.imponibile, 44358);
        QCOMPARE_EURO(e.irpef, 13713.94);
        QCOMPARE_EURO(e.addizionali, 1108.95);
        QCOMPARE_EURO(e.totale, 30464.89);
        // Net starts from income after costs, while incidence is measured on the 80000 of revenue.
        QCOMPARE_EURO(e.netto, 60000 - 30464.89);
        QCOMPARE_EURO(e.incidenza, 30464.89 / 80000);
    }

    void ordinaryLossAndNegativeOtherIncome()
    {
        // A loss cancels even the craftsman's fixed contributions, and the net stays negative
        // instead of being cut to 0.
        const ProfiloCalcolo p = profilo(CassaInps::artigiani, 1.0, false, false, {}, {}, {}, -5000);
        const EsitoOrdinario perdita = OrdinarioEngine::calcola(p, RatesConfig::builtIn(), 10000, 15000);
        QCOMPARE_EURO(perdita.reddito, -5000);
        QCOMPARE(perdita.inps, 0.0);
        QCOMPARE(perdita.imponibile, 0.0);
        QCOMPARE(perdita.irpef, 0.0);
        QCOMPARE(perdita.addizionali, 0.0);
        QCOMPARE_EURO(perdita.netto, -5000);

        // Negative other income counts as 0: the base is 20000 − 5214 = 14786 and the tax 3400.78.
        // Letting the −5000 through would lower it to 2250.78.
        const ProfiloCalcolo separata = profilo(CassaInps::gestioneSeparata, 1.0, false, false, {}, {}, {}, -5000);
        const EsitoOrdinario e = OrdinarioEngine::calcola(separata, RatesConfig::builtIn(), 20000, 0);
        QCOMPARE_EURO(e.irpef, 0.23 * (20000 - 20000 * 0.2607));
        QCOMPARE(OrdinarioEngine::calcola(separata, RatesConfig::builtIn(), 0, 0).incidenza, 0.0);
    }

    void irpefBands_data()
    {
        QTest::addColumn<double>("imponibile");
        QTest::addColumn<double>("irpef");
        // The rows sit on the band edges, 28000 and 50000, where a slip between bands would show:
        // 28000 × 23 %, then 22000 × 35 %, then 43 % on the rest.
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("negative") << -100.0 << 0.0;
        QTest::newRow("first band") << 28000.0 << 6440.0;
        QTest::newRow("second band") << 50000.0 << 6440.0 + 7700.0;
        QTest::newRow("third band") << 60000.0 << 6440.0 + 7700.0 + 4300.0;
    }

    void irpefBands()
    {
        QFETCH(double, imponibile);
        QFETCH(double, irpef);
        QCOMPARE_EURO(OrdinarioEngine::irpefScaglioni(imponibile), irpef);
    }

    void company()
    {
        // Both taxes are taken on the same profit of 50000, 24 % and 3.9 %; neither is deducted
        // from the base of the other.
        const EsitoSocieta e = SocietaEngine::calcola(200000, 150000);
        QCOMPARE_EURO(e.utileAnteImposte, 50000);
        QCOMPARE_EURO(e.ires, 12000);
        QCOMPARE_EURO(e.irap, 1950);
        QCOMPARE_EURO(e.totale, 13950);
        QCOMPARE_EURO(e.utileNetto, 36050);
        QCOMPARE_EURO(e.incidenza, 13950.0 / 200000);

        // A loss owes neither tax and passes whole into the net result. With no revenue, incidence
        // is 0 rather than a division by zero.
        const EsitoSocieta perdita = SocietaEngine::calcola(100000, 130000);
        QCOMPARE(perdita.ires, 0.0);
        QCOMPARE(perdita.irap, 0.0);
        QCOMPARE(perdita.totale, 0.0);
        QCOMPARE_EURO(perdita.utileNetto, -30000);
        QCOMPARE(SocietaEngine::calcola(0, 10).incidenza, 0.0);
    }
};

// Runs the slots without creating an application object, so nothing here may rely on an event
// loop. The `.moc` include that follows is needed because the `Q_OBJECT` class is defined in a
// source file.
QTEST_APPLESS_MAIN(TestTaxEngine)
#include "test_tax_engine.moc"
