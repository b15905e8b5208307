// The series counters over the local backend, with two windows reserving at once.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "core/models/record_type_error.h"
#include "platform/clock.h"
#include "services/anagrafica/documento_versionato.h"
#include "services/anagrafica/numerazione_service.h"

#include <QSet>

#include <vector>
#include <QTest>

namespace {

// Counter documents sit under the signed-in user's own path, and the uid is read on each call, so
// a test has to sign up before it builds a path.
QString meta(const QString& id)
{
    return QStringLiteral("users/") + uidCorrente() + QStringLiteral("/meta/") + id;
}

// Reads the stored counter straight from the database, not through the service, so a test can tell
// what was written from what was returned. A missing document becomes an empty map and the result
// falls back to -1, which cannot be mistaken for a counter set to 0.
qint64 progressivo(const QString& id)
{
    return leggiDoc(meta(id)).value_or(ValueMap()).value(u"progressivo").toInt(-1);
}

qint64 proposta(int anno, const char* serie = "fatture")
{
    return TestWait::waitFor(NumerazioneService::instance().prossimoNumeroProposto(anno, QString::fromLatin1(serie)));
}

qint64 riserva(qint64 n, int anno, const char* serie = "fatture")
{
    return TestWait::waitFor(NumerazioneService::instance().riservaNumero(n, anno, QString::fromLatin1(serie)));
}

} // namespace

// The slots that need a user call f.signUp() themselves, because signedOut() has to run without
// one.
class TestNumerazioneService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    // With no document the series starts at 1. The reservation creates the document, whose id is
    // the series, an underscore and the year, and also stores the year as a number and the time of
    // the update.
    void emptySeries()
    {
        f.signUp();
        QCOMPARE(proposta(2026), 1);
        QCOMPARE(riserva(1, 2026), 1);
        QCOMPARE(progressivo("fatture_2026"), 1);
        const ValueMap doc = *leggiDoc(meta("fatture_2026"));
        QCOMPARE(doc.value(u"anno"), Value(2026));
        QVERIFY(doc.value(u"updatedAt").isTimestamp());
    }

    // The stored counter is 7 in each row, so the lowest number that can be given is 8. The result
    // is the larger of the wanted number and 8: 5 gives 8, while 12 gives 12, leaves 8 to 11
    // unused and makes 13 the next proposal.
    void reservation_data()
    {
        QTest::addColumn<qint64>("voluto");
        QTest::addColumn<qint64>("riservato");
        QTest::addColumn<qint64>("dopo");
        QTest::newRow("lower than the counter") << qint64(5) << qint64(8) << qint64(9);
        QTest::newRow("next one") << qint64(8) << qint64(8) << qint64(9);
        QTest::newRow("higher keeps the gap") << qint64(12) << qint64(12) << qint64(13);
        QTest::newRow("zero") << qint64(0) << qint64(8) << qint64(9);
    }
    void reservation()
    {
        QFETCH(qint64, voluto);
        QFETCH(qint64, riservato);
        QFETCH(qint64, dopo);
        f.signUp();
        scriviDoc(meta("fatture_2026"), ValueMap{{"progressivo", 7}, {"anno", 2026}});
        // Proposing takes nothing: 8 is proposed here and can still be reserved on the next line.
        QCOMPARE(proposta(2026), 8);
        QCOMPARE(riserva(voluto, 2026), riservato);
        QCOMPARE(progressivo("fatture_2026"), riservato);
        QCOMPARE(proposta(2026), dopo);
    }

    // The wanted number is raised to 1 when nothing is stored. Each call uses a series of its own,
    // since a second reservation in the same one would give 2.
    void zeroOrNegativeOnAnEmptySeries()
    {
        f.signUp();
        QCOMPARE(riserva(0, 2026, "proforma"), 1);
        QCOMPARE(riserva(-4, 2026, "preventivi"), 1);
    }

    // A counter stored under the bare series name, without a year, is the starting point for
    // whichever year is asked: 2026 and 2031 both propose 40 + 1 = 41. Reserving then writes 41 to
    // the document of the year.
    void legacyDocumentWithoutYear()
    {
        f.signUp();
        scriviDoc(meta("fatture"), ValueMap{{"progressivo", 40}});
        QCOMPARE(proposta(2026), 41);
        QCOMPARE(proposta(2031), 41);
        QCOMPARE(riserva(1, 2026), 41);
        QCOMPARE(progressivo("fatture_2026"), 41);
        QCOMPARE(progressivo("fatture"), 40); // the legacy document is never written
    }

    // Once the old document names a year it counts for that year alone: 2025 goes on to 41, while
    // 2026 starts again from 1.
    void legacyDocumentOfAnotherYear()
    {
        f.signUp();
        scriviDoc(meta("note_credito"), ValueMap{{"progressivo", 40}, {"anno", 2025}});
        QCOMPARE(proposta(2026, "note_credito"), 1);
        QCOMPARE(proposta(2025, "note_credito"), 41);
    }

    // The document of the year is taken even when its counter is lower: 3 gives 4, not the 41 that
    // the larger of the two would give.
    void yearDocumentWinsOverLegacy()
    {
        f.signUp();
        scriviDoc(meta("fatture"), ValueMap{{"progressivo", 40}});
        scriviDoc(meta("fatture_2026"), ValueMap{{"progressivo", 3}, {"anno", 2026}});
        QCOMPARE(proposta(2026), 4);
    }

    // impostaProgressivo() takes no year, so the clock is moved to 2027 to show where the year
    // comes from. The value set is the last number used, not the next one.
    void manualSettingUsesTheCurrentYear()
    {
        f.signUp();
        f.clock->setNow(QDateTime(QDate(2027, 3, 1), QTime(9, 0)));
        TestWait::waitFor(NumerazioneService::instance().impostaProgressivo(41, QStringLiteral("fatture")));
        QCOMPARE(progressivo("fatture_2027"), 41);
        QCOMPARE(TestWait::waitFor(NumerazioneService::instance().ultimoProgressivo(QStringLiteral("fatture"))), 41);
        // Unlike a reservation, a manual setting may lower the counter: from 41 back to 0, after
        // which 1 is proposed again.
        TestWait::waitFor(NumerazioneService::instance().impostaProgressivo(0, QStringLiteral("fatture")));
        QCOMPARE(proposta(2027), 1);
    }

    // A counter stored as the text "7" is not converted to a number. Proposing and reserving both
    // fail, so neither carries on from a guessed value.
    void storedTextFailsTheRead()
    {
        f.signUp();
        scriviDoc(meta("fatture_2026"), ValueMap{{"progressivo", "7"}, {"anno", 2026}});
        QVERIFY(failureOf<RecordTypeError>(
            NumerazioneService::instance().prossimoNumeroProposto(2026, QStringLiteral("fatture"))));
        QVERIFY(failureOf<RecordTypeError>(
            NumerazioneService::instance().riservaNumero(1, 2026, QStringLiteral("fatture"))));
    }

    // Without a user the service answers from its arguments alone: the wanted 5 comes back as it
    // is, and -1 is raised to 1. The request count is taken first and compared last, which proves
    // that even the manual setting sends nothing.
    void signedOut()
    {
        const int before = f.proxy->requests.size();
        QCOMPARE(proposta(2026), 1);
        QCOMPARE(TestWait::waitFor(NumerazioneService::instance().ultimoProgressivo(QStringLiteral("fatture"))), 0);
        QCOMPARE(riserva(5, 2026), 5);
        QCOMPARE(riserva(-1, 2026), 1);
        TestWait::waitFor(NumerazioneService::instance().impostaProgressivo(9, QStringLiteral("fatture")));
        QCOMPARE(f.proxy->requests.size(), before);
    }

    // The write lands only on the version that was read.
    void versionedWriteRefusesAChangedCounter()
    {
        f.signUp();
        const QString path = meta("fatture_2026");
        const DocumentoVersionato vuoto = TestWait::waitFor(DocumentoVersionato::leggi(path));
        QVERIFY(!vuoto.dati && !vuoto.versione);
        scriviDoc(path, ValueMap{{"progressivo", 1}, {"anno", 2026}}); // another window got there first
        // An empty version means that the document must not exist yet. It does by now, so the
        // write reports false instead of throwing.
        QVERIFY(!TestWait::waitFor(
            DocumentoVersionato::scriviSeInvariato(path, ValueMap{{"progressivo", 1}}, std::nullopt)));

        const DocumentoVersionato letto = TestWait::waitFor(DocumentoVersionato::leggi(path));
        QVERIFY(letto.versione);
        QCOMPARE(letto.dati->value(u"progressivo"), Value(1));
        scriviDoc(path, ValueMap{{"progressivo", 2}});
        // The version was read when the counter was 1. It is refused after the change to 2 even
        // though the value offered is the same 2: the version decides, not the content.
        QVERIFY(!TestWait::waitFor(
            DocumentoVersionato::scriviSeInvariato(path, ValueMap{{"progressivo", 2}}, letto.versione)));
        QCOMPARE(progressivo("fatture_2026"), 2);

        const DocumentoVersionato ultimo = TestWait::waitFor(DocumentoVersionato::leggi(path));
        QVERIFY(TestWait::waitFor(
            DocumentoVersionato::scriviSeInvariato(path, ValueMap{{"progressivo", 3}}, ultimo.versione)));
        QCOMPARE(progressivo("fatture_2026"), 3);
        QCOMPARE(leggiDoc(path)->value(u"anno"), Value(2026)); // a merge: other keys stay
    }

    // Windows that reserve in the same series at the same moment never share a number.
    void concurrentReservationsGetDistinctNumbers()
    {
        f.signUp();
        scriviDoc(meta("fatture_2026"), ValueMap{{"progressivo", 10}, {"anno", 2026}});
        constexpr int kFinestre = 4;
        std::vector<QCoro::Task<qint64>> tasks;
        // The tasks are all started before the first wait. Waiting inside this loop would run them
        // one after the other and the clash would never happen.
        for (int i = 0; i < kFinestre; ++i)
            tasks.push_back(NumerazioneService::instance().riservaNumero(1, 2026, QStringLiteral("fatture")));
        // Which task gets which number is left open, so the results are compared as a set. A
        // shared number would also shrink the set below four.
        QSet<qint64> numeri;
        for (auto& t : tasks)
            numeri.insert(TestWait::waitFor(std::move(t)));
        QCOMPARE(numeri, (QSet<qint64>{11, 12, 13, 14}));
        QCOMPARE(progressivo("fatture_2026"), 14);
        // Every reservation read before any wrote, so some writes were refused and read again.
        QVERIFY2(f.proxy->count("fatture_2026?") > kFinestre,
                 qPrintable(QString::number(f.proxy->count("fatture_2026?"))));
    }

    // Here there is no document yet, so neither task has an earlier version to compare with. One
    // creates the counter with 1, and the other must end up with 2 instead of creating it again.
    void concurrentFirstReservationsOfAYear()
    {
        f.signUp();
        auto a = NumerazioneService::instance().riservaNumero(1, 2026, QStringLiteral("preventivi"));
        auto b = NumerazioneService::instance().riservaNumero(1, 2026, QStringLiteral("preventivi"));
        const qint64 na = TestWait::waitFor(std::move(a));
        const qint64 nb = TestWait::waitFor(std::move(b));
        QCOMPARE(QSet<qint64>({na, nb}), (QSet<qint64>{1, 2}));
        QCOMPARE(progressivo("preventivi_2026"), 2);
    }
};

// The waits need an event loop but no display, hence the guiless main. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestNumerazioneService)
#include "test_numerazione_service.moc"
