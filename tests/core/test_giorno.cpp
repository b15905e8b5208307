// The calendar day: against QDate over two centuries, moved by days and
// months at the ends of months and years, and taken from instants in the
// system's zone on the nights summer time starts and ends.
#include "core/giorno.h"
#include "core/istante_locale.h"

#include <QDateTime>
#include <QTest>

#include <ctime>

namespace {

// The Z at the end of the text fixes the instant in UTC, so the result does not depend on the zone
// set for the test.
qint64 msUtc(const char* iso)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    return t.toMSecsSinceEpoch();
}

} // namespace

class TestGiorno : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before the others and before their tables, so each local time below
    // is worked out with this zone.
    void initTestCase()
    {
        // Italy's rule written out: no zone file of the machine's is needed.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // Makes the C library read TZ again. In this notation CET-1 means one hour ahead of UTC;
        // summer time runs from the last Sunday of March to the last Sunday of October, which in
        // 2026 are the 29th and the 25th, with both changes at 01:00 UTC.
        tzset();
    }

    void sameAsQDateEveryDay()
    {
        // The span takes in 1900 and 2100, which have no leap day, 2000, which has one, and many
        // days before 1970, whose numbers are negative.
        for (QDate d(1899, 12, 25); d <= QDate(2101, 1, 5); d = d.addDays(1)) {
            const Giorno g = Giorno::da(d.year(), d.month(), d.day());
            // Days are counted from 1 January 1970, which is 0; 31 December 1969 is -1.
            QCOMPARE(g.numero(), d.toJulianDay() - QDate(1970, 1, 1).toJulianDay());
            QCOMPARE(Giorno::da(d), g);
            const Giorno::Civile c = g.civile();
            QCOMPARE(QDate(c.anno, c.mese, c.giorno), d);
            QCOMPARE(g.toQDate(), d);
            QCOMPARE(g.fineMese().toQDate(), QDate(d.year(), d.month(), d.daysInMonth()));
        }
    }

    void movesByDaysAndMonths_data()
    {
        QTest::addColumn<QDate>("da");
        QTest::addColumn<int>("giorni");
        QTest::addColumn<int>("mesi");
        QTest::addColumn<QDate>("attesa");
        QTest::newRow("last day of the year") << QDate(2026, 12, 31) << 1 << 0 << QDate(2027, 1, 1);
        QTest::newRow("back over new year") << QDate(2027, 1, 1) << -1 << 0 << QDate(2026, 12, 31);
        QTest::newRow("into a leap day") << QDate(2024, 2, 28) << 1 << 0 << QDate(2024, 2, 29);
        QTest::newRow("no leap day in 2100") << QDate(2100, 2, 28) << 1 << 0 << QDate(2100, 3, 1);
        QTest::newRow("before 1970") << QDate(1970, 1, 1) << -1 << 0 << QDate(1969, 12, 31);
        // A day that the target month lacks becomes that month's last day: 31 January plus one
        // month is 29 February in 2024 and 28 February in 2026.
        QTest::newRow("31 January to a leap February") << QDate(2024, 1, 31) << 0 << 1 << QDate(2024, 2, 29);
        QTest::newRow("31 January to February") << QDate(2026, 1, 31) << 0 << 1 << QDate(2026, 2, 28);
        QTest::newRow("leap day a year on") << QDate(2024, 2, 29) << 0 << 12 << QDate(2025, 2, 28);
        QTest::newRow("into the next year") << QDate(2026, 12, 15) << 0 << 1 << QDate(2027, 1, 15);
        QTest::newRow("back into the last year") << QDate(2026, 1, 31) << 0 << -2 << QDate(2025, 11, 30);
        // Thirteen months back from March 2026 is February 2025, so the year changes by two steps
        // of the count and the 31st is cut to 28.
        QTest::newRow("back a whole year and more") << QDate(2026, 3, 31) << 0 << -13 << QDate(2025, 2, 28);
        QTest::newRow("31 August to September") << QDate(2026, 8, 31) << 0 << 1 << QDate(2026, 9, 30);
    }
    void movesByDaysAndMonths()
    {
        QFETCH(QDate, da);
        QFETCH(int, giorni);
        QFETCH(int, mesi);
        QFETCH(QDate, attesa);
        // Days are added first, then months. Each table row moves by only one of the two, so the
        // table itself does not depend on that order.
        const Giorno g = Giorno::da(da).piuGiorni(giorni).piuMesi(mesi);
        QCOMPARE(g.toQDate(), attesa);
        // QDate makes the same move, which checks the dates written in the table as well as the
        // class.
        QCOMPARE(g.toQDate(), da.addDays(giorni).addMonths(mesi));
        // The distance has a sign: from 1 January 2027 to 31 December 2026 it is -1.
        QCOMPARE(Giorno::da(da).giorniA(g), da.daysTo(attesa));
        QCOMPARE(Giorno::da(da) < g, da < attesa);
    }

    // The offset is in seconds, 3600 in winter and 7200 in summer. 23:30 UTC in January is 00:30
    // of the next day, and in July 22:30 UTC is enough to cross midnight.
    void localDayOfAnInstant_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QDate>("giorno");
        QTest::addColumn<int>("offset");
        QTest::newRow("winter 23:30 UTC is the next day")
            << msUtc("2026-01-15T23:30:00Z") << QDate(2026, 1, 16) << 3600;
        QTest::newRow("winter 22:59 UTC is the same day")
            << msUtc("2026-01-15T22:59:59.999Z") << QDate(2026, 1, 15) << 3600;
        QTest::newRow("summer 22:30 UTC is the next day")
            << msUtc("2026-07-15T22:30:00Z") << QDate(2026, 7, 16) << 7200;
        QTest::newRow("summer 21:59 UTC is the same day")
            << msUtc("2026-07-15T21:59:59Z") << QDate(2026, 7, 15) << 7200;
        // One millisecond before the change the clock shows 01:59:59.999. The next row is the
        // change itself, when it jumps to 03:00.
        QTest::newRow("the night summer time starts, before")
            << msUtc("2026-03-29T00:59:59.999Z") << QDate(2026, 3, 29) << 3600;
        QTest::newRow("the night summer time starts, after")
            << msUtc("2026-03-29T01:00:00Z") << QDate(2026, 3, 29) << 7200;
        QTest::newRow("midnight before summer time") << msUtc("2026-03-28T23:00:00Z") << QDate(2026, 3, 29) << 3600;
        QTest::newRow("the evening after it starts") << msUtc("2026-03-29T22:00:00Z") << QDate(2026, 3, 30) << 7200;
        QTest::newRow("the night it ends, before") << msUtc("2026-10-25T00:59:59.999Z") << QDate(2026, 10, 25) << 7200;
        QTest::newRow("the night it ends, after") << msUtc("2026-10-25T01:00:00Z") << QDate(2026, 10, 25) << 3600;
        QTest::newRow("the midnight it ends on") << msUtc("2026-10-24T22:00:00Z") << QDate(2026, 10, 25) << 7200;
        // This day has 25 hours. At 22:59:59 UTC the clock shows 23:59:59 with the winter offset;
        // keeping the summer one from that morning would give the 26th.
        QTest::newRow("the evening after it ends") << msUtc("2026-10-25T22:59:59Z") << QDate(2026, 10, 25) << 3600;
        QTest::newRow("new year's night, before") << msUtc("2026-12-31T22:59:59.999Z") << QDate(2026, 12, 31) << 3600;
        QTest::newRow("new year's night, after") << msUtc("2026-12-31T23:00:00Z") << QDate(2027, 1, 1) << 3600;
        QTest::newRow("a leap day's evening") << msUtc("2028-02-28T23:30:00Z") << QDate(2028, 2, 29) << 3600;
        QTest::newRow("the epoch's first hour") << qint64(-1800000) << QDate(1970, 1, 1) << 3600;
        // With the hour added this is -1 ms, which belongs to the day before the epoch. A division
        // that rounds toward zero would put it on 1 January 1970.
        QTest::newRow("before the epoch") << qint64(-3600001) << QDate(1969, 12, 31) << 3600;
    }
    void localDayOfAnInstant()
    {
        QFETCH(qint64, ms);
        QFETCH(QDate, giorno);
        QFETCH(int, offset);
        QCOMPARE(Giorno::locale(ms).toQDate(), giorno);
        // Read as a stored date: the same instant, offset, day and wall clock as Qt's local time.
        const QDateTime qt = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
        const IstanteLocale letto = IstanteLocale::locale(ms);
        QCOMPARE(letto.giorno(), Giorno::da(giorno));
        QCOMPARE(letto.giornoLocale(), Giorno::da(giorno));
        QCOMPARE(letto.date(), qt.date());
        QCOMPARE(letto.offsetFromUtc(), offset);
        QCOMPARE(letto.offsetFromUtc(), qt.offsetFromUtc());
        QCOMPARE(letto.toMSecsSinceEpoch(), ms);
        QCOMPARE(letto.time(), qt.time());
        QCOMPARE(letto.toDateTime(), qt);
        // QDateTime's equality looks at the instant and not at the offset. The ISO text carries
        // the offset too, so it shows a difference the previous check would let pass.
        QCOMPARE(letto.toDateTime().toString(Qt::ISODateWithMs),
                 QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset).toString(Qt::ISODateWithMs));
    }

    // The expected order is taken from QDateTime itself, also for invalid values, so the table
    // lists only the pairs to compare.
    void comparesAsQDateTime_data()
    {
        QTest::addColumn<QDateTime>("a");
        QTest::addColumn<QDateTime>("b");
        const QDateTime inverno = QDateTime::fromMSecsSinceEpoch(msUtc("2026-01-15T23:30:00Z"));
        const QDateTime estate = QDateTime::fromMSecsSinceEpoch(msUtc("2026-07-15T22:30:00Z"));
        QTest::newRow("earlier and later") << inverno << estate;
        QTest::newRow("later and earlier") << estate << inverno;
        QTest::newRow("the same instant in UTC") << inverno << inverno.toUTC();
        QTest::newRow("invalid and valid") << QDateTime() << inverno;
        QTest::newRow("valid and invalid") << estate << QDateTime();
        QTest::newRow("both invalid") << QDateTime() << QDateTime();
    }
    void comparesAsQDateTime()
    {
        QFETCH(QDateTime, a);
        QFETCH(QDateTime, b);
        // Read from an instant where there is one, held as given where not: the same order either way.
        const auto letto = [](const QDateTime& d) {
            // An invalid date-time has no instant to read, so it is held as given.
            return d.isValid() ? IstanteLocale::locale(d.toMSecsSinceEpoch()) : IstanteLocale(d);
        };
        for (const auto& [x, y] : {std::pair{letto(a), letto(b)}, std::pair{IstanteLocale(a), letto(b)}}) {
            QCOMPARE(x < y, a < b);
            QCOMPARE(x > y, a > b);
            QCOMPARE(x == y, a == b);
            QCOMPARE(x <= y, a <= b);
            // Compares with a plain QDateTime on the right, a mix the other checks do not cover.
            QCOMPARE(x < b, a < b);
            QCOMPARE(x.isValid(), a.isValid());
        }
    }

    // An instant and a date-time held in the same room: each copied, moved and
    // assigned over each other kind stays the date-time it stood for.
    void copiesAndAssignsOverEachKind()
    {
        const qint64 ms = msUtc("2026-03-29T00:30:00Z");
        // An offset of an hour and a half matches neither the winter nor the summer one, so a copy
        // that fell back to the local zone would show in the text.
        const QDateTime conOffset = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 5400);
        // The four kinds are a default value, an instant read in the local zone, a date-time with
        // its own offset and an invalid date-time.
        const QList<IstanteLocale> tipi{IstanteLocale(), IstanteLocale::locale(ms), IstanteLocale(conOffset),
                                        IstanteLocale(QDateTime())};
        const auto testo = [](const IstanteLocale& x) {
            // Invalid values share one text, so they can be compared like the others without
            // asking them for a date.
            return x.isValid() ? x.toDateTime().toString(Qt::ISODateWithMs) : QStringLiteral("invalid");
        };
        for (const IstanteLocale& da : tipi) {
            const QString atteso = testo(da);
            IstanteLocale copia(da);
            QCOMPARE(testo(copia), atteso);
            IstanteLocale mosso(std::move(copia));
            QCOMPARE(testo(mosso), atteso);
            // Each kind is assigned over each kind, itself included, which makes 16 pairs by copy
            // and 16 by move. What the target held before must leave no trace in the result.
            for (const IstanteLocale& su : tipi) {
                IstanteLocale x(su);
                x = da;
                QCOMPARE(testo(x), atteso);
                IstanteLocale y(su);
                // The move is made from a fresh copy, because da is still needed for the next
                // targets.
                IstanteLocale z(da);
                y = std::move(z);
                QCOMPARE(testo(y), atteso);
                // The offset is compared for valid values only, as an invalid date-time has none
                // that means anything.
                QCOMPARE(y.offsetFromUtc(), da.isValid() ? da.offsetFromUtc() : y.offsetFromUtc());
            }
        }
    }
};

// This main creates a QCoreApplication but no GUI, then runs the slots.
QTEST_GUILESS_MAIN(TestGiorno)
#include "test_giorno.moc"
