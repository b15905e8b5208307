// What services derive from the held ledger over the local backend: made once per
// held version and shared, made again after the application's own write, a write it
// cannot see, the user's refresh or a change of any collection it is made from, and
// never kept when the rows changed while it was being made.
#include "support/service_test.h"

#include "core/models/incasso.h"
#include "services/comuni/anno_tenuto.h"
#include "services/comuni/record_tenuti.h"

#include <QSignalBlocker>
#include <QTest>

#include <QCoroSignal>

namespace {

// Ten o'clock local time on the given day. The dates used here are far from New Year, so the year
// stays the same in whatever time zone the timestamp is read back.
Value istante(int anno, int mese, int giorno)
{
    return Value(RestTimestamp::fromDateTime(QDateTime(QDate(anno, mese, giorno), QTime(10, 0))));
}

} // namespace

// Holds a coroutine half way: a maker that finds the gate closed waits for the signal, and apri()
// lets it go on.
class Porta : public QObject
{
    Q_OBJECT
public:
    bool chiusa = false;
    void apri()
    {
        // Cleared before the signal, so code resumed by it already finds the gate open.
        chiusa = false;
        Q_EMIT aperta();
    }
Q_SIGNALS:
    void aperta();
};

class TestRecordTenuti : public QObject
{
    Q_OBJECT
    BackendFixture f;
    // How many times idsRegistro() has started. A test that expects a shared result checks that
    // this number stands still.
    int fatti = 0;
    Porta porta;

    QString percorso(const QString& collezione) const
    {
        return QStringLiteral("users/") + uidCorrente() + u'/' + collezione;
    }

    // The ids of the register's rows, counted each time they are made.
    QCoro::Task<QStringList> idsRegistro()
    {
        // Counted before the gate, so a test can see that a making has begun while it is still
        // held.
        ++fatti;
        if (porta.chiusa)
            co_await qCoro(&porta, &Porta::aperta);
        // Read after the gate, so rows written while the maker was held are in its result.
        const QList<ValueMap> righe = co_await AnnoTenuto::instance().query(QStringLiteral("fatture"));
        QStringList out;
        for (const ValueMap& r : righe)
            out << r.value(u"id").toString();
        co_return out;
    }

    // The maker reads only the invoices, whatever is listed here: the list tells RecordTenuti
    // which collections the result depends on, not what is read.
    QStringList derivati(const QStringList& collezioni)
    {
        return TestWait::waitFor(
            RecordTenuti::di<QStringList>(collezioni, QStringLiteral("ids"), [this] { return idsRegistro(); }));
    }

    QStringList registro() { return derivati(QStringList{QStringLiteral("fatture")}); }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(f.start(), qPrintable(f.error)); }
    void init()
    {
        // The order matters: percorso() needs the new user's uid, so the first row can be written
        // only after the sign-up.
        f.reset();
        f.signUp();
        fatti = 0;
        porta.chiusa = false;
        scriviDoc(percorso(QStringLiteral("fatture")) + "/a1", {{"data", istante(2026, 3, 1)}, {"emessa", false}});
    }

    void madeOnceAndShared()
    {
        const QStringList prima = registro();
        const QStringList dopo = registro();
        QCOMPARE(dopo, QStringList{"a1"});
        QCOMPARE(fatti, 1);
        // Equal ids would not be enough: both lists must share one buffer, which shows that the
        // second call got the kept result and not a fresh copy.
        QVERIFY(dopo.isSharedWith(prima));
    }

    void madeAgainAfterEveryChange_data()
    {
        QTest::addColumn<QString>("cambio");
        QTest::newRow("the application's own write") << "scrittura";
        QTest::newRow("a server function's writes") << "funzione";
        QTest::newRow("the user's refresh") << "rileggi";
        QTest::newRow("a server function that names what it wrote") << "documenti";
    }

    void madeAgainAfterEveryChange()
    {
        QFETCH(QString, cambio);
        QCOMPARE(registro(), QStringList{"a1"});
        const QString p = percorso(QStringLiteral("fatture"));
        if (cambio == u"scrittura") {
            scriviDoc(p + "/b1", {{"emessa", true}});
        } else {
            {
                // Written as a server function would, unseen by the client.
                const QSignalBlocker muto(&RestBackend::instance());
                // The blocker lives only in this inner block, so the backend's signals work again
                // before the notices below.
                scriviDoc(p + "/b1", {{"emessa", true}});
            }
            // The old answer is expected here. It shows that the write went unnoticed, so only the
            // call that follows can explain the new row.
            QCOMPARE(registro(), QStringList{"a1"});
            if (cambio == u"funzione")
                RestBackend::instance().notifyChanged();
            else if (cambio == u"documenti")
                AnnoTenuto::instance().rileggiDocumenti(QStringLiteral("fatture"), {QStringLiteral("b1")});
            else
                AnnoTenuto::instance().rileggi(QStringLiteral("fatture"));
        }
        QCOMPARE(registro(), (QStringList{"a1", "b1"}));
        // One making before the change and one after it; the ask that follows must reuse the
        // second.
        QCOMPARE(fatti, 2);
        QCOMPARE(registro(), (QStringList{"a1", "b1"}));
        QCOMPARE(fatti, 2);
    }

    void followsEveryCollectionItIsMadeFrom()
    {
        const QStringList fonti{QStringLiteral("fatture"), QStringLiteral("incassi")};
        derivati(fonti);
        derivati(fonti);
        QCOMPARE(fatti, 1);
        // The maker never reads this collection, so its result is the same; only the declared
        // dependency can make it run again.
        scriviDoc(percorso(QStringLiteral("incassi")) + "/i1", {{"importo", 10}});
        derivati(fonti);
        QCOMPARE(fatti, 2);
        derivati(fonti);
        QCOMPARE(fatti, 2);
    }

    void aChangeWhileMakingIsNotKept()
    {
        registro();
        AnnoTenuto::instance().rileggi(QStringLiteral("fatture"));
        porta.chiusa = true;
        QCoro::Task<QStringList> inCorso = RecordTenuti::di<QStringList>(QStringLiteral("fatture"),
                                                                         QStringLiteral("ids"),
                                                                         [this] { return idsRegistro(); });
        // Waits until the second making is held at the gate. A write sent earlier could come
        // before the making instead of during it.
        QTRY_COMPARE(fatti, 2);
        scriviDoc(percorso(QStringLiteral("fatture")) + "/b1", {{"emessa", true}});
        porta.apri();
        // The caller that was waiting still gets the rows as read after the gate, b1 included.
        QCOMPARE(TestWait::waitFor(std::move(inCorso)), (QStringList{"a1", "b1"}));
        QCOMPARE(registro(), (QStringList{"a1", "b1"}));
        // First call 1, the held making 2, and 3 for the last ask, because the second result was
        // not kept.
        QCOMPARE(fatti, 3);
    }

    void aYearsRecordsAreTheDecodedOnes()
    {
        const QString p = percorso(QStringLiteral("incassi"));
        scriviDoc(p + "/i1", {{"data", istante(2026, 5, 2)}, {"importo", 120.5}, {"numeroFattura", "7"}});
        scriviDoc(p + "/i2", {{"data", istante(2025, 5, 2)}, {"importo", 3}});
        scriviDoc(p + "/i3", {{"data", istante(2026, 6, 2)}, {"importo", "non un numero"}});
        const auto leggi = [] {
            return TestWait::waitFor(
                RecordTenuti::anno<Incasso>(QStringLiteral("incassi"), 2026, &Incasso::fromDoc, "[incassi]"));
        };
        const ElencoAnno<Incasso> prima = leggi();
        const ElencoAnno<Incasso> dopo = leggi();
        QVERIFY(dopo.voci.isSharedWith(prima.voci));
        // i2 belongs to 2025, which leaves i1 and i3. The sum counts i3 whether its amount makes
        // it a discarded row or a decoded one.
        QCOMPARE(dopo.voci.size() + dopo.scartati, 2);
        // i1 must close the list, so i3, if it is decoded, has to stand before it.
        QCOMPARE(dopo.voci.constLast().id, QStringLiteral("i1"));
        // Another year is its own.
        const ElencoAnno<Incasso> altro = TestWait::waitFor(
            RecordTenuti::anno<Incasso>(QStringLiteral("incassi"), 2025, &Incasso::fromDoc, "[incassi]"));
        QCOMPARE(altro.voci.size(), 1);
        QCOMPARE(altro.voci.constFirst().importo, 3.0);
    }
};

QTEST_MAIN(TestRecordTenuti)
#include "test_record_tenuti.moc"
