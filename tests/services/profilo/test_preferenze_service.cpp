// The default activity over the local backend.
#include "support/service_test.h"

#include "services/profilo/preferenze_service.h"

#include <QTest>

namespace {

QString up(const QString& rest)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + rest;
}

} // namespace

class TestPreferenzeService : public QObject
{
    Q_OBJECT

    BackendFixture f;

private Q_SLOTS:
    void initTestCase()
    {
        if (!f.start())
            QFAIL(qPrintable(f.error));
    }
    void init() { f.reset(); }
    void cleanupTestCase() { f.stop(); }

    void defaultActivity()
    {
        f.signUp();
        QVERIFY(!TestWait::waitFor(PreferenzeService::instance().attivitaDefault()));
        TestWait::waitFor(PreferenzeService::instance().setAttivitaDefault(QStringLiteral(" formazione ")));
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()),
                 std::optional<QString>("formazione"));
        TestWait::waitFor(PreferenzeService::instance().setAttivitaDefault(QStringLiteral("  ")));
        QCOMPARE(TestWait::waitFor(PreferenzeService::instance().attivitaDefault()),
                 std::optional<QString>("formazione"));
        scriviDoc(up(QStringLiteral("meta/preferenze")), ValueMap{{"attivitaDefault", "  x "}});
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
