// The non-fiscal documents over the local backend.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "platform/clock.h"
#include "services/documenti/documenti_service.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Reads the collection through fiscalDb and not through DocumentiService, so a save is judged by
// what the backend holds and not by what the service reports.
QList<ValueMap> righe(const QString& collection)
{
    return TestWait::waitFor(fiscalDb().query(percorsoUtente(collection)));
}

// Fixed, so the stored data field can be compared for equality. It has no zone and so counts as
// local time, but the expected timestamp is built from the same value and the zone of the machine
// cancels out.
const QDateTime kData(QDate(2026, 3, 3), QTime(11, 0));

} // namespace

// Drives DocumentiService from saving to deletion, waiting for every call before the next step.
// The slots sign up for themselves except signedOutWritesNothing, which needs to start with no
// user, so a sign-in must not carry over from an earlier slot.
class TestDocumentiService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void savedDocumentKeepsTheUnroundedTotal()
    {
        f.signUp();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("Cliente"), kData, 100.1, 22.022,
                                                                      QStringLiteral("3"), ValueMap{{"k", 1}},
                                                                      QStringLiteral("proforma")));
        const QList<ValueMap> docs = righe(QStringLiteral("documenti"));
        QCOMPARE(docs.size(), 1);
        const ValueMap d = docs.first();
        // The sum is 122.122. A total rounded to cents would be 122.12 and fail here, as the
        // comparison of doubles forgives only a tiny relative difference.
        QCOMPARE(d.value(u"totale").toDouble(), 100.1 + 22.022);
        QCOMPARE(d.value(u"stato"), Value("aperto"));
        QCOMPARE(d.value(u"tipo"), Value("proforma"));
        QCOMPARE(d.value(u"data"), Value(RestTimestamp::fromDateTime(kData)));
        // The test never passes a creation time, so only the type of the field is checked.
        QVERIFY(d.value(u"createdAt").isTimestamp());
    }

    void updateKeepsTypeStateAndCreation()
    {
        f.signUp();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("C"), kData, 1, 0,
                                                                      QStringLiteral("1"), {},
                                                                      QStringLiteral("preventivo")));
        // Kept as the state before the update: it supplies the id, which the test does not take
        // from salvaDocumento, and the creation time compared further down.
        const ValueMap prima = righe(QStringLiteral("documenti")).first();
        const QString id = prima.value(u"id").toString();
        // Each value passed here differs from the saved one except the date. The call takes
        // neither type nor state, so finding them afterwards shows that the update left the other
        // fields in place.
        TestWait::waitFor(DocumentiService::instance().aggiornaDocumento(QStringLiteral("D"), kData, id, 10, 2.2,
                                                                         QStringLiteral("2"),
                                                                         ValueMap{{"nuovo", true}}));
        const ValueMap dopo = *TestWait::waitFor(DocumentiService::instance().leggiDocumento(id));
        // The names clienteNome and createdAt sort before id, so this holds only if leggiDocumento
        // puts the id in front and the map keeps its order.
        QCOMPARE(dopo.keys().first(), QStringLiteral("id"));
        QCOMPARE(dopo.value(u"id"), Value(id));
        QCOMPARE(dopo.value(u"clienteNome"), Value("D"));
        QCOMPARE(dopo.value(u"totale").toDouble(), 10 + 2.2);
        QCOMPARE(dopo.value(u"tipo"), Value("preventivo"));
        QCOMPARE(dopo.value(u"stato"), Value("aperto"));
        QCOMPARE(dopo.value(u"createdAt"), prima.value(u"createdAt"));
        // An unknown id and an empty one both give an empty optional, not an exception.
        QVERIFY(!TestWait::waitFor(DocumentiService::instance().leggiDocumento(QStringLiteral("manca"))));
        QVERIFY(!TestWait::waitFor(DocumentiService::instance().leggiDocumento(QString())));
        // An update without an id must end quietly: an exception from the task would come out of
        // the wait and fail the slot.
        TestWait::waitFor(DocumentiService::instance().aggiornaDocumento(QStringLiteral("E"), kData, QString(), 1, 1,
                                                                         QStringLiteral("x"), {}));
        TestWait::waitFor(DocumentiService::instance().eliminaDocumento(id));
        QVERIFY(!TestWait::waitFor(DocumentiService::instance().leggiDocumento(id)));
    }

    void documentStreamNewestFirstAtMost50()
    {
        f.signUp();
        // Two more than the 50 the stream may give, so the limit has something to cut.
        for (int i = 1; i <= 52; ++i) {
            // All the documents carry the same kData, so only their creation can order them.
            // Without the step two saves could share an instant and their order would be open.
            f.clock->advance(1s);
            TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("C"), kData, 1, 0,
                                                                          QString::number(i), {},
                                                                          QStringLiteral("proforma")));
        }
        auto stream = DocumentiService::instance().streamDocumenti();
        const QList<ValueMap> docs = primoValore(*stream);
        QCOMPARE(docs.size(), 50);
        QCOMPARE(docs.first().value(u"numero"), Value("52"));
        // The newest 50 of 1 to 52, counted down from 52, end at 3: numbers 1 and 2 are the ones
        // cut.
        QCOMPARE(docs.last().value(u"numero"), Value("3"));
        QVERIFY(!docs.first().value(u"id").toString().isEmpty());
    }

    void signedOutWritesNothing()
    {
        // Compared again at the end: an equal count shows that neither the writes nor the reads
        // sent a request through the proxy.
        const int before = f.proxy->requests.size();
        TestWait::waitFor(DocumentiService::instance().salvaDocumento(QStringLiteral("C"), kData, 1, 0,
                                                                      QStringLiteral("1"), {},
                                                                      QStringLiteral("proforma")));
        TestWait::waitFor(DocumentiService::instance().eliminaDocumento(QStringLiteral("x")));
        QVERIFY(!TestWait::waitFor(DocumentiService::instance().leggiDocumento(QStringLiteral("x"))));
        QVERIFY(primoValore(*DocumentiService::instance().streamDocumenti()).isEmpty());
        QCOMPARE(f.proxy->requests.size(), before);
    }
};

// Runs on a QCoreApplication: the waits need an event loop but no display.
QTEST_GUILESS_MAIN(TestDocumentiService)
#include "test_documenti_service.moc"
