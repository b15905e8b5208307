// The demo seed over the real local backend: the flat-rate account's year as the
// services read it, and the committed seed in step with its generator.
#include "ingressi_demo.h"
#include "support/service_test.h"

#include "core/dashboard/dati_dashboard.h"
#include "core/dashboard/figure_hero.h"
#include "core/estratto_cliente.h"
#include "core/models/fattura_emessa.h"
#include "core/riepilogo_incassi.h"
#include "core/models/scadenza_fattura.h"
#include "core/money.h"
#include "services/anagrafica/clienti_service.h"
#include "services/anagrafica/numerazione_service.h"
#include "services/documenti/documenti_service.h"
#include "services/fatture/fatture_emesse_service.h"
#include "services/bilancio/bilancio_service.h"
#include "services/scadenze/f24_service.h"
#include "services/fatture/emissione_service.h"
#include "services/fatture/fatture_service.h"
#include "core/fiscale/fondo_tasse_figure.h"
#include "services/incassi/incassi_service.h"
#include "services/listino/listino_service.h"
#include "services/profilo/profilo_service.h"
#include "core/fiscale/quadro_scadenze.h"
#include "services/profilo/rates_service.h"
#include "services/scadenze/salvadanaio_service.h"
#include "services/scadenzario/scadenzario_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Lets QTest carry TipoSoggetto through a QVariant, which the "tipo" column of
// otherRegimesReadBack_data() and its QFETCH rely on.
Q_DECLARE_METATYPE(TipoSoggetto)

namespace {

// The flat-rate account's login, used directly by the tests that look at this account alone. The
// data tables repeat it as literals, so a change here has to be made there too.
const QString kEmail = QStringLiteral("forfettario@brivana.local");
const QString kPassword = QStringLiteral("demo-forfettario-2026");
// The day the demo year is seen from.
const QDate kOggi(2026, 12, 16);

// Owns the stream while primoValore() reads from it and hands the value back by copy or move, so
// callers end up with plain data and no subscription left open.
template <typename T> T primo(std::unique_ptr<LiveStream<T>> stream)
{
    return primoValore(*stream);
}

// Relative path -> contents of every file below `cartella`.
QMap<QString, QByteArray> files(const QString& cartella)
{
    // Keys are relative to the folder passed in, so two trees in different places can be compared
    // entry by entry. A file that cannot be opened gets no entry and shows up as a missing key in
    // the comparison.
    QMap<QString, QByteArray> out;
    QDirIterator it(cartella, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.insert(QDir(cartella).relativeFilePath(f.fileName()), f.readAll());
    }
    return out;
}

// The user's stored documents of one collection, as the backend keeps them.
QList<ValueMap> documenti(const QString& collezione)
{
    // Reads the database directly, without the services, which is what makes the sums in
    // figuresFromTheDocuments() an independent check on them. The path holds the current uid, so
    // accedi() must have run first.
    return TestWait::waitFor(fiscalDb().query(QStringLiteral("users/") + uidCorrente() + u'/' + collezione));
}

// A missing or non-numeric field counts as 0, so the sums can add up records that lack it.
double numero(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return v && v->isNumber() ? v->toDouble() : 0;
}

// Missing and null both give an empty string. Any other value is compared by its trimmed text
// form, which is how a tax line's year is matched with "2026" without asking how it is stored.
QString testoDi(const ValueMap& m, QStringView chiave)
{
    const Value* v = m.find(chiave);
    return v && !v->isNull() ? v->textForm().trimmed() : QString();
}

// Year of the record's "data" field. An invalid date has year 0 in Qt, so such a record would drop
// out of the 2026 sums.
int annoDi(const ValueMap& m)
{
    return m.value(u"data").toDateTime().date().year();
}

// One row per demo account with a year: its login.
void tabellaRegimi()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("flat rate") << "forfettario@brivana.local"
                               << "demo-forfettario-2026";
    QTest::newRow("ordinary") << "ordinario@brivana.local"
                              << "demo-ordinario-2026";
    QTest::newRow("company") << "societa@brivana.local"
                             << "demo-societa-2026";
}

// Equal to less than a cent: 100.00 and 100.009 match, 100.00 and 100.02 do not. The sums compared
// here are doubles added in different orders, so exact equality would be too strict.
bool quasi(double a, double b)
{
    return qAbs(a - b) < 0.01;
}

} // namespace

// All the tests share one backend process, started once with the demo seed. Qt Test runs the slots
// in declaration order and calls init() before each of them and before each data row, so every
// test signs in for itself. The inbox sync stays behind the tests that read the accounts because
// it changes what is stored.
class TestDemoSeed : public QObject
{
    Q_OBJECT

    BackendFixture f;

    // Waits for the sign-in to complete, since the reads that follow build their paths from
    // uidCorrente().
    void accedi(const QString& email, const QString& password)
    {
        TestWait::waitFor(RestBackend::instance().auth().signIn(email, password));
    }

    // Takes nothing but the year: whose data comes back depends on the account signed in before
    // the call.
    IngressiScadenze ingressiAnno() { return ingressiDemo(2026); }

private Q_SLOTS:
    // A failure here makes Qt Test skip the test functions, so a backend that did not start is
    // reported once, with the fixture's own error text.
    void initTestCase()
    {
        if (!f.start(LocalBackendProcess::demoSeedFile()))
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    void cleanupTestCase() { f.stop(); }

    // Unlike tabellaRegimi(), this table also has the empty first-run account, which has a login
    // but no year to read.
    void everyLoginSignsIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty first-run account") << "demo@brivana.local"
                                                 << "demo-brivana-2026";
        QTest::newRow("flat-rate year") << kEmail << kPassword;
        QTest::newRow("ordinary year") << "ordinario@brivana.local"
                                       << "demo-ordinario-2026";
        QTest::newRow("company year") << "societa@brivana.local"
                                      << "demo-societa-2026";
    }
    void everyLoginSignsIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        accedi(email, password);
        QVERIFY(!uidCorrente().isEmpty());
    }

    // The account must exist and still own nothing: no profile, no issued invoices, no clients. A
    // generator change that writes shared data to every account would be caught here.
    void firstRunAccountStaysEmpty()
    {
        accedi(QStringLiteral("demo@brivana.local"), QStringLiteral("demo-brivana-2026"));
        QVERIFY(!TestWait::waitFor(ProfiloService::instance().loadOrThrow()));
        QVERIFY(primo(FattureEmesseService::instance().streamEmesse()).isEmpty());
        QVERIFY(primo(ClientiService::instance().watchClienti()).isEmpty());
    }

    // The counts below are fixed by the seed, so a change to the generator's quantities has to be
    // carried over here. They depend on one another: 120 issued records less 2 credit notes are
    // 118 invoices, and the next invoice number is therefore 119.
    void flatRateYearReadsBack()
    {
        accedi(kEmail, kPassword);
        const std::optional<ProfiloFiscale> profilo = TestWait::waitFor(ProfiloService::instance().loadOrThrow());
        QVERIFY(profilo);
        QCOMPARE(profilo->tipo, TipoSoggetto::forfettario);
        // On failure the message lists the missing issuer fields, so the gap in the seed's profile
        // can be found without a debugger.
        QVERIFY2(profilo->datiEmittenteMancanti().isEmpty(), qPrintable(profilo->datiEmittenteMancanti().join(", ")));

        QCOMPARE(primo(ClientiService::instance().watchClienti()).size(), 40);
        QCOMPARE(primo(ListinoService::instance().watchProdotti()).size(), 15);

        const QList<ValueMap> emesse = primo(FattureEmesseService::instance().streamEmesse());
        QCOMPARE(emesse.size(), 120);
        int note = 0;
        // TD04 is the credit note type of the Italian electronic invoice. Credit notes sit among
        // the issued records but are kept out of the receivables read below.
        for (const ValueMap& r : emesse) {
            if (r.value(u"tipoDocumento").toString() == u"TD04")
                ++note;
        }
        QCOMPARE(note, 2);

        // Every issued record reads on the payment side without a type error.
        const ScadenzarioService::Elenco crediti = primo(ScadenzarioService::instance().watchEmesse());
        // Zero discarded rows matters as much as the row count: it shows that no record was
        // dropped while being converted.
        QCOMPARE(crediti.scartati, 0);
        QCOMPARE(crediti.voci.size(), 118);
        QMap<StatoScadenza, int> stati;
        int parziali = 0;
        // parziale() and stato() answer different questions. The first says that part of the total
        // came in; the second gives one state as of kOggi, in which being past due wins over being
        // partly paid.
        for (const ScadenzaFattura& s : crediti.voci) {
            ++stati[s.stato(kOggi)];
            parziali += s.parziale() ? 1 : 0;
        }
        // Six partly paid, four of them already past their due date, like eight unpaid ones.
        QCOMPARE(parziali, 6);
        // Of the 6 partly paid invoices 4 are past due and count as scaduta, which leaves 2 here.
        // Those 4 and the 8 unpaid ones make the 12 overdue.
        QCOMPARE(stati.value(StatoScadenza::parziale), 2);
        QCOMPARE(stati.value(StatoScadenza::scaduta), 12);
        // 12 overdue and 2 partly paid leave 104 of the 118 rows for the other states. A lower
        // bound is used so that small shifts in the seed's payment dates do not break the test.
        QVERIFY(stati.value(StatoScadenza::pagata) > 80);
        QVERIFY(stati.value(StatoScadenza::inArrivo) + stati.value(StatoScadenza::futura) > 0);
        // The two credit notes missing from the receivables have to turn up in their own list, so
        // that 118 and 2 account for all 120 records.
        const ScadenzarioService::Elenco noteCredito = primo(ScadenzarioService::instance().watchNoteCredito());
        QCOMPARE(noteCredito.scartati, 0);
        QCOMPARE(noteCredito.voci.size(), 2);

        const ElencoAnno<Incasso> incassi = primo(IncassiService::instance().watchAnno(2026));
        QCOMPARE(incassi.scartati, 0);
        QVERIFY(incassi.voci.size() > 80);

        // The counters go on after the last number of each series.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))),
                 qint64(119));
        // Credit notes are numbered in a series of their own: two are stored, so 3 comes next,
        // whatever number the invoices have reached.
        QCOMPARE(TestWait::waitFor(
                     NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("note_credito"))),
                 qint64(3));
    }

    // Checks the four quotes and proformas, and that the converted one leads to an invoice that is
    // really stored.
    void quotesAndProformas()
    {
        accedi(kEmail, kPassword);
        const QList<ValueMap> documenti = primo(DocumentiService::instance().streamDocumenti());
        QCOMPARE(documenti.size(), 4);
        QStringList tipi;
        int firmati = 0;
        QString convertitoIn;
        for (const ValueMap& d : documenti) {
            tipi << d.value(u"tipo").toString();
            if (d.value(u"firma").toMap().value(u"stato").toString() == u"firmato")
                ++firmati;
            // The invoice number is kept only from a converted document. It stays empty if there
            // is none, which the check after the loop turns into a failure.
            if (d.value(u"stato").toString() == u"convertito")
                convertitoIn = d.value(u"fatturaNumero").toString();
        }
        // Sorting first makes the comparison depend on how many there are of each type and not on
        // the order of the stream.
        tipi.sort();
        QCOMPARE(tipi, (QStringList{"preventivo", "preventivo", "proforma", "proforma"}));
        QCOMPARE(firmati, 1);
        QVERIFY(!convertitoIn.isEmpty());
        // The document id is rebuilt from series, year and number as idEmessa() forms it, so a
        // conversion that names a number absent from the 2026 invoices fails here.
        const std::optional<ValueMap> fattura = leggiDoc(
            QStringLiteral("users/%1/fatture_emesse/%2")
                .arg(uidCorrente(), FatturaEmessa::idEmessa(QStringLiteral("fatture"), 2026, convertitoIn)));
        QVERIFY(fattura);
    }

    // The two numbers split the year's forms into paid and still to pay. The company has 12 forms,
    // 11 paid and 1 open; the other two accounts have paid all of theirs.
    void taxFormsAndFundReadBack_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("pagati");
        QTest::addColumn<int>("daPagare");
        QTest::newRow("flat rate") << "forfettario@brivana.local"
                                   << "demo-forfettario-2026" << 4 << 0;
        QTest::newRow("ordinary") << "ordinario@brivana.local"
                                  << "demo-ordinario-2026" << 7 << 0;
        QTest::newRow("company") << "societa@brivana.local"
                                 << "demo-societa-2026" << 11 << 1;
    }
    void taxFormsAndFundReadBack()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, pagati);
        QFETCH(int, daPagare);
        accedi(email, password);
        const QList<F24Pagamento> f24 = primo(F24Service::instance().watchAnno(2026));
        // Inside this lambda, and in the loop below, f is a tax payment and hides the fixture
        // member of the same name.
        const auto fatti = std::count_if(f24.begin(), f24.end(), [](const F24Pagamento& f) { return f.pagato; });
        QCOMPARE(int(fatti), pagati);
        // Whatever is not paid counts as still to pay, so this also fixes the total number of
        // forms.
        QCOMPARE(int(f24.size()) - int(fatti), daPagare);
        for (const F24Pagamento& f : f24) {
            QVERIFY(f.dataNota);
            QVERIFY(f.totale > 0);
            // A form with lines adds them up; the contributions paid with the taxes carry their total only.
            double somma = 0;
            for (const TributoF24& t : f.tributi)
                somma += t.importo;
            // The sum is rounded to cents before the exact comparison because adding doubles
            // leaves a residue: 0.1 + 0.2 gives 0.30000000000000004, which rounds to 0.3. A form
            // without lines passes on its total alone.
            QVERIFY(f.tributi.isEmpty() || f.totale == Money::roundCents(somma));
            // Still to pay means due from the day the demo is seen from.
            QVERIFY(f.pagato || f.data.date() >= kOggi);
        }
        const QList<Versamento> fondo = primo(SalvadanaioService::instance().watchAnno(2026));
        // Twelve deposits in the year, together above 10000, so the fund has something to show for
        // each of the three accounts.
        QCOMPARE(fondo.size(), 12);
        QVERIFY(Versamento::totale(fondo) > 10000);
    }

    // The deadlines screen's view of the year. The forms were paid as the advances were split then
    // (40/60, half the contributions each): under today's halves a July advance may fall short and
    // November's run over, the flat-rate July form pays beyond its deadline. Every VAT deadline gone by
    // is paid in full by its form, nothing paid is left unmatched, the rest of the year's still open.
    void deadlinesArePaidOnTime_data() { tabellaRegimi(); }
    // Builds the deadlines from the account's inputs and the stored rates as seen at 10:00 on
    // kOggi, then compares them with the payments matched to them. The fixed moment keeps the
    // result from depending on the day the test is run.
    void deadlinesArePaidOnTime()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        accedi(email, password);
        const QuadroScadenze q = QuadroScadenze::calcola(ingressiAnno(),
                                                         TestWait::waitFor(RatesService::instance().load()),
                                                         QDateTime(kOggi, QTime(10, 0)));

        // Without an estimated amount there would be no deadlines worth checking, and the loop
        // below could pass with nothing tested.
        QVERIFY(q.stimato > 0);
        QVERIFY(q.copertura.eccedenze.isEmpty());
        QVERIFY(q.copertura.nonAbbinato < 0.01);
        // Last year's balance, paid in July, is last year's.
        QCOMPARE(q.copertura.altriAnni.size(), 1);
        // Exactly one group of payments belongs to another year, and that year must be 2025.
        QCOMPARE(q.copertura.altriAnni[0].anno, 2025);
        const bool forfettario = q.regime == TipoSoggetto::forfettario;
        if (forfettario)
            QCOMPARE(q.arretrata, qsizetype(-1));
        // aperto gathers what is lacking on all deadlines with an amount, next year's included;
        // apertoNellAnno takes only those from kOggi to the end of 2026.
        double aperto = 0;
        double apertoNellAnno = 0;
        for (qsizetype i = 0; i < q.scadenze.size(); ++i) {
            const Scadenza& s = q.scadenze[i];
            // Deadlines without an amount or worth a cent or less have nothing to pay. Written as
            // a negated "greater than", the condition also skips an amount that is not a number.
            if (!s.importo || !(*s.importo > 0.01))
                continue;
            const TileScadenza t = q.tile(i);
            if (forfettario || s.tipo == TipoScadenza::iva)
                QVERIFY2(t.pagata == (s.data < kOggi), qPrintable(s.titolo + u' ' + s.data.toString(Qt::ISODate)));
            aperto += q.residuo(i);
            // Takes the full amount and not the residue, because the forms still to pay are
            // expected to cover these deadlines whole.
            if (s.data >= kOggi && s.data.year() == 2026)
                apertoNellAnno += *s.importo;
        }
        // The recap's figure is what the deadlines still lack.
        QVERIFY(qAbs(q.residuoTotale - aperto) < 0.001);
        double daPagare = 0;
        for (const F24Pagamento& f : q.daPagare)
            daPagare += f.totale;
        // Compared with the rest of 2026 only: the deadlines of the following year are part of
        // aperto but have no form waiting yet.
        QVERIFY(qAbs(daPagare - apertoNellAnno) < 0.01);
    }

    // What the home page, the tax fund card, the collections summary and a client's statement show,
    // each worked out again from the stored documents alone.
    void figuresFromTheDocuments_data() { tabellaRegimi(); }
    // Each figure is worked out twice, once by the core classes from what the services deliver and
    // once here from the raw documents. The local sums must therefore not borrow results from the
    // classes under test, except for q.stimato, which both sides take as the amount due.
    void figuresFromTheDocuments()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        accedi(email, password);
        const IngressiScadenze in = ingressiAnno();
        QVERIFY(in.profilo);
        const bool forfettario = in.profilo->tipo == TipoSoggetto::forfettario;
        const QList<F24Pagamento> f24 = primo(F24Service::instance().watchAnno(2026));
        const QDateTime ora(kOggi, QTime(10, 0));
        // Uses the same moment as the hero further down, so that both judge the deadlines from the
        // same day and hour.
        const QuadroScadenze q = QuadroScadenze::calcola(in, TestWait::waitFor(RatesService::instance().load()), ora);
        const QList<Versamento> versamenti = primo(SalvadanaioService::instance().watchAnno(2026));

        // The fund, from the stored forms and savings: every paid form of the year left the fund, only the
        // lines of 2026 (and the forms without lines, the contributions share) cover it, and the savings
        // count for what is left of them once all the forms are paid.
        double pagati = 0, dellAnno = 0;
        // pagati is all that left the fund in 2026, dellAnno the part that covers 2026 itself.
        // They are kept apart because the July payment also settles the balance of 2025.
        for (const ValueMap& f : documenti(QStringLiteral("f24"))) {
            if (!f.value(u"pagato").toBool() || annoDi(f) != 2026)
                continue;
            const ValueList righe = f.value(u"tributi").toList();
            // A form without lines has no year to tell apart, so its total goes into both sums.
            if (righe.isEmpty()) {
                pagati += numero(f, u"totale");
                dellAnno += numero(f, u"totale");
            }
            // A form with a line of 600 for 2025 and one of 400 for 2026 adds 1000 to pagati and
            // 400 to dellAnno.
            for (const Value& r : righe) {
                pagati += numero(r.toMap(), u"importo");
                dellAnno += testoDi(r.toMap(), u"anno") == u"2026" ? numero(r.toMap(), u"importo") : 0;
            }
        }
        double salvati = 0;
        // No year filter here, while the card receives the deposits of 2026 only. The two sides
        // agree as long as the seed's deposits all belong to 2026.
        for (const ValueMap& v : documenti(QStringLiteral("salvadanaio")))
            salvati += numero(v, u"importo");
        // With 8000 paid for the year, 9000 paid in all and 11000 saved, 2000 of the savings are
        // left and 10000 is settled. With 8500 saved nothing is left, and the floor at 0 keeps the
        // figure at 8000.
        const double sistemato = dellAnno + std::max(salvati - pagati, 0.0);
        // dellAnno below pagati proves that the seed has a paid line of another year; without one,
        // a card that ignored the year of the lines would pass too.
        QVERIFY(dellAnno > 0 && dellAnno < pagati && salvati > 0);

        IngressiFondoTasse fondo;
        fondo.dovuto = q.stimato;
        fondo.scadenze = q.scadenze;
        const FondoTasseFigure card = FondoTasseFigure::calcola(fondo, f24, versamenti, kOggi);
        // Tighter than quasi(): at most half a cent apart, so two amounts that round to
        // neighbouring cents are told apart in nearly all cases.
        const auto circa = [](double a, double b) { return qAbs(a - b) <= 0.005; };
        QVERIFY2(circa(card.sistemato, sistemato), qPrintable(QString::number(card.sistemato, 'f', 2)));
        QVERIFY2(circa(card.pagatoF24, pagati), qPrintable(QString::number(card.pagatoF24, 'f', 2)));
        // The three shares have to add up to the settled amount, so money without a clear
        // destination shows in its own share and does not vanish.
        QVERIFY(circa(card.perImposte + card.perContributi + card.senzaDestinazione, card.sistemato));
        QVERIFY(!forfettario || card.perContributi > 0);

        // The home page: the flat-rate hero settles what the card does; the other dashboards start
        // from the register's revenue and costs, or the year's balance sheet.
        const DatiDashboard dati = DatiDashboard::calcola(in.incassi, in.fatture, in.bilanci, 2026);
        if (forfettario) {
            const FigureHero hero = FigureHero::calcola(q.stimato, q.scadenze, 0, versamenti, f24, ora);
            QVERIFY(quasi(hero.sistemato, card.sistemato));
            // What is left to set aside is floored at 0, so a fund that holds more than the
            // estimate shows nothing missing.
            QVERIFY(circa(hero.residuo, std::max(q.stimato - sistemato, 0.0)));
        } else {
            double ricavi = 0, costi = 0;
            for (const ValueMap& d : documenti(QStringLiteral("fatture"))) {
                // The conditional yields a reference to one of the two sums, and the addition goes
                // to that one: issued records to revenue, received ones to costs. Credit notes are
                // stored negative in the register and so lower the revenue by themselves.
                if (annoDi(d) == 2026)
                    (d.value(u"emessa").toBool() ? ricavi : costi) += numero(d, u"imponibile");
            }
            // The balance sheet of 2026 replaces the register's sums, each figure on its own and
            // only when above 0. An account without one, or with one figure empty, keeps the
            // register's sum for it.
            for (const ValueMap& b : documenti(QStringLiteral("bilanci"))) {
                if (testoDi(b, u"anno") == u"2026" && numero(b, u"ricavi") > 0)
                    ricavi = numero(b, u"ricavi");
                if (testoDi(b, u"anno") == u"2026" && numero(b, u"costi") > 0)
                    costi = numero(b, u"costi");
            }
            // Both must be above 0, or two empty results would match each other and the comparison
            // would prove nothing.
            QVERIFY(ricavi > 0 && costi > 0);
            QVERIFY2(quasi(dati.ricavi, ricavi), qPrintable(QString::number(dati.ricavi, 'f', 2)));
            QVERIFY(quasi(dati.costi, costi));
        }

        // The collections summary's "Fatture inviate": a flat-rate year from its issued documents, the
        // others from the register.
        const QList<ValueMap> emesse = documenti(QStringLiteral("fatture_emesse"));
        RiepilogoIncassi riepilogo = RiepilogoIncassi::calcola(in.incassi, in.fatture);
        double inviate = 0;
        if (forfettario) {
            // For the flat-rate account the figure taken from the register is overwritten with the
            // net of the issued documents, as the summary does for this regime.
            riepilogo.fattureInviate = RiepilogoIncassi::inviateNette(
                primo(ScadenzarioService::instance().watchEmesseAnno(2026)).voci, in.fatture);
            for (const ValueMap& e : emesse) {
                // Issued credit notes carry a positive total, so the sign is applied here:
                // invoices of 1000 and 500 with a credit note of 200 give 1300.
                if (annoDi(e) == 2026)
                    inviate += testoDi(e, u"tipoDocumento") == u"TD04" ? -numero(e, u"totale") : numero(e, u"totale");
            }
        } else {
            // The register's amounts are already signed, so a plain sum nets the credit notes out;
            // subtracting them again would count them twice.
            for (const ValueMap& d : documenti(QStringLiteral("fatture"))) {
                if (annoDi(d) == 2026 && d.value(u"emessa").toBool())
                    inviate += numero(d, u"importo");
            }
        }
        QVERIFY(inviate > 10000);
        QVERIFY2(quasi(riepilogo.fattureInviate, inviate),
                 qPrintable(QString::number(riepilogo.fattureInviate, 'f', 2)));

        // The statement of the client of the first credit note: collected is what its collections brought,
        // owed is each invoice's total less those and less the credit notes linked to it.
        QMap<QString, double> incassato;
        // Several collections of the same invoice add up under its number. An invoice without any
        // reads as 0 later, because value() returns a default-made double.
        for (const ValueMap& i : documenti(QStringLiteral("incassi")))
            incassato[testoDi(i, u"numeroFattura")] += numero(i, u"importo");
        // An invoice stored as paid came in whole: its collections add up to its total.
        for (const ValueMap& e : emesse) {
            if (testoDi(e, u"tipoDocumento") == u"TD01" && e.value(u"pagata").toBool())
                QVERIFY2(quasi(incassato.value(testoDi(e, u"numero")), numero(e, u"totale")),
                         qPrintable(QStringLiteral("fattura ") + testoDi(e, u"numero")));
        }
        // Any credit note would do for picking a client; starting from one makes sure that the
        // statement has a credited invoice to deal with.
        const auto nota = std::find_if(emesse.begin(), emesse.end(),
                                       [](const ValueMap& e) { return testoDi(e, u"tipoDocumento") == u"TD04"; });
        QVERIFY(nota != emesse.end());
        const ValueMap notaPayload = nota->value(u"payload").toMap();
        // The client by VAT number, else by tax code.
        const auto chiaveCliente = [](const ValueMap& payload) -> QString {
            const ValueMap c = payload.value(u"cessionario").toMap();
            const QString piva = testoDi(c, u"piva");
            // The "CF " prefix keeps tax codes and VAT numbers from being taken for one another,
            // and upper case makes the same tax code match however it was typed.
            return piva.isEmpty() ? QStringLiteral("CF ") + testoDi(c, u"codiceFiscale").toUpper() : piva;
        };
        const QString cliente = chiaveCliente(notaPayload);
        const ValueMap collegata = notaPayload.value(u"fatturaCollegata").toMap();
        // A key of just "CF " means that the client has neither identifier. It would group
        // unrelated clients, so the test stops here, as it does when the note names no linked
        // invoice.
        QVERIFY(cliente != u"CF " && !testoDi(collegata, u"numero").isEmpty());
        double dovuto = 0, preso = 0;
        int fattureCliente = 0;
        for (const ValueMap& e : emesse) {
            const ValueMap payload = e.value(u"payload").toMap();
            // Only invoices (TD01) to this client count. Credit notes are reached through the
            // invoice they are linked to, in the inner loop.
            if (testoDi(e, u"tipoDocumento") != u"TD01" || chiaveCliente(payload) != cliente)
                continue;
            ++fattureCliente;
            const QString n = testoDi(e, u"numero");
            double stornato = 0;
            // Looks for the notes linked to this invoice by number and date together, since a
            // number alone could come back in another year.
            for (const ValueMap& c : emesse) {
                const ValueMap l = c.value(u"payload").toMap().value(u"fatturaCollegata").toMap();
                if (testoDi(c, u"tipoDocumento") == u"TD04" && testoDi(l, u"numero") == n &&
                    testoDi(l, u"data") == testoDi(payload, u"data"))
                    stornato += numero(c, u"totale");
            }
            preso += incassato.value(n);
            // The floor applies to each invoice, so one credited beyond its balance does not
            // reduce what is owed on another: 1000 less 600 collected and 500 credited counts as
            // 0, not as -100.
            dovuto += std::max(numero(e, u"totale") - incassato.value(n) - stornato, 0.0);
        }
        const bool perCf = cliente.startsWith(u"CF ");
        // The statement is asked for by one identifier only, VAT number or tax code, with the
        // other left empty. mid(3) takes off the three characters of the "CF " prefix.
        const EstrattoCliente estratto =
            EstrattoCliente::calcola(primo(ScadenzarioService::instance().watchEmesse()).voci,
                                     perCf ? std::nullopt : std::optional<QString>(cliente),
                                     perCf ? std::optional<QString>(cliente.mid(3)) : std::nullopt, kOggi);
        // The statement must list the client's invoices and nothing else; a credit note counted as
        // a row would make the sizes differ.
        QCOMPARE(int(estratto.fatture.size()), fattureCliente);
        QVERIFY2(quasi(estratto.incassato, preso),
                 qPrintable(QString::number(estratto.incassato, 'f', 2) + u" / " + QString::number(preso, 'f', 2)));
        QVERIFY2(quasi(estratto.daIncassare, dovuto),
                 qPrintable(QString::number(estratto.daIncassare, 'f', 2) + u" / " + QString::number(dovuto, 'f', 2)));
    }

    // ricevute is the number of invoices received in the year and is checked twice, against the
    // register and against the payables. The ordinary account expects no balance sheet, the
    // company two.
    void otherRegimesReadBack_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<TipoSoggetto>("tipo");
        QTest::addColumn<int>("bilanci");
        QTest::addColumn<int>("ricevute");
        QTest::newRow("ordinary") << "ordinario@brivana.local"
                                  << "demo-ordinario-2026" << TipoSoggetto::ordinario << 0 << 32;
        QTest::newRow("company") << "societa@brivana.local"
                                 << "demo-societa-2026" << TipoSoggetto::societa << 2 << 80;
    }
    // The counterpart of flatRateYearReadsBack() for the accounts that charge VAT: profile,
    // register, receivables, payables and balance sheets all have to agree on the same invoices.
    void otherRegimesReadBack()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(TipoSoggetto, tipo);
        QFETCH(int, bilanci);
        QFETCH(int, ricevute);
        accedi(email, password);
        const std::optional<ProfiloFiscale> profilo = TestWait::waitFor(ProfiloService::instance().loadOrThrow());
        QVERIFY(profilo);
        QCOMPARE(profilo->tipo, tipo);
        QVERIFY(profilo->periodicitaIva);
        QVERIFY(profilo->datiEmittenteMancanti().isEmpty());
        QCOMPARE(primo(FattureEmesseService::instance().streamEmesse()).size(), 120);
        // The register holds every issued record (credit notes negative) and the year's received invoices.
        const ElencoAnno<FatturaDoc> registro = primo(FattureService::instance().watchAnno(2026));
        QCOMPARE(registro.scartati, 0);
        int emesse = 0, negative = 0, lette = 0;
        // Splits the register by direction. The ordinary account should reach 120 issued and 32
        // received, 152 rows in all, and the company 200; each of them must carry VAT.
        for (const FatturaDoc& d : registro.voci) {
            emesse += d.emessa ? 1 : 0;
            negative += d.emessa && d.importo < 0 ? 1 : 0;
            lette += d.emessa ? 0 : 1;
            QVERIFY(d.iva != 0);
        }
        QCOMPARE(emesse, 120);
        QCOMPARE(negative, 2);
        QCOMPARE(lette, ricevute);
        const ScadenzarioService::Elenco crediti = primo(ScadenzarioService::instance().watchEmesse());
        QCOMPARE(crediti.scartati, 0);
        // Counting positive totals leaves credit notes out, so the 118 invoices are found whether
        // or not the list holds the notes as well.
        const auto fatture = std::count_if(crediti.voci.begin(), crediti.voci.end(),
                                           [](const ScadenzaFattura& s) { return s.totale > 0; });
        QCOMPARE(int(fatture), 118);
        // The payables carry the due date the exchange system gives them: paid on it, but one fee still disputed.
        const ScadenzarioService::Elenco debiti = primo(ScadenzarioService::instance().watchPassive());
        QCOMPARE(debiti.scartati, 0);
        QCOMPARE(int(debiti.voci.size()), ricevute);
        int scadute = 0;
        for (const ScadenzaFattura& s : debiti.voci) {
            QVERIFY(s.hasScadenza);
            scadute += s.stato(kOggi) == StatoScadenza::scaduta ? 1 : 0;
        }
        // Seen from kOggi, the disputed fee is the one payable past its due date; a second one
        // would mean that a payment in the seed went missing or came late.
        QCOMPARE(scadute, 1);
        const QList<Bilancio> letti = primo(BilancioService::instance().watchAll());
        QCOMPARE(letti.size(), bilanci);
        // The three figures are tested for presence before two of them are dereferenced, and &&
        // stops at the first one missing. With no balance sheets the loop does not run, and the
        // size check above is what counts.
        for (const Bilancio& b : letti)
            QVERIFY(b.ricavi && b.costi && b.utileNetto && *b.ricavi > *b.costi);
    }

    // Last: the sync takes the inbox's files.
    void receivedInvoicesWaitInTheInbox()
    {
        accedi(kEmail, kPassword);
        const EsitoPassive esito = TestWait::waitFor(EmissioneService::instance().sincronizzaPassive());
        // Six files wait for the flat-rate account. The payables read afterwards are also exactly
        // six, so the account has none before the sync and each file becomes one.
        QCOMPARE(esito.ricevute, qint64(6));
        const ScadenzarioService::Elenco debiti = primo(ScadenzarioService::instance().watchPassive());
        QCOMPARE(debiti.scartati, 0);
        QCOMPARE(debiti.voci.size(), 6);
    }

    // Runs the generator into a temporary folder and compares the result byte by byte with the
    // committed files, so a seed edited by hand or a generator changed without a new run fails
    // here.
    void committedSeedMatchesItsGenerator()
    {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        // The generator gets the folder of the committed seed as its first argument and the
        // temporary folder as its second. It must write to the second only, or the comparison
        // would be of files with themselves.
        const QString seed = QFileInfo(LocalBackendProcess::demoSeedFile()).absolutePath();
        QProcess p;
        p.start(QStringLiteral(BRIVANA_BIN_DIR "/brivana-seed-demo"), {seed, out.path()});
        // Waits up to 60 seconds. It also returns false when the program could not be started, for
        // example because it was not built.
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        const QMap<QString, QByteArray> scritti = files(out.path());
        // Only the inbox and demo.json are expected from the generator, so other files in the seed
        // folder do not disturb the comparison.
        QMap<QString, QByteArray> committati = files(QDir(seed).filePath(QStringLiteral("inbox")));
        QMap<QString, QByteArray> attesi;
        // These keys are relative to the inbox folder, while the generated ones are relative to
        // the output folder: u/a.xml becomes inbox/u/a.xml.
        for (auto it = committati.cbegin(); it != committati.cend(); ++it)
            attesi.insert(QStringLiteral("inbox/") + it.key(), it.value());
        QFile demo(LocalBackendProcess::demoSeedFile());
        QVERIFY(demo.open(QIODevice::ReadOnly));
        attesi.insert(QStringLiteral("demo.json"), demo.readAll());
        // QMap returns its keys sorted, so this finds missing and extra files regardless of the
        // order on disk. With the keys equal, the loop below has only contents to compare.
        QCOMPARE(scritti.keys(), attesi.keys());
        for (const QString& k : attesi.keys())
            QVERIFY2(scritti.value(k) == attesi.value(k),
                     qPrintable(k + QStringLiteral(" differs: run brivana-seed-demo localbackend/seed")));
    }
};

// Runs on a QCoreApplication, which gives the asynchronous calls an event loop without needing a
// display.
QTEST_GUILESS_MAIN(TestDemoSeed)
#include "test_demo_seed.moc"
