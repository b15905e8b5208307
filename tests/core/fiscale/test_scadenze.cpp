/*
 * Checks the dated lists of tax and contribution payments that ScadenzeBuilder produces for 2026,
 * along with the weekend and holiday shift and the day counting they rely on. Most tests follow
 * one path: profilo() makes a taxpayer, an engine turns revenue and costs into an estimate, the
 * builder turns that estimate into rows, and confronta() checks dates, titles and types before
 * single amounts are compared. Rows are addressed by index, so their date order is part of what is
 * tested. The expected amounts are tied to the built-in rates, and a change to those rates means
 * recomputing the literals here.
 */
#include "core/fiscale/giorni_fiscali.h"
#include "core/fiscale/ordinario_engine.h"
#include "core/fiscale/scadenze_builder.h"
#include "core/fiscale/societa_engine.h"
#include "core/fiscale/tax_engine.h"

#include <QTest>

// fundRows_data uses both optionals as column types, and QTest::addColumn accepts a custom type
// once the meta-type system knows it. The declarations must stay at global scope, ahead of their
// first use.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Builds a taxpayer that varies in scheme, fund, age and other income, with the remaining
// constructor arguments fixed. The 0.78 is the share of revenue that counts as income under the
// flat rate: 50000 of revenue gives the 39000 behind the expected figures below. The arguments are
// positional, so a reordered constructor would need this call changed too.
ProfiloCalcolo profilo(CassaInps cassa, std::optional<QString> cassaId = std::nullopt,
                       std::optional<int> eta = std::nullopt, double altriRedditi = 0)
{
    return ProfiloCalcolo(0.78, false, cassa, false, false, std::move(cassaId), eta, std::nullopt, altriRedditi);
}

// An empty optional never matches, so a missing amount fails the check even when the expected
// value is 0. The tolerance is absolute, which suits sums built from products such as 0.4 *
// 14822.89 that need not be exact in binary.
bool vicino(std::optional<double> a, double b)
{
    return a && std::abs(*a - b) < 1e-6;
}

// Holds the part of a row that does not depend on the estimate. Amounts and subtitles are checked
// separately in each test.
struct Attesa
{
    QDate data;
    QString titolo;
    TipoScadenza tipo;
};

// Sizes are compared first because the loop uses one index for both lists; QCOMPARE returns on a
// mismatch, so the loop never runs past the shorter one. Position matters: the right rows in
// another order fail.
void confronta(const QList<Scadenza>& righe, const QList<Attesa>& attese)
{
    QCOMPARE(righe.size(), attese.size());
    for (qsizetype i = 0; i < righe.size(); ++i) {
        QCOMPARE(righe[i].data, attese[i].data);
        QCOMPARE(righe[i].titolo, attese[i].titolo);
        QCOMPARE(righe[i].tipo, attese[i].tipo);
    }
}

} // namespace

// QTest runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name, which then runs once per row. The class has no data members, so no test
// depends on another having run.
class TestScadenze : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void slitta_data()
    {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QDate>("attesa");
        QTest::newRow("Saturday") << QDate(2026, 5, 16) << QDate(2026, 5, 18);
        QTest::newRow("Sunday") << QDate(2026, 12, 27) << QDate(2026, 12, 28);
        // Chained case: 31 October is a Saturday and 1 November is both a Sunday and a holiday, so
        // the first working day is Monday 2 November.
        QTest::newRow("Saturday before All Saints") << QDate(2026, 10, 31) << QDate(2026, 11, 2);
        QTest::newRow("Christmas Eve stays") << QDate(2026, 12, 24) << QDate(2026, 12, 24);
        // The longest chain in the table: Thursday 25 and Friday 26 are holidays, 27 and 28 are
        // the weekend, so the result is Monday 29. A shift that looked at holidays and weekends
        // just once each, in the wrong order, could stop too early.
        QTest::newRow("Christmas and Saint Stephen") << QDate(2025, 12, 25) << QDate(2025, 12, 29);
        QTest::newRow("Easter Monday is a working day") << QDate(2026, 4, 6) << QDate(2026, 4, 6);
        QTest::newRow("Liberation Day on a Saturday") << QDate(2026, 4, 25) << QDate(2026, 4, 27);
        QTest::newRow("Republic Day") << QDate(2026, 6, 2) << QDate(2026, 6, 3);
        QTest::newRow("Epiphany") << QDate(2026, 1, 6) << QDate(2026, 1, 7);
        QTest::newRow("Ferragosto on a Saturday") << QDate(2026, 8, 15) << QDate(2026, 8, 17);
    }

    void slitta()
    {
        QFETCH(QDate, data);
        QFETCH(QDate, attesa);
        QCOMPARE(GiorniFiscali::slitta(data), attesa);
        // A late time of day must not push the result on: 23:30 on a date gives the same day as
        // the bare date.
        QCOMPARE(GiorniFiscali::slitta(QDateTime(data, QTime(23, 30))), attesa);
    }

    void daysLeft()
    {
        Scadenza s;
        s.data = QDate(2026, 3, 29); // the night summer time starts
        // Days are counted by calendar date, not by elapsed hours. Where the clocks go forward on
        // 29 March that day lasts 23 hours, and dividing hours by 24 would round a whole day down
        // to 0. The due day itself gives 0 and is not yet passed; that starts the day after, at
        // -1.
        QCOMPARE(s.giorniMancanti(QDate(2026, 3, 29)), 0);
        QCOMPARE(s.giorniMancanti(QDate(2026, 3, 28)), 1);
        QCOMPARE(s.giorniMancanti(QDate(2026, 3, 30)), -1);
        QVERIFY(!s.passata(QDate(2026, 3, 29)));
        QVERIFY(s.passata(QDate(2026, 3, 30)));
    }

    void flatRateSeparateScheme()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo p = profilo(CassaInps::gestioneSeparata);
        const EsitoFiscale e = TaxEngine(r).calcola(p, 50000);
        const QList<Scadenza> s = ScadenzeBuilder::build(2026, p, CassaInps::gestioneSeparata, r, e);
        confronta(s, {{QDate(2026, 7, 20), "Saldo 2025 + 1° acconto 2026", TipoScadenza::imposta},
                      {QDate(2026, 11, 30), "2° acconto", TipoScadenza::imposta}});
        QCOMPARE(s[0].sottotitolo, QStringLiteral("imposta sostitutiva + INPS (stima)"));
        // Half the tax each; 40% of the separate scheme's contributions each, the other 20% in next year's balance.
        QVERIFY(vicino(s[0].importo, 2162.4525 + 4066.92));
        QVERIFY(vicino(s[0].quotaImposta, 2162.4525));
        QVERIFY(vicino(s[0].quotaInps, 4066.92));
        QVERIFY(vicino(s[1].importo, 2162.4525 + 4066.92));
        QVERIFY(vicino(s[1].quotaImposta, 2162.4525));
        QVERIFY(vicino(s[1].quotaInps, 4066.92));

        // Outside ISA the rates say 40/60; the contributions' share is a rate of its own.
        RatesConfig fuoriIsa = r;
        fuoriIsa.quotaPrimoAcconto = 0.4;
        fuoriIsa.quotaAccontoSeparata = 0.5;
        // The estimate is recomputed with the changed rates as well, so engine and builder agree.
        // The tax of 4324.905 splits into 1729.962 and 2594.943, while the contributions split
        // evenly into 5083.65 and 5083.65, which shows that the two shares move independently.
        const QList<Scadenza> v = ScadenzeBuilder::build(2026, p, CassaInps::gestioneSeparata, fuoriIsa,
                                                         TaxEngine(fuoriIsa).calcola(p, 50000));
        QVERIFY(vicino(v[0].importo, 1729.962 + 10167.30 / 2));
        QVERIFY(vicino(v[1].importo, 2594.943 + 10167.30 / 2));

        // With no estimate passed in, the dates still come but the amounts stay empty rather than
        // zero, and the subtitle drops both the INPS part and the word for an estimate.
        const QList<Scadenza> senza = ScadenzeBuilder::build(2026, p, CassaInps::gestioneSeparata, r);
        QCOMPARE(senza.size(), 2);
        for (const Scadenza& x : senza) {
            QCOMPARE(x.sottotitolo, QStringLiteral("imposta sostitutiva"));
            QVERIFY(!x.importo);
            QVERIFY(!x.quotaImposta);
            QVERIFY(!x.quotaInps);
        }
    }

    void flatRateCraftsman()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo p = profilo(CassaInps::artigiani);
        const EsitoFiscale e = TaxEngine(r).calcola(p, 50000);
        const QList<Scadenza> s = ScadenzeBuilder::build(2026, p, CassaInps::artigiani, r, e);
        // Seven rows, since the fourth instalment of a year falls in the following February: the
        // list opens with the one left from 2025 and closes with that of 2026, in 2027. The first
        // instalment shows the weekend shift, as 16 May 2026 is a Saturday.
        confronta(s, {{QDate(2026, 2, 16), "INPS fissa — 4ª rata 2025", TipoScadenza::inpsFissa},
                      {QDate(2026, 5, 18), "INPS fissa — 1ª rata", TipoScadenza::inpsFissa},
                      {QDate(2026, 7, 20), "Saldo 2025 + 1° acconto 2026", TipoScadenza::imposta},
                      {QDate(2026, 8, 20), "INPS fissa — 2ª rata", TipoScadenza::inpsFissa},
                      {QDate(2026, 11, 16), "INPS fissa — 3ª rata", TipoScadenza::inpsFissa},
                      {QDate(2026, 11, 30), "2° acconto", TipoScadenza::imposta},
                      {QDate(2027, 2, 16), "INPS fissa — 4ª rata", TipoScadenza::inpsFissa}});
        QVERIFY(s[0].annoPrecedente);
        // The 2025 instalment has no amount, because the estimate and the rates used here are for
        // 2026. The February 2027 row belongs to 2026 and does carry a quarter of the minimum,
        // 1130.34.
        QVERIFY(!s[0].importo);
        QCOMPARE(s[0].sottotitolo, QStringLiteral("saldo del contributo minimale dell'anno precedente"));
        QVERIFY(!s[6].annoPrecedente);
        QVERIFY(vicino(s[6].importo, 4521.36 / 4));
        QCOMPARE(s[1].sottotitolo, QStringLiteral("contributo minimale, non dipende dagli incassi"));
        // e.inps includes the fixed minimum, which already has its own four instalments. Taking it
        // off leaves the part that depends on income, and half of that goes with the first tax
        // payment; without the subtraction the minimum would be counted twice.
        const double variabile = e.inps - 4521.36;
        QVERIFY(vicino(s[2].quotaInps, variabile / 2));
        QVERIFY(vicino(s[2].importo, e.acconto1 + variabile / 2));

        // Without a profile the instalments still come, from the scheme alone.
        const QList<Scadenza> senzaProfilo = ScadenzeBuilder::build(2026, std::nullopt, CassaInps::commercianti, r);
        QCOMPARE(senzaProfilo.size(), 7);
        QVERIFY(vicino(senzaProfilo[1].importo, 4611.64 / 4));
        QVERIFY(!senzaProfilo[2].importo);
    }

    void flatRateFundMember()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo p = profilo(CassaInps::cassaProfessionale, QStringLiteral("enpam"));
        const EsitoFiscale e = TaxEngine(r).calcola(p, 50000);
        const QList<Scadenza> s = ScadenzeBuilder::build(2026, p, CassaInps::cassaProfessionale, r, e);
        confronta(s, {{QDate(2026, 7, 20), "Saldo 2025 + 1° acconto 2026", TipoScadenza::imposta},
                      {QDate(2026, 7, 31), "Modello D — ENPAM — Quota B", TipoScadenza::inpsVariabile},
                      {QDate(2026, 11, 2), "Contributi ENPAM — Quota B (medici e odontoiatri)",
                       TipoScadenza::inpsVariabile},
                      {QDate(2026, 11, 30), "2° acconto", TipoScadenza::imposta}});
        // A fund bills its own contributions: nothing rides on the tax rows.
        QCOMPARE(s[0].sottotitolo, QStringLiteral("imposta sostitutiva"));
        QVERIFY(!s[0].quotaInps);
        QVERIFY(vicino(s[0].importo, e.acconto1));
        // The declaration is a deadline with no payment, so it is flagged as nothing to pay while
        // its amount stays empty.
        QVERIFY(s[1].nienteDaVersare);
        QVERIFY(!s[1].importo);
        QCOMPARE(s[1].sottotitolo,
                 QStringLiteral("dichiara il reddito alla cassa: senza, il contributo non viene calcolato"));
        // The contribution applies above the allowance: 39000 - 5446.77 = 33553.23, and 19.5% of
        // that is about 6542.88.
        QVERIFY(vicino(s[2].importo, (39000 - 5446.77) * 0.195));
        QCOMPARE(s[2].sottotitolo, QStringLiteral("stima sul reddito dell'anno, rateizzabile in 4 modi"));
    }

    void fundRows_data()
    {
        QTest::addColumn<std::optional<QString>>("cassaId");
        QTest::addColumn<std::optional<int>>("eta");
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<QString>("titolo");
        QTest::addColumn<QString>("sottotitolo");
        QTest::addColumn<bool>("conImporto");
        QTest::newRow("no fund chosen") << std::optional<QString>() << std::optional<int>() << 50000.0
                                        << "Contributi cassa professionale"
                                        << "Scegli la tua cassa nel Profilo per avere la stima" << false;
        // Revenue of 5000 gives 3900 of income, below 5446.77, so the amount is a known zero. The
        // next row has no revenue at all, and there the amount is unknown and stays empty.
        QTest::newRow("under the allowance")
            << std::optional<QString>("enpam") << std::optional<int>(30) << 5000.0 << "Contributi ENPAM — Quota B"
            << "sotto la franchigia di 5.446,77 € già coperta dal contributo fisso di iscrizione" << true;
        QTest::newRow("no revenue yet") << std::optional<QString>("enpam") << std::optional<int>(30) << 0.0
                                        << "Contributi ENPAM — Quota B (medici e odontoiatri)"
                                        << "Serve il fatturato dell'anno per la stima" << false;
    }

    void fundRows()
    {
        QFETCH(std::optional<QString>, cassaId);
        QFETCH(std::optional<int>, eta);
        QFETCH(double, ricavi);
        QFETCH(QString, titolo);
        QFETCH(QString, sottotitolo);
        QFETCH(bool, conImporto);
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo p = profilo(CassaInps::cassaProfessionale, cassaId, eta);
        const QList<Scadenza> s = ScadenzeBuilder::build(2026, p, CassaInps::cassaProfessionale, r,
                                                         TaxEngine(r).calcola(p, ricavi));
        // Found by title because the position varies: without a chosen fund there is no
        // declaration row, and the contribution moves from index 2 to index 1.
        const auto riga = std::find_if(s.begin(), s.end(), [&](const Scadenza& x) { return x.titolo == titolo; });
        QVERIFY(riga != s.end());
        QCOMPARE(riga->data, QDate(2026, 11, 2));
        QCOMPARE(riga->sottotitolo, sottotitolo);
        QCOMPARE(riga->importo.has_value(), conImporto);
        if (conImporto) {
            QCOMPARE(*riga->importo, 0.0);
            QVERIFY(riga->nienteDaVersare);
        }
        QCOMPARE(s.size(), cassaId ? 4 : 3); // the declaration comes only with a known fund
    }

    void ordinaryRegime()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo p = profilo(CassaInps::gestioneSeparata, std::nullopt, std::nullopt, 10000);
        // Contributions are due on the 60000 left after costs, not on the 10000 of other income:
        // 15642 is the same proportion of 60000 as 10167.30 is of 39000 in the flat-rate test.
        const EsitoOrdinario e = OrdinarioEngine::calcola(p, r, 80000, 20000);
        const QList<Scadenza> s = ScadenzeBuilder::buildOrdinario(2026, p, CassaInps::gestioneSeparata, e, r);
        confronta(s, {{QDate(2026, 7, 20), "Saldo 2025 + 1° acconto IRPEF 2026", TipoScadenza::imposta},
                      {QDate(2026, 11, 30), "2° acconto IRPEF", TipoScadenza::imposta}});
        QCOMPARE(s[0].sottotitolo, QStringLiteral("IRPEF e addizionali + INPS (stima)"));
        // IRPEF and surcharges 14822.89 in two halves; 40% of the 15642 of contributions with each.
        QVERIFY(vicino(s[0].importo, 7411.445 + 6256.8));
        QVERIFY(vicino(s[0].quotaImposta, 0.5 * 14822.89));
        QVERIFY(vicino(s[0].quotaInps, 6256.8));
        QVERIFY(vicino(s[1].importo, 7411.445 + 6256.8));

        RatesConfig fuoriIsa = r;
        fuoriIsa.quotaPrimoAcconto = 0.4;
        // The estimate e is reused unchanged, so the 40/60 split of the tax must come from the
        // rates given to the builder.
        const QList<Scadenza> v = ScadenzeBuilder::buildOrdinario(2026, p, CassaInps::gestioneSeparata, e, fuoriIsa);
        QVERIFY(vicino(v[0].quotaImposta, 0.4 * 14822.89));
        QVERIFY(vicino(v[1].quotaImposta, 0.6 * 14822.89));

        // A default-constructed result stands for a year without data: the rows remain, with empty
        // amounts and no mention of INPS.
        const QList<Scadenza> zero = ScadenzeBuilder::buildOrdinario(2026, p, CassaInps::gestioneSeparata, {}, r);
        for (const Scadenza& x : zero) {
            QVERIFY(!x.importo);
            QCOMPARE(x.sottotitolo, QStringLiteral("IRPEF e addizionali"));
        }
    }

    void ordinaryCraftsmanAndFund()
    {
        const RatesConfig& r = RatesConfig::builtIn();
        const ProfiloCalcolo art = profilo(CassaInps::artigiani);
        const QList<Scadenza> s = ScadenzeBuilder::buildOrdinario(2026, art, CassaInps::artigiani,
                                                                  OrdinarioEngine::calcola(art, r, 60000, 10000), r);
        QCOMPARE(s.size(), 7);
        // Five fixed instalments: four for 2026 plus the last one of 2025. The two tax rows make
        // up the seven.
        QCOMPARE(std::count_if(s.begin(), s.end(), [](const Scadenza& x) { return x.tipo == TipoScadenza::inpsFissa; }),
                 5);
        QVERIFY(s.first().annoPrecedente);

        const ProfiloCalcolo medico = profilo(CassaInps::cassaProfessionale, QStringLiteral("enpam"));
        const EsitoOrdinario e = OrdinarioEngine::calcola(medico, r, 60000, 10000);
        const QList<Scadenza> f = ScadenzeBuilder::buildOrdinario(2026, medico, CassaInps::cassaProfessionale, e, r);
        QCOMPARE(f.size(), 4);
        QCOMPARE(f[2].titolo, QStringLiteral("Contributi ENPAM — Quota B (medici e odontoiatri)"));
        // Under this regime the base is revenue less costs, 60000 - 10000 = 50000, with no 0.78
        // applied. The contribution is 19.5% of 44553.23, about 8687.88.
        QVERIFY(vicino(f[2].importo, (50000 - 5446.77) * 0.195));
        QVERIFY(!f[0].quotaInps);
    }

    void company_data()
    {
        QTest::addColumn<double>("ricavi");
        QTest::addColumn<double>("costi");
        QTest::addColumn<QString>("primo");
        QTest::addColumn<QString>("secondo");
        QTest::addColumn<double>("importo1"); // 0: no amount
        QTest::addColumn<bool>("niente");
        // A profit of 50000 owes 13950 in total, 12000 of it from IRES at 24%, and each advance is
        // half: 6975.
        QTest::newRow("profit") << 200000.0 << 150000.0 << "IRES 24% e IRAP (stima)"
                                << "IRES e IRAP (stima)" << 6975.0 << false;
        QTest::newRow("no data") << 0.0 << 0.0 << "Serve il bilancio dell'anno, o le fatture, per la stima"
                                 << "Serve il bilancio dell'anno, o le fatture, per la stima" << 0.0 << false;
        // A loss and a year without data both leave the amount empty. They differ in
        // nienteDaVersare, set for the loss because it is known that nothing is due.
        QTest::newRow("loss") << 100000.0 << 120000.0 << "Nessun acconto dovuto: l'anno chiude in perdita"
                              << "Nessun acconto dovuto: l'anno chiude in perdita" << 0.0 << true;
    }

    void company()
    {
        QFETCH(double, ricavi);
        QFETCH(double, costi);
        QFETCH(QString, primo);
        QFETCH(QString, secondo);
        QFETCH(double, importo1);
        QFETCH(bool, niente);
        const QList<Scadenza> s = ScadenzeBuilder::buildSocieta(2026, SocietaEngine::calcola(ricavi, costi));
        confronta(s, {{QDate(2026, 7, 20), "Saldo 2025 + 1° acconto IRES/IRAP 2026", TipoScadenza::imposta},
                      {QDate(2026, 11, 30), "2° acconto IRES/IRAP", TipoScadenza::imposta}});
        QCOMPARE(s[0].sottotitolo, primo);
        QCOMPARE(s[1].sottotitolo, secondo);
        QCOMPARE(s[0].nienteDaVersare, niente);
        QCOMPARE(s[1].nienteDaVersare, niente);
        if (importo1 > 0) {
            QVERIFY(vicino(s[0].importo, importo1));
            QVERIFY(vicino(s[1].importo, importo1));
            RatesConfig fuoriIsa = RatesConfig::builtIn();
            fuoriIsa.quotaPrimoAcconto = 0.4;
            const QList<Scadenza> v = ScadenzeBuilder::buildSocieta(2026, SocietaEngine::calcola(ricavi, costi),
                                                                    fuoriIsa);
            // importo1 is half the yearly tax, so a 40% share is 0.8 times it and the remaining
            // 60% is 1.2 times it: 5580 and 8370, still adding up to 13950.
            QVERIFY(vicino(v[0].importo, importo1 * 0.8));
            QVERIFY(vicino(v[1].importo, importo1 * 1.2));
        } else {
            QVERIFY(!s[0].importo);
            QVERIFY(!s[1].importo);
        }
    }

    void datesFollowTheRates()
    {
        RatesConfig r = RatesConfig::builtIn();
        r.saldoMese = 6;
        r.saldoGiorno = 30;
        // The profit of 1 is arbitrary, as only the date is checked. 30 June 2026 is a Tuesday, so
        // no shift hides the configured day. The rates are a local copy, which keeps the change
        // out of the other tests.
        const QList<Scadenza> s = ScadenzeBuilder::buildSocieta(2026, SocietaEngine::calcola(1, 0), r);
        QCOMPARE(s.first().data, QDate(2026, 6, 30));
    }
};

// Runs the tests without creating an application object, which is enough as no test needs an event
// loop. The moc output is included below because the Q_OBJECT class is defined in a source file,
// not a header.
QTEST_APPLESS_MAIN(TestScadenze)
#include "test_scadenze.moc"
