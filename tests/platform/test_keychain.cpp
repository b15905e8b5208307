// The system keychain through its real service.
#include "platform/secure_store.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QTest>

class TestKeychain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("BRIVANA_KEYRING_SESSION"))
            QSKIP("runs only inside its own keyring session (test_keychain_session)");
    }

    void writeReadRemove()
    {
        KeychainSecureStore store(QStringLiteral("BrivanaTest"));
        QCOMPARE(TestWait::waitFor(store.read(QStringLiteral("assente"))), std::nullopt);
        TestWait::waitFor(store.write(QStringLiteral("rest_auth_refresh_token"), QStringLiteral("tok-€-1")));
        QCOMPARE(TestWait::waitFor(store.read(QStringLiteral("rest_auth_refresh_token"))),
                 std::optional<QString>(QStringLiteral("tok-€-1")));
        TestWait::waitFor(store.remove(QStringLiteral("rest_auth_refresh_token")));
        QCOMPARE(TestWait::waitFor(store.read(QStringLiteral("rest_auth_refresh_token"))), std::nullopt);
        TestWait::waitFor(store.remove(QStringLiteral("rest_auth_refresh_token"))); // removing twice is fine
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "test_keychain.moc"
