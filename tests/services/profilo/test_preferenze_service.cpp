// The default activity over the local backend.
#include "support/backend_test_case.h"
#include "support/service_test.h"

#include "services/profilo/preferenze_service.h"

#include <QTest>

// Checks the single default activity kept in the user's meta/preferenze document, by setting it
// through PreferenzeService and reading it back, and by writing the raw document directly. Without
// a session neither direction sends a request.
class TestPreferenzeService : public BackendTestCase
{
    Q_OBJECT

private Q_SLOTS:
    void defaultActivity()
    {
        f.signUp();
        QVERIFY(!TestWait::waitFor(PreferenzeService::instance().attivitaDefault()));
        TestWait::waitFor(PreferenzeService::instance().setAttivitaDefault(QStringLiteral(" formazione ")));
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()),
                 std::optional<QString>("formazione"));
        // A text of spaces alone is ignored and does not clear the value, so the earlier
        // formazione must still be there.
        TestWait::waitFor(PreferenzeService::instance().setAttivitaDefault(QStringLiteral("  ")));
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()),
                 std::optional<QString>("formazione"));
        // Written past the service, so the spaces really are in the store; trimming on read gives
        // x.
        scriviDoc(percorsoUtente(QStringLiteral("meta/preferenze")), ValueMap{{"attivitaDefault", "  x "}});
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()), std::optional<QString>("x"));
    }

    void signedOutWritesNothing()
    {
        const int before = f.proxy->requests.size();
        QVERIFY(!TestWait::waitFor(PreferenzeService::instance().attivitaDefault()));
        TestWait::waitFor(PreferenzeService::instance().setAttivitaDefault(QStringLiteral("x")));
        QCOMPARE(f.proxy->requests.size(), before);
    }
};

QTEST_GUILESS_MAIN(TestPreferenzeService)
#include "test_preferenze_service.moc"
