// The ledger held per session over the local backend: its lists are the
// store's answers, it is read once, the application's own writes reach it
// without a read, a write it cannot see makes it read again, and it is let go
// at sign-out.
#include "support/service_test.h"

#include "anno_tenuto_test_support.h"
#include "services/comuni/anno_tenuto.h"

#include <QTest>

// Sets the answers of AnnoTenuto beside those of fiscalDb() for the same user, and counts the
// requests that reach the proxy. Each test starts from a reset backend with a newly signed-up
// user, seeds the fatture collection with semina and asks through tenute. The number of runQuery
// requests, taken with letture, tells an answer given from memory from one that needed a read.
// Order matters throughout, since the counts run on within a test and each notice, write or
// refresh is judged by what it adds.
Q_DECLARE_METATYPE(QList<RestWhere>)

namespace {

// The hour defaults to 10, well inside the day. Rows and limits at the edge of a year pass 0 or 23
// instead. Rows and limits are built alike in local time, so the comparisons do not depend on the
// machine's zone.
Value istante(int anno, int mese, int giorno, int ora = 10)
{
    return Value(RestTimestamp::fromDateTime(QDateTime(QDate(anno, mese, giorno), QTime(ora, 0))));
}

using AnnoTenutoTest::ids;

} // namespace

class TestAnnoTenuto : public QObject
{
    Q_OBJECT
    BackendFixture f;

    // Built from the user signed in at the moment of the call, so it needs a sign-up first, and a
    // path kept from before another sign-up still names the former user's collection.
    QString percorso(const QString& collezione) const
    {
        return QStringLiteral("users/") + uidCorrente() + u'/' + collezione;
    }

    int letture(const QString& collezione) const { return AnnoTenutoTest::letture(*f.proxy, collezione); }

    // Takes the same arguments as fiscalDb().query, so that one set of conditions can be put to
    // the ledger and to the store and the two answers compared.
    QList<ValueMap> tenute(const QString& collezione, const QList<RestWhere>& where = {},
                           std::optional<QString> orderBy = std::nullopt, bool desc = false,
                           std::optional<int> limit = std::nullopt)
    {
        return TestWait::waitFor(AnnoTenuto::instance().query(collezione, where, orderBy, desc, limit));
    }

    // A register of mixed shapes: dates in and out of the year, missing or of another kind,
    // the flag true, false, missing or a text, ties on the order field.
    void semina()
    {
        // The eight rows sit on the edges of the filters. For the year 2026 only a1, a2, d1 and d2
        // qualify: b1 is an hour short of it, b2 is the first instant after it, c1 holds a text
        // and c2 has no date. The flag is true in a1, b1 and c2 alone, because the text in c1 is
        // another kind and d1 has none.
        const QString p = percorso(QStringLiteral("fatture"));
        scriviDoc(p + "/a1", {{"data", istante(2026, 3, 1)},
                              {"emessa", true},
                              {"importo", 100},
                              {"createdAt", istante(2026, 3, 1)}});
        scriviDoc(p + "/a2", {{"data", istante(2026, 3, 1)},
                              {"emessa", false},
                              {"importo", 250.5},
                              {"createdAt", istante(2026, 3, 1)}});
        scriviDoc(p + "/b1", {{"data", istante(2025, 12, 31, 23)}, {"emessa", true}, {"importo", 40}});
        scriviDoc(p + "/b2", {{"data", istante(2027, 1, 1, 0)}, {"emessa", false}, {"createdAt", istante(2026, 1, 2)}});
        scriviDoc(p + "/c1", {{"data", "2026-05-01"}, {"emessa", "true"}, {"importo", 101}});
        scriviDoc(p + "/c2", {{"emessa", true}, {"importo", Value()}, {"createdAt", istante(2026, 7, 1)}});
        // The real 100.0 here and the integer 100 of a1 are the pair that a filter on equal
        // amounts must find together. The creation instant is the same as in a1 and a2, which
        // makes a tie of three.
        scriviDoc(p + "/d1", {{"data", istante(2026, 11, 30)}, {"importo", 100.0}, {"createdAt", istante(2026, 3, 1)}});
        scriviDoc(p + "/d2", {{"data", istante(2026, 1, 1, 0)}, {"emessa", false}, {"importo", 99}});
    }

    // `n` more entries, a working register's size: dates across three years with many ties,
    // both flags, integers and reals.
    void seminaMolte(int n)
    {
        const QString p = percorso(QStringLiteral("fatture"));
        QList<RestWrite> scritture;
        // The date repeats every 84 entries, the least common multiple of 3, 12 and 28, so 2300
        // entries give about 27 to each instant. Days stop at 28 and so exist in every month.
        // Entries of 2026 are those with i % 3 equal to 1, which are also the ones with the flag
        // false.
        for (int i = 0; i < n; ++i) {
            // Odd entries get integers and even ones reals: i = 101 gives 4, i = 100 gives 11.5.
            const Value importo = i % 2 ? Value(i % 97) : Value(i % 89 + 0.5);
            // The number is padded to five digits, as in m00042, so that ids sorted as text follow
            // the numbers.
            scritture.append(RestWrite{
                p + QStringLiteral("/m%1").arg(i, 5, 10, QLatin1Char('0')),
                {{"data", istante(2025 + i % 3, 1 + i % 12, 1 + i % 28)}, {"emessa", i % 3 != 1}, {"importo", importo}},
                RestWrite::Kind::Replace});
            // Sends a batch at 400 writes and whatever is left at the last entry, so 2300 entries
            // go out as five batches of 400 and one of 300. The exchange hands the list over and
            // leaves an empty one for the next batch. With n at 0 the loop does not run and
            // nothing is sent.
            if (scritture.size() == 400 || i == n - 1)
                TestWait::waitFor(fiscalDb().commit(std::exchange(scritture, {})));
        }
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    void init()
    {
        // Qt Test calls this before each row of a data-driven test too, so semina finds a user
        // with no entries every time.
        f.reset();
        f.signUp();
    }

    void answersAsTheStore_data()
    {
        // An empty orderBy and a limit of 0 stand for no order and no limit. The last column is
        // how many entries seminaMolte adds to the eight of semina.
        QTest::addColumn<QList<RestWhere>>("where");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<bool>("desc");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("molte");
        // The lower limit is included and the upper one is not: d2, at midnight on 1 January 2026,
        // belongs to the year, while b2, at midnight on 1 January 2027, does not.
        const Value da = istante(2026, 1, 1, 0);
        const Value a = istante(2027, 1, 1, 0);
        QTest::newRow("the year, newest first")
            << QList<RestWhere>{{"data", ">=", da}, {"data", "<", a}} << "data" << true << 0 << 0;
        QTest::newRow("issued entries, store order")
            << QList<RestWhere>{{"emessa", "==", true}} << "" << false << 0 << 0;
        QTest::newRow("received entries") << QList<RestWhere>{{"emessa", "==", false}} << "" << false << 0 << 0;
        QTest::newRow("newest created, cut") << QList<RestWhere>{} << "createdAt" << true << 3 << 0;
        QTest::newRow("oldest created") << QList<RestWhere>{} << "createdAt" << false << 0 << 0;
        QTest::newRow("everything") << QList<RestWhere>{} << "" << false << 0 << 0;
        // Of the amounts, 100, 250.5, 101 and 100.0 pass. The 99 of d2 and the 40 of b1 fall
        // below, and b2 has no amount at all.
        QTest::newRow("a range without an order") << QList<RestWhere>{{"importo", ">", 99.5}} << "" << false << 0 << 0;
        QTest::newRow("not equal") << QList<RestWhere>{{"importo", "!=", 100}} << "" << false << 0 << 0;
        QTest::newRow("equal across integers and reals")
            << QList<RestWhere>{{"importo", "==", 100}} << "" << false << 0 << 0;
        QTest::newRow("at most") << QList<RestWhere>{{"importo", "<=", 100}} << "importo" << true << 0 << 0;
        QTest::newRow("instants and a text, by kind") << QList<RestWhere>{} << "data" << false << 0 << 0;
        QTest::newRow("flags and a text, newest kind first") << QList<RestWhere>{} << "emessa" << true << 0 << 0;
        // Only c1 holds a text in this field, and 2026-05-01 sorts after 2026. The instants are of
        // another kind and must not be compared with it.
        QTest::newRow("a range of texts") << QList<RestWhere>{{"data", ">", "2026"}} << "" << false << 0 << 0;
        QTest::newRow("integers, reals and a null, by value")
            << QList<RestWhere>{{"importo", ">=", Value()}} << "importo" << false << 0 << 0;
        const int molte = 2300;
        // The year takes 767 of the added entries and four of the first eight, with many sharing
        // an instant, so the order within ties is tested as well as the filter.
        QTest::newRow("a large year, newest first")
            << QList<RestWhere>{{"data", ">=", da}, {"data", "<", a}} << "data" << true << 0 << molte;
        QTest::newRow("a large register's issued entries by amount, cut")
            << QList<RestWhere>{{"emessa", "==", true}} << "importo" << true << 50 << molte;
        QTest::newRow("a large register, store order") << QList<RestWhere>{} << "" << false << 0 << molte;
    }

    void answersAsTheStore()
    {
        QFETCH(QList<RestWhere>, where);
        QFETCH(QString, orderBy);
        QFETCH(bool, desc);
        QFETCH(int, limit);
        QFETCH(int, molte);
        semina();
        seminaMolte(molte);
        const std::optional<QString> ordine = orderBy.isEmpty() ? std::nullopt : std::optional<QString>(orderBy);
        const std::optional<int> quanti = limit > 0 ? std::optional<int>(limit) : std::nullopt;
        const QList<ValueMap> store = TestWait::waitFor(
            fiscalDb().query(percorso(QStringLiteral("fatture")), where, ordine, desc, quanti));
        const QList<ValueMap> tenuto = tenute(QStringLiteral("fatture"), where, ordine, desc, quanti);
        // Ids are compared first: a wrong size or order stops the test here with the names shown,
        // and the loop below can then index both lists by the same i.
        QCOMPARE(ids(tenuto), ids(store));
        for (qsizetype i = 0; i < store.size(); ++i)
            QCOMPARE(tenuto.at(i), store.at(i));
    }

    void readOnceAndKeptByTheOwnWrites()
    {
        semina();
        const QString p = percorso(QStringLiteral("fatture"));
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 8);
        // The second question has another filter yet is answered from the read made by the first.
        QCOMPARE(ids(tenute(QStringLiteral("fatture"), {RestWhere{"emessa", "==", true}})),
                 (QStringList{"a1", "b1", "c2"}));
        QCOMPARE(letture(QStringLiteral("fatture")), 1);

        // Turns the flag of a2 from false to true, so a row must enter a filtered list it was not
        // in. The writes below cover a new id, a deletion, and one commit that mixes an update, a
        // replacement and a deletion.
        scriviDoc(p + "/a2", {{"emessa", true}, {"pagata", true}});
        const QString nuovo = TestWait::waitFor(
            fiscalDb().addDoc(p, {{"data", istante(2026, 6, 6)}, {"emessa", true}}));
        TestWait::waitFor(fiscalDb().deleteDoc(p + "/b1"));
        TestWait::waitFor(fiscalDb().commit({RestWrite{p + "/c2", {{"emessa", false}, {"updatedAt", RestServerTime{}}}},
                                             RestWrite{p + "/e1", {{"emessa", true}}, RestWrite::Kind::Replace},
                                             RestWrite{p + "/d2", {}, RestWrite::Kind::Delete}}));

        const QList<ValueMap> emesse = tenute(QStringLiteral("fatture"), {RestWhere{"emessa", "==", true}});
        QStringList attesi{"a1", "a2", "e1", nuovo};
        // The id given by addDoc is not known beforehand, so its place among the others is found
        // by sorting. A query without an order is expected in id order.
        attesi.sort();
        QCOMPARE(ids(emesse), attesi);
        // Checked before the store is queried directly below, so that this query cannot be
        // mistaken for a read of the ledger.
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        // What is held is what the store holds.
        const QList<ValueMap> store = TestWait::waitFor(fiscalDb().query(p));
        const QList<ValueMap> tenuto = tenute(QStringLiteral("fatture"));
        QCOMPARE(ids(tenuto), ids(store));
        for (qsizetype i = 0; i < store.size(); ++i)
            QCOMPARE(tenuto.at(i), store.at(i));
        // The commit carried only a marker for the server's time. The held row must have the
        // resulting instant, and the comparison above has shown it equal to the store's.
        QVERIFY(tenuto.at(ids(tenuto).indexOf("c2")).value(u"updatedAt").isTimestamp());
    }

    void aWriteNotSeenWholeReadsAgain()
    {
        semina();
        // Both collections are read once here, and the counts below run on from 1 for each.
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("incassi"));
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        // A server function's writes: which documents is not known.
        RestBackend::instance().notifyChanged();
        tenute(QStringLiteral("fatture"));
        QCOMPARE(letture(QStringLiteral("fatture")), 2);
        // A document named without its fields: only its collection is read again.
        RestBackend::instance().notifyChanged({percorso(QStringLiteral("fatture")) + "/a1"});
        tenute(QStringLiteral("fatture"));
        // The count of 2 for incassi comes from the notice without paths further up. The notice
        // that named fatture/a1 adds nothing to it.
        tenute(QStringLiteral("incassi"));
        QCOMPARE(letture(QStringLiteral("fatture")), 3);
        QCOMPARE(letture(QStringLiteral("incassi")), 2);
        // A server function's writes into one collection: that one is read again.
        RestBackend::instance().notifyChanged({percorso(QStringLiteral("incassi")) + "/*"});
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("incassi"));
        QCOMPARE(letture(QStringLiteral("fatture")), 3);
        QCOMPARE(letture(QStringLiteral("incassi")), 3);
        // The user's refresh, of one collection or of all.
        AnnoTenuto::instance().rileggi(QStringLiteral("incassi"));
        tenute(QStringLiteral("fatture"));
        tenute(QStringLiteral("incassi"));
        QCOMPARE(letture(QStringLiteral("fatture")), 3);
        QCOMPARE(letture(QStringLiteral("incassi")), 4);
        AnnoTenuto::instance().rileggi();
        // The refresh without a name reaches fatture as well, which the refresh of incassi alone
        // had left at 3.
        tenute(QStringLiteral("fatture"));
        QCOMPARE(letture(QStringLiteral("fatture")), 4);
        // A subcollection's document is no row of the collection.
        scriviDoc(percorso(QStringLiteral("fatture")) + "/a1/note/n1", {{"testo", "x"}});
        tenute(QStringLiteral("fatture"));
        QCOMPARE(letture(QStringLiteral("fatture")), 4);
    }

    void writesWhileTheReadIsOutAreKept()
    {
        semina();
        const QString p = percorso(QStringLiteral("fatture"));
        // The task is started but not awaited, so the read is already under way when the write
        // below is made.
        QCoro::Task<QList<ValueMap>> inArrivo = AnnoTenuto::instance().query(QStringLiteral("fatture"));
        scriviDoc(p + "/z9", {{"emessa", true}});
        const QList<ValueMap> prima = TestWait::waitFor(std::move(inArrivo));
        QVERIFY(ids(tenute(QStringLiteral("fatture"))).contains("z9"));
        // The first answer may or may not contain z9, depending on which reached the backend
        // first, so only the eight seeded rows are required of it. The later answer must have it.
        QVERIFY(prima.size() >= 8);
    }

    void readAheadIsTheRead()
    {
        semina();
        const QString p = percorso(QStringLiteral("fatture"));
        // Drops the requests made by the sign-up and the seeding, so that only the reads ahead are
        // listed below.
        f.proxy->requests.clear();
        // In the order given; a collection not held is no business of this.
        AnnoTenuto::instance().anticipa(
            {QStringLiteral("fatture_emesse"), QStringLiteral("fatture"), QStringLiteral("preventivi")});
        // Asks for fatture again while its first read may still be out. The expected list below
        // has it once, so the second call must not send another.
        AnnoTenuto::instance().anticipa({QStringLiteral("fatture")});
        // A write while they are out is kept in what they bring.
        scriviDoc(p + "/z9", {{"emessa", true}});
        TestWait::waitFor(AnnoTenuto::instance().letture());
        QStringList lette;
        // Takes the collection name out of the request body: the text from collectionId on, split
        // at the quotes, has the key at 0, the colon at 1 and the name at 2.
        for (const RecordingProxy::Request& r : f.proxy->requests)
            if (r.target.contains(":runQuery"))
                lette << QString::fromUtf8(r.body.mid(r.body.indexOf("collectionId"))).section(u'"', 2, 2);
        QCOMPARE(lette, (QStringList{"fatture_emesse", "fatture"}));
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 9);
        // An empty collection counts as held too: the count of 1 further down shows that it is not
        // read again for having no rows.
        QVERIFY(tenute(QStringLiteral("fatture_emesse")).isEmpty());
        AnnoTenuto::instance().anticipa({QStringLiteral("fatture_emesse"), QStringLiteral("fatture")});
        TestWait::waitFor(AnnoTenuto::instance().letture());
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
        QCOMPARE(letture(QStringLiteral("fatture_emesse")), 1);
        // Signed out there is nothing to read ahead, and nothing to wait for.
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        AnnoTenuto::instance().anticipa({QStringLiteral("fatture")});
        TestWait::waitFor(AnnoTenuto::instance().letture());
        QCOMPARE(letture(QStringLiteral("fatture")), 1);
    }

    void notKeptAcrossUsers()
    {
        semina();
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 8);
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        // With nobody signed in the query must fail instead of giving the former user's rows.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 TestWait::waitFor(AnnoTenuto::instance().query(QStringLiteral("fatture"))));
        f.signUp();
        QCOMPARE(tenute(QStringLiteral("fatture")).size(), 0);
        // One read for each user. The failed query in between sent none, and the second user's
        // empty answer came from a read of its own.
        QCOMPARE(letture(QStringLiteral("fatture")), 2);
    }
};

QTEST_MAIN(TestAnnoTenuto)
#include "test_anno_tenuto.moc"
