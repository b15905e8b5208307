#pragma once

#include "support/backend_fixture.h"

#include <QObject>

// A test class over the local backend: the backend starts once, every test
// function begins from a reset one (signed in as a new account when asked),
// and it stops at the end.
class BackendTestCase : public QObject
{
    Q_OBJECT

protected:
    enum class Account { None, SignedIn };

    explicit BackendTestCase(Account account = Account::None) : m_account(account) {}

    BackendFixture f;

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

private:
    Account m_account;
};
