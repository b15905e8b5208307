// The tax fund over the local backend: savings and their year, and the summary published into the user document.
#include "support/backend_test_case.h"
#include "tax_test_support.h"

#include "platform/clock.h"
#include "services/scadenze/fondo_tasse_sync.h"
#include "services/scadenze/salvadanaio_service.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

SalvadanaioService& salvadanaio()
{
    return SalvadanaioService::instance();
}

// A missing note and an empty one are different inputs: nullopt against QString(). The first
// saving below passes the empty one on purpose.
Versamento risparmio(const QDateTime& data, double importo, std::optional<QString> nota = std::nullopt,
                     std::optional<DestinazioneVersamento> destinazione = std::nullopt)
{
    Versamento v;
    v.data = data;
    v.importo = importo;
    v.nota = std::move(nota);
    v.destinazione = destinazione;
    return v;
}

// Only these two amounts vary. The residuo decides whether a publication goes out, while dovuto
// gets a new value at each call and so tells which publication is in the document. With a residuo
// of 1000, the fixed 20000 of expected revenue gives a share of 5 percent.
FondoTasse fondoDiProva(double residuo, double dovuto)
{
    FondoTasse fondo;
    fondo.prossimaData = alle(2026, 6, 30, 0, 0);
    fondo.prossimoTitolo = QStringLiteral("Saldo e primo acconto");
    fondo.prossimoImporto = 2400;
    fondo.accantonato = 3000;
    fondo.dovuto = dovuto;
    fondo.residuo = residuo;
    fondo.ricaviAttesiResidui = 20000;
    fondo.sistemato = 4000;
    return fondo;
}

// Counts requests seen by the proxy, not successful writes: one answered with 503 is counted as
// well.
int scrittureFondo(const BackendFixture& f)
{
    return f.proxy->count("fieldPaths=fondoTasse");
}

ValueMap fondoScritto()
{
    return leggiDoc(QStringLiteral("users/") + uidCorrente())->value(u"fondoTasse").toMap();
}

} // namespace

// The savings tests go through the service and the backend, the map tests call a static function
// on plain values, and the throttle test drives publication with the fixture's clock. The amounts
// and times in that last test build on each other, so its steps cannot be reordered or dropped one
// by one.
class TestFondoTasse : public BackendTestCase
{
    Q_OBJECT

public:
    TestFondoTasse() : BackendTestCase(Account::SignedIn) {}

private Q_SLOTS:
    void savingsStoredAndListedByYear()
    {
        // The last minute of 2025 still belongs to 2025; the saving at 00:00 on 1 January 2026,
        // added below, does not.
        TestWait::waitFor(salvadanaio().add(risparmio(alle(2025, 12, 31, 23, 59), 100, QString())));
        TestWait::waitFor(salvadanaio().add(
            risparmio(alle(2025, 3, 1), 250.5, QStringLiteral("marzo"), DestinazioneVersamento::contributi)));
        TestWait::waitFor(
            salvadanaio().add(risparmio(alle(2026, 1, 1, 0, 0), 40, std::nullopt, DestinazioneVersamento::generico)));
        // Written by an older client: no date. It belongs to no year, not to the current one.
        scriviDoc(percorsoUtente(QStringLiteral("salvadanaio/senzadata")), ValueMap{{"importo", 70}});

        auto anno = salvadanaio().watchAnno(2025);
        const QList<Versamento> elenco = primoValore(*anno);
        // Newest first, so index 0 is the saving of 31 December (100) and index 1 that of 1 March
        // (250.5). The checks below rely on this order.
        QCOMPARE(elenco.size(), 2);
        QCOMPARE(elenco[0].importo, 100.0);
        QVERIFY(!elenco[0].nota);
        QCOMPARE(elenco[1].nota, QStringLiteral("marzo"));
        QCOMPARE(elenco[1].destinazione, DestinazioneVersamento::contributi);
        QCOMPARE(Versamento::totale(elenco), 350.5);
        // Only the saving of 40 is in the clock's year. If an undated record were read as made
        // today, the 70 would appear here and the size would be 2.
        auto corrente = salvadanaio().watchAnno(f.clock->now().date().year());
        QCOMPARE(primoValore(*corrente).size(), 1);

        const ValueMap senzaNota = *leggiDoc(percorsoUtente(QStringLiteral("salvadanaio/") + *elenco[0].id));
        // An empty note leaves no key in the document, just as an unset destination does, so the
        // reader gets back an unset value and not an empty string.
        QVERIFY(!senzaNota.contains(u"nota"));
        QVERIFY(!senzaNota.contains(u"destinazione"));
        QVERIFY(senzaNota.value(u"creatoIl").isTimestamp());
        const ValueMap conNota = *leggiDoc(percorsoUtente(QStringLiteral("salvadanaio/") + *elenco[1].id));
        QCOMPARE(conNota.value(u"destinazione"), Value("contributi"));

        TestWait::waitFor(salvadanaio().remove(*elenco[1].id));
        auto dopo = salvadanaio().watchAnno(2025);
        QCOMPARE(primoValore(*dopo).size(), 1);
    }

    void summaryMap_data()
    {
        QTest::addColumn<double>("residuo");
        QTest::addColumn<double>("ricavi");
        // Typed as Value and not as double, so that an empty Value() can stand for "no
        // percentage".
        QTest::addColumn<Value>("percentuale");
        // 1000 of 20000 is 5 percent.
        QTest::newRow("share of what is still expected") << 1000.0 << 20000.0 << Value(5.0);
        // With expected revenue of 1 the plain division would give 100000 percent; the map carries
        // no percentage instead.
        QTest::newRow("expected revenue of 1") << 1000.0 << 1.0 << Value();
        QTest::newRow("nothing left to set aside") << 0.0 << 20000.0 << Value();
        QTest::newRow("more set aside than due") << -50.0 << 20000.0 << Value();
    }
    void summaryMap()
    {
        QFETCH(double, residuo);
        QFETCH(double, ricavi);
        QFETCH(Value, percentuale);
        FondoTasse fondo = fondoDiProva(residuo, 9000);
        fondo.ricaviAttesiResidui = ricavi;
        const ValueMap m = FondoTasseSync::mappa(fondo, 2026);
        QCOMPARE(m.value(u"percentualeResidua"), percentuale);
        QCOMPARE(m.value(u"anno"), Value(2026));
        // The residuo is kept as it is even when there is no percentage, including the negative
        // -50.
        QCOMPARE(m.value(u"residuo"), Value(residuo));
        // The map holds a server time marker, not a time taken from the clock. It turns into a
        // timestamp once written, as the throttle test sees when it reads the document back.
        QVERIFY(m.value(u"aggiornatoAt").isServerTime());
    }

    void nextDeadlineOnlyWithTitleAndDate()
    {
        FondoTasse fondo = fondoDiProva(1000, 9000);
        const ValueMap prossima = FondoTasseSync::mappa(fondo, 2026).value(u"prossimaScadenza").toMap();
        QCOMPARE(prossima.value(u"titolo"), Value("Saldo e primo acconto"));
        QCOMPARE(prossima.value(u"importo"), Value(2400.0));
        QVERIFY(prossima.value(u"data").isTimestamp());
        fondo.prossimoTitolo.reset();
        QVERIFY(!FondoTasseSync::mappa(fondo, 2026).contains(u"prossimaScadenza"));
        // Built anew to bring the title back, so that this time only the date is missing.
        fondo = fondoDiProva(1000, 9000);
        fondo.prossimaData.reset();
        QVERIFY(!FondoTasseSync::mappa(fondo, 2026).contains(u"prossimaScadenza"));
    }

    // One run of the application: the throttle state lives as long as the process.
    void publicationThrottle()
    {
        // The user document already holds another key, which must survive the publication: only
        // fondoTasse may be replaced.
        scriviDoc(QStringLiteral("users/") + uidCorrente(), ValueMap{{"email", "anna@example.com"}});
        // The throttle is measured on this clock, so the test moves it by hand. The year 2027 also
        // differs from that of the deadline (2026), which shows that "anno" is not taken from the
        // deadline.
        f.clock->setNow(alle(2027, 2, 10, 9, 0));

        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1000, 9000)));
        QCOMPARE(scrittureFondo(f), 1);
        ValueMap scritto = fondoScritto();
        QCOMPARE(scritto.value(u"anno"), Value(2027)); // the year of publication
        QCOMPARE(scritto.value(u"dovuto").toDouble(), 9000.0);
        QCOMPARE(scritto.value(u"percentualeResidua").toDouble(), 5.0);
        QCOMPARE(scritto.value(u"prossimaScadenza").toMap().value(u"data").toDateTime(), alle(2026, 6, 30, 0, 0));
        QVERIFY(scritto.value(u"aggiornatoAt").isTimestamp());
        QCOMPARE(leggiDoc(QStringLiteral("users/") + uidCorrente())->value(u"email"), Value("anna@example.com"));

        // Within a minute, 0.80 apart: no write.
        f.clock->advance(30s);
        // The dovuto has gone from 9000 to 9100, yet nothing is written: only the change in
        // residuo counts.
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1000.80, 9100)));
        QCOMPARE(scrittureFondo(f), 1);
        QCOMPARE(fondoScritto().value(u"dovuto").toDouble(), 9000.0);

        // 1.50 from the last published amount: written.
        f.clock->advance(20s);
        // Only 50 seconds after the first write, so the amount alone lets it through. The
        // difference is taken from the published 1000, giving 1.50; against the skipped 1000.80 it
        // would be just 0.70.
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1001.50, 9200)));
        QCOMPARE(scrittureFondo(f), 2);
        QCOMPARE(fondoScritto().value(u"dovuto").toDouble(), 9200.0);

        // The same amount: again only once five whole minutes have passed.
        f.clock->advance(4min + 59s);
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1001.50, 9300)));
        QCOMPARE(scrittureFondo(f), 2);
        // This second brings the time since the last write to exactly five minutes, and the limit
        // itself is enough.
        f.clock->advance(1s);
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1001.50, 9400)));
        QCOMPARE(scrittureFondo(f), 3);

        // A refused write is logged, not remembered: the next call writes.
        f.proxy->script("PATCH", "fieldPaths=fondoTasse", RecordingProxy::Reply{503, "{}"}, 1);
        f.clock->advance(10s);
        // Cleared first, so that the line found below can only come from this failure.
        BackendFixture::clearLogLines();
        // 1500 is far from the published 1001.50, so the call passes the throttle after ten
        // seconds. It completes without throwing although the write is refused, and the document
        // keeps 9400.
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1500, 9500)));
        QCOMPARE(scrittureFondo(f), 4);
        QCOMPARE(fondoScritto().value(u"dovuto").toDouble(), 9400.0);
        QVERIFY(BackendFixture::logLines().join(u'\n').contains(u"[fondo tasse] pubblicazione non riuscita"));
        f.clock->advance(1s);
        // The same 1500 one second later. Had the refused amount been remembered as published,
        // this call would have counted as unchanged and been held back.
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(1500, 9600)));
        QCOMPARE(scrittureFondo(f), 5);
        QCOMPARE(fondoScritto().value(u"dovuto").toDouble(), 9600.0);

        // Signed out: nothing is sent.
        TestWait::waitFor(RestBackend::instance().auth().signOut());
        // Ten minutes and an amount of 5000 would satisfy the throttle on both counts, so only the
        // missing session can hold this publication back.
        f.clock->advance(10min);
        TestWait::waitFor(FondoTasseSync::pubblica(fondoDiProva(5000, 9700)));
        QCOMPARE(scrittureFondo(f), 5);
    }
};

QTEST_MAIN(TestFondoTasse)
#include "test_fondo_tasse.moc"
