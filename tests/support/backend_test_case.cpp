/*
 * Ties the fixture to Qt Test's slots; when the start fails, no test function runs.
 */
#include "support/backend_test_case.h"

#include <QTest>

void BackendTestCase::initTestCase()
{
    if (!f.start())
        QFAIL(qPrintable(f.error));
}

void BackendTestCase::init()
{
    f.reset();
    if (m_account == Account::SignedIn)
        f.signUp();
}

void BackendTestCase::cleanupTestCase()
{
    f.stop();
}
