// Balance sheets: the stored form read and written, the year a reading names,
// the tax estimate, and the service over the real local backend (replace,
// delete, a malformed sheet left out of the list instead of emptying it).
#include "support/backend_test_case.h"
#include "support/backend_fixture.h"
#include "support/service_test.h"
#include "support/wait_for.h"

#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "services/bilancio/bilancio_service.h"

#include <QTest>

#include <optional>

namespace {

// Without an argument this is the path of the whole collection; with one it is the path of a
// single sheet, whose document id is the year.
QString percorsoBilanci(const QString& rest = {})
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/bilanci") +
           (rest.isEmpty() ? QString() : u'/' + rest);
}

// A year's sheet with the figures given; the others stay unset.
Bilancio bilancio(const QString& anno, std::optional<double> ricavi = {}, std::optional<double> costi = {},
                  std::optional<double> imposte = {})
{
    Bilancio b;
    b.anno = anno;
    b.ricavi = ricavi;
    b.costi = costi;
    b.imposte = imposte;
    return b;
}

// The list comes from a watch, of which only the first value is used. The stream is kept in a
// local variable so that it lives until that value has arrived.
QList<Bilancio> elenco()
{
    auto s = BilancioService::instance().watchAll();
    return primoValore(*s);
}

} // namespace

class TestBilancio : public BackendTestCase
{
    Q_OBJECT

public:
    // The account is requested here for the whole class, so no slot signs up before it uses
    // percorsoBilanci() or the service.
    TestBilancio() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    // The first four-digit year in the text is taken: "2023/2024" gives 2023. Two digits are not
    // completed to a century, so "24" gives no year, just as an absent reading does.
    void yearOfAReading_data()
    {
        QTest::addColumn<std::optional<QString>>("letto");
        QTest::addColumn<std::optional<QString>>("anno");
        QTest::newRow("two years") << std::optional<QString>("2023/2024") << std::optional<QString>("2023");
        QTest::newRow("fiscal year") << std::optional<QString>("FY 2024") << std::optional<QString>("2024");
        QTest::newRow("two digits") << std::optional<QString>("24") << std::optional<QString>();
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>();
    }
    void yearOfAReading()
    {
        QFETCH(std::optional<QString>, letto);
        // QTEST compares with the column of that name directly, which is why only the input is
        // fetched.
        QTEST(Bilancio::annoLetto(letto), "anno");
    }

    // The expected total is 27.9% of the profit before tax, 100000 giving 27900, and a loss gives
    // 0 rather than a negative tax. When the profit is unset it is worked out as revenue less
    // costs, 300000 - 200000 = 100000, with missing costs taken as 0.
    void estimate_data()
    {
        QTest::addColumn<std::optional<double>>("utile");
        QTest::addColumn<std::optional<double>>("ricavi");
        QTest::addColumn<std::optional<double>>("costi");
        QTest::addColumn<double>("stima");
        QTest::newRow("profit") << std::optional<double>(100000) << std::optional<double>() << std::optional<double>()
                                << 27900.0;
        QTest::newRow("loss") << std::optional<double>(-20000) << std::optional<double>() << std::optional<double>()
                              << 0.0;
        QTest::newRow("revenue less costs")
            << std::optional<double>() << std::optional<double>(300000) << std::optional<double>(200000) << 27900.0;
        QTest::newRow("costs missing count 0")
            << std::optional<double>() << std::optional<double>(1000) << std::optional<double>() << 279.0;
    }
    void estimate()
    {
        QFETCH(std::optional<double>, utile);
        QFETCH(std::optional<double>, ricavi);
        QFETCH(std::optional<double>, costi);
        QFETCH(double, stima);
        Bilancio b;
        b.utileAnteImposte = utile;
        b.ricavi = ricavi;
        b.costi = costi;
        // The total is a product of doubles, so it is compared within a small tolerance and not
        // for equality.
        QVERIFY(qAbs(b.stima().totale() - stima) < 1e-6);
    }

    // A sheet that doesn't name its year takes the document id instead, and absent fields stay
    // unset. A field that is present with the wrong type throws, for a figure and for the loading
    // time alike.
    void readingTheStoredForm()
    {
        const Bilancio senzaAnno = Bilancio::fromDoc(QStringLiteral("2022"), ValueMap{{"ricavi", 10}});
        QCOMPARE(senzaAnno.anno, QStringLiteral("2022"));
        QCOMPARE(senzaAnno.ricavi, std::optional<double>(10));
        QVERIFY(!senzaAnno.caricatoIl);
        QVERIFY_THROWS_EXCEPTION(RecordTypeError,
                                 Bilancio::fromDoc(QStringLiteral("x"), ValueMap{{"ricavi", QStringLiteral("molti")}}));
        QVERIFY_THROWS_EXCEPTION(RecordTypeError, Bilancio::fromDoc(QStringLiteral("x"),
                                                                    ValueMap{{"caricatoIl", QStringLiteral("ieri")}}));
        const ValueMap m = bilancio(QStringLiteral("2025"), 5.5).toMap();
        // The nine keys are written even though only the year and the revenue were given, and the
        // comparison of the lists fixes their order too. Unset figures go out as explicit nulls.
        QCOMPARE(m.keys(), (QStringList{"anno", "ricavi", "costi", "utileAnteImposte", "imposte", "utileNetto",
                                        "patrimonioNetto", "totaleAttivo", "caricatoIl"}));
        QVERIFY(m.value(u"costi").isNull());
        // The map carries a marker that the backend replaces with its own time at the write, not a
        // time taken here.
        QVERIFY(m.value(u"caricatoIl").isServerTime());
    }

    // The second save for 2025 gives the revenue only, so the 200000 of costs and 12000 of taxes
    // from the first must be gone, not merged in. The 2026 sheet checks that another year is
    // untouched and that the latest year is listed first.
    void saveReplacesTheWholeYear()
    {
        const Bilancio primo = bilancio(QStringLiteral("2025"), 300000, 200000, 12000);
        TestWait::waitFor(BilancioService::instance().salva(primo));
        const Bilancio secondo = bilancio(QStringLiteral("2025"), 310000);
        TestWait::waitFor(BilancioService::instance().salva(secondo));
        TestWait::waitFor(BilancioService::instance().salva(bilancio(QStringLiteral("2026"), {}, 1)));
        const QList<Bilancio> l = elenco();
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].anno, QStringLiteral("2026"));
        QCOMPARE(l[1].ricavi, std::optional<double>(310000));
        QVERIFY(!l[1].costi);
        QVERIFY(!l[1].imposte);
        QVERIFY(l[1].caricatoIl);
        // Only the day is compared, because the stored time was set at the write and the clock is
        // read just now.
        QCOMPARE(l[1].caricatoIl->date(), f.clock->now().date());
    }

    // Three sheets are stored and two come back. The one for 2024 has text as its revenue and is
    // dropped; the one for 2023 merely lacks its year, which the document id supplies. Both are
    // written directly, since salva() takes a typed Bilancio that cannot hold text as a figure.
    void malformedSheetIsLeftOut()
    {
        TestWait::waitFor(BilancioService::instance().salva(bilancio(QStringLiteral("2025"), 1000)));
        scriviDoc(percorsoBilanci(QStringLiteral("2024")), ValueMap{{"anno", "2024"}, {"ricavi", "tanti"}});
        scriviDoc(percorsoBilanci(QStringLiteral("2023")), ValueMap{{"utileNetto", 5}});
        const QList<Bilancio> l = elenco();
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0].anno, QStringLiteral("2025"));
        QCOMPARE(l[1].anno, QStringLiteral("2023"));
        // The tag and the year must be in the same log line, so that the entry tells which sheet
        // was dropped.
        bool registrato = false;
        for (const QString& riga : BackendFixture::logLines())
            registrato = registrato || (riga.contains(u"[bilancio]") && riga.contains(u"2024"));
        QVERIFY(registrato);
    }

    // Removing 1999, which was never saved, must complete without an exception. The document is
    // also read directly at the end, because an empty list alone could mean that the sheet was
    // merely left out.
    void removeDeletesAndMissingIsFine()
    {
        TestWait::waitFor(BilancioService::instance().salva(bilancio(QStringLiteral("2025"))));
        TestWait::waitFor(BilancioService::instance().remove(QStringLiteral("2025")));
        TestWait::waitFor(BilancioService::instance().remove(QStringLiteral("1999")));
        QVERIFY(elenco().isEmpty());
        QVERIFY(!leggiDoc(percorsoBilanci(QStringLiteral("2025"))));
    }
};

QTEST_GUILESS_MAIN(TestBilancio)
#include "test_bilancio.moc"
