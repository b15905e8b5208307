#pragma once

#include "backend/rest_firestore.h"
#include "backend/rest_functions.h"

#include <QObject>
#include <QCoroTask>

class RestAuth;

// The process-wide entry to the backend: the session, the document and
// function clients over it, and the local change stream that live lists follow.
class RestBackend : public QObject
{
    Q_OBJECT
public:
    static RestBackend& instance();

    RestAuth& auth() const { return *m_auth; }
    // Restores the stored session; awaited once at start.
    QCoro::Task<> init();
    // Throw-away clients bound to the session.
    RestFirestore db() const { return RestFirestore(m_auth); }
    RestFunctions fns() const { return RestFunctions(m_auth); }
    // One event on the change stream.
    void notifyChanged();

Q_SIGNALS:
    // A local write completed: live lists load again. No replay for late listeners.
    void changes();

private:
    RestBackend();
    RestAuth* m_auth;
};
