// The demo year's taxes worked out again by hand, for each of the three demo accounts read back
// through the services: the tax fund (due, covered, still to set aside), the income-tax deadlines
// with their tax and contributions shares, and the VAT deadlines with their interest.
//
// The rules the figures come from: the income-tax advances in two halves (taxpayers under ISA and
// the flat-rate regime), the separate INPS scheme's advances at 40% + 40% of the year's
// contributions, quarterly VAT by the option with 1% interest on the first three quarters, and an
// F24 line covering only the deadlines of its own reference year. The fund's covered amount is the
// year's own F24 plus the savings beyond every form paid in the year.
#include "ingressi_demo.h"
#include "support/service_test.h"

#include "core/dashboard/figure_hero.h"
#include "core/fiscale/fondo_tasse_figure.h"
#include "services/profilo/rates_service.h"
#include "services/scadenze/salvadanaio_service.h"

#include <QTest>

namespace {

// The day the demo year is seen from.
const QDate kOggi(2026, 12, 16);

struct Attesa
{
    QString titolo;
    double importo = 0;
    std::optional<double> imposta; // the tax share, where the deadline carries one
    std::optional<double> inps;
};

struct AttesaIva
{
    QString titolo;
    std::optional<double> importo; // none: the year's balance, settled in the annual return
    double interessi = 0;
};

struct Fondo
{
    double dovuto = 0;
    double pagatoF24 = 0; // every paid form of the year, last year's balance included
    double sistemato = 0;
    double mancante = 0;
};

template <typename T> T primo(std::unique_ptr<LiveStream<T>> stream)
{
    return primoValore(*stream);
}

bool alCentesimo(double a, double b)
{
    return qAbs(a - b) < 0.006;
}

QString cifra(double x)
{
    return QString::number(x, 'f', 4);
}

// The separate scheme's contributions on an income, and the IRPEF brackets with the 2.5% surcharges.
double separata(double reddito)
{
    return 0.2607 * std::min(std::max(reddito, 0.0), 120607.0);
}

double irpef(double x)
{
    if (x <= 0)
        return 0;
    return 0.23 * std::min(x, 28000.0) + 0.35 * std::clamp(x - 28000, 0.0, 22000.0) + 0.43 * std::max(x - 50000, 0.0);
}

} // namespace

Q_DECLARE_METATYPE(QList<Attesa>)
Q_DECLARE_METATYPE(QList<AttesaIva>)
Q_DECLARE_METATYPE(Fondo)

class TestDemoFisco : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start(LocalBackendProcess::demoSeedFile()))
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    void cleanupTestCase() { f.stop(); }

    void yearByTheRules_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<Fondo>("fondo");
        QTest::addColumn<QList<Attesa>>("scadenze");
        QTest::addColumn<QList<AttesaIva>>("iva");

        // Collections 46.228,01: income 78% = 36.057,85; INPS 26,07% = 9.400,28; tax 15% of the rest = 3.998,64.
        // Paid in 2026: July 1.599,46 (of which 399,86 the 2025 balance) + 4.700,14, November 2.399,19 + 4.700,14.
        // Saved 13.200, all of it gone into those forms: 12.999,07 covers 2026, 399,85 is the 2026 balance.
        QTest::newRow("flat rate") << "forfettario@brivana.local"
                                   << "demo-forfettario-2026" << Fondo{13398.92, 13398.93, 12999.07, 399.85}
                                   << QList<Attesa>{{"Saldo 2025 + 1° acconto 2026", 5759.43, 1999.32, 3760.11},
                                                    {"2° acconto", 5759.43, 1999.32, 3760.11}}
                                   << QList<AttesaIva>{};
        // Register 109.250 issued, 13.860 received: income 95.390; INPS 24.868,17; IRPEF and surcharges on the
        // rest 24.727,43. Paid 49.595,61, of which 2.472,74 the 2025 IRPEF balance; saved 49.800, 204,39 beyond
        // the forms: 47.327,26 covered.
        QTest::newRow("ordinary") << "ordinario@brivana.local"
                                  << "demo-ordinario-2026" << Fondo{49595.60, 49595.61, 47327.26, 2268.34}
                                  << QList<Attesa>{{"Saldo 2025 + 1° acconto IRPEF 2026", 22310.98, 12363.72, 9947.27},
                                                   {"2° acconto IRPEF", 22310.98, 12363.72, 9947.27}}
                                  << QList<AttesaIva>{{"IVA 1° trimestre 2026", 5788.31, 57.31},
                                                      {"IVA 2° trimestre 2026", 5680.54, 56.24},
                                                      {"IVA 3° trimestre 2026", 4930.62, 48.82},
                                                      {"IVA 4° trimestre 2026 (saldo annuale)", std::nullopt, 0}};
        // Balance sheet 238.180 revenue, 193.600 costs: profit 44.580; IRES 24% 10.699,20, IRAP 3,9% 1.738,62.
        // Paid 12.437,83, of which 1.069,92 the 2025 IRES balance; saved 12.600, 162,17 beyond the forms.
        QTest::newRow("company")
            << "societa@brivana.local"
            << "demo-societa-2026" << Fondo{12437.82, 12437.83, 11530.08, 907.74}
            << QList<Attesa>{{"Saldo 2025 + 1° acconto IRES/IRAP 2026", 6218.91, std::nullopt, std::nullopt},
                             {"2° acconto IRES/IRAP", 6218.91, std::nullopt, std::nullopt}}
            << QList<AttesaIva>{{"IVA Gennaio 2026", 216.70, 0},    {"IVA Febbraio 2026", 753.50, 0},
                                {"IVA Marzo 2026", 3135.00, 0},     {"IVA Aprile 2026", 453.20, 0},
                                {"IVA Maggio 2026", 0, 0},          {"IVA Giugno 2026", 577.50, 0},
                                {"IVA Luglio 2026", 759.00, 0},     {"IVA Agosto 2026", 1194.60, 0},
                                {"IVA Settembre 2026", 1502.60, 0}, {"IVA Ottobre 2026", 62.70, 0},
                                {"IVA Novembre 2026", 2635.60, 0},  {"IVA Dicembre 2026", 0, 0}};
    }
    void yearByTheRules()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(Fondo, fondo);
        QFETCH(QList<Attesa>, scadenze);
        QFETCH(QList<AttesaIva>, iva);
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));
        const IngressiScadenze in = ingressiDemo(2026);
        QVERIFY(in.profilo);
        const QDateTime ora(kOggi, QTime(10, 0));
        const QuadroScadenze q = QuadroScadenze::calcola(in, TestWait::waitFor(RatesService::instance().load()), ora);

        // What is due, again from the documents by the rules: the table's figures are these, to the cent.
        double dovuto = 0;
        switch (in.profilo->tipo) {
        case TipoSoggetto::forfettario: {
            double ricavi = 0;
            for (const Incasso& i : in.incassi)
                ricavi += i.data.date().year() == 2026 ? i.importo : 0;
            const double inps = separata(0.78 * ricavi);
            dovuto = inps + 0.15 * (0.78 * ricavi - inps);
            break;
        }
        case TipoSoggetto::ordinario: {
            double reddito = 0;
            for (const FatturaDoc& d : in.fatture)
                reddito += d.emessa ? d.imponibile : -d.imponibile;
            const double inps = separata(reddito);
            const double imponibile = reddito - inps;
            dovuto = inps + irpef(imponibile) + 0.025 * imponibile;
            break;
        }
        case TipoSoggetto::societa: {
            // The year's balance sheet where it gives a figure, the register otherwise.
            double ricavi = 0, costi = 0;
            for (const FatturaDoc& d : in.fatture)
                (d.emessa ? ricavi : costi) += d.imponibile;
            for (const Bilancio& b : in.bilanci) {
                if (b.anno.trimmed() != u"2026")
                    continue;
                ricavi = b.ricavi.value_or(0) > 0 ? *b.ricavi : ricavi;
                costi = b.costi.value_or(0) > 0 ? *b.costi : costi;
            }
            dovuto = (0.24 + 0.039) * (ricavi - costi);
            break;
        }
        }
        QVERIFY2(alCentesimo(dovuto, fondo.dovuto), qPrintable(cifra(dovuto)));

        // The income-tax deadlines, with their shares.
        QList<Scadenza> fiscali;
        QList<Scadenza> ivaCalcolata;
        for (const Scadenza& s : q.scadenze)
            (s.tipo == TipoScadenza::iva ? ivaCalcolata : fiscali) << s;
        QCOMPARE(fiscali.size(), scadenze.size());
        for (qsizetype i = 0; i < scadenze.size(); ++i) {
            const Scadenza& s = fiscali[i];
            const Attesa& a = scadenze[i];
            QCOMPARE(s.titolo, a.titolo);
            QVERIFY2(s.importo && alCentesimo(*s.importo, a.importo),
                     qPrintable(s.titolo + u' ' + cifra(s.importo.value_or(-1))));
            QCOMPARE(s.quotaImposta.has_value(), a.imposta.has_value());
            QCOMPARE(s.quotaInps.has_value(), a.inps.has_value());
            if (a.imposta)
                QVERIFY2(alCentesimo(*s.quotaImposta, *a.imposta), qPrintable(cifra(*s.quotaImposta)));
            if (a.inps)
                QVERIFY2(alCentesimo(*s.quotaInps, *a.inps), qPrintable(cifra(*s.quotaInps)));
        }

        // The VAT deadlines, the 1% interest of the option in their amounts.
        QCOMPARE(ivaCalcolata.size(), iva.size());
        double interessi = 0;
        for (qsizetype i = 0; i < iva.size(); ++i) {
            const Scadenza& s = ivaCalcolata[i];
            QCOMPARE(s.titolo, iva[i].titolo);
            QCOMPARE(s.importo.has_value(), iva[i].importo.has_value());
            if (iva[i].importo)
                QVERIFY2(alCentesimo(*s.importo, *iva[i].importo), qPrintable(s.titolo + u' ' + cifra(*s.importo)));
            const qsizetype k = q.scadenze.indexOf(s);
            QVERIFY(k >= 0 && q.periodi[k]);
            QVERIFY2(alCentesimo(q.periodi[k]->interessi, iva[i].interessi),
                     qPrintable(cifra(q.periodi[k]->interessi)));
            interessi += q.periodi[k]->interessi;
        }
        if (in.profilo->tipo == TipoSoggetto::ordinario)
            QVERIFY2(alCentesimo(interessi, 162.37), qPrintable(cifra(interessi)));

        // The tax fund card, as the dashboards fill it: the year's estimate and its income-tax deadlines.
        IngressiFondoTasse ingressi;
        ingressi.dovuto = dovuto;
        ingressi.scadenze = fiscali;
        const QList<F24Pagamento> f24 = primo(F24Service::instance().watchAnno(2026));
        const QList<Versamento> versamenti = primo(SalvadanaioService::instance().watchAnno(2026));
        const FondoTasseFigure card = FondoTasseFigure::calcola(ingressi, f24, versamenti, kOggi);
        QVERIFY2(alCentesimo(card.pagatoF24, fondo.pagatoF24), qPrintable(cifra(card.pagatoF24)));
        QVERIFY2(alCentesimo(card.sistemato, fondo.sistemato), qPrintable(cifra(card.sistemato)));
        QVERIFY2(alCentesimo(card.mancante, fondo.mancante), qPrintable(cifra(card.mancante)));
        QVERIFY(!card.coperto);
        // Covered is never more than the year's forms and the savings beyond them.
        QVERIFY(card.sistemato <= card.pagatoF24 + std::max(card.accantonato - card.pagatoF24, 0.0) + 0.005);
        QVERIFY(alCentesimo(card.perImposte + card.perContributi + card.senzaDestinazione, card.sistemato));

        // The home page's figure is the card's.
        const FigureHero hero = FigureHero::calcola(dovuto, fiscali, 0, versamenti, f24, ora);
        QVERIFY2(alCentesimo(hero.residuo, fondo.mancante), qPrintable(cifra(hero.residuo)));
        QVERIFY(!hero.tuttoCoperto);

        // The deadlines screen: what the forms' lines paid is what left the account, one sum.
        QVERIFY2(alCentesimo(q.copertura.totalePagato(), q.pagatoTotale),
                 qPrintable(cifra(q.copertura.totalePagato()) + u" / " + cifra(q.pagatoTotale)));
    }
};

QTEST_GUILESS_MAIN(TestDemoFisco)
#include "test_demo_fisco.moc"
