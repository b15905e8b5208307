#pragma once

// Reads and writes straight through the document client, to set up and check
// what a service did, and function answers in the wire shape for the proxy.
#include "support/backend_fixture.h"
#include "support/failure_of.h"

#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "core/json.h"
#include "core/live_stream.h"

#include <QEventLoop>
#include <QTimer>

inline RestFirestore fiscalDb()
{
    return RestBackend::instance().db();
}

inline std::optional<ValueMap> leggiDoc(const QString& path)
{
    return TestWait::waitFor(fiscalDb().getDoc(path));
}

inline void scriviDoc(const QString& path, const ValueMap& data, bool merge = true)
{
    TestWait::waitFor(fiscalDb().setDoc(path, data, merge));
}

inline QString uidCorrente()
{
    return RestBackend::instance().auth().uid().value_or(QString());
}

// users/{uid}/{rest} of the signed-in test user.
inline QString percorsoUtente(const QString& rest)
{
    return QStringLiteral("users/") + uidCorrente() + u'/' + rest;
}

// The first value a live stream gives (or what it failed with).
template <typename T> T primoValore(LiveStream<T>& stream, int timeoutMs = 20000)
{
    std::optional<T> value;
    std::exception_ptr error;
    QEventLoop loop;
    QObject context;
    stream.onValue(&context, [&](const T& v) {
        if (!value)
            value = v;
        loop.quit();
    });
    stream.onError(&context, [&](std::exception_ptr e) {
        error = e;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (error)
        std::rethrow_exception(error);
    if (!value)
        throw std::runtime_error("the stream gave no value in time");
    return *value;
}

// A function answer in the wire shape, for the proxy to give instead of the backend.
inline RecordingProxy::Reply risultato(const Value& result)
{
    return RecordingProxy::Reply{200, Json::write(ValueMap{{"result", result}})};
}

inline RecordingProxy::Reply erroreFunzione(const QString& status, const QString& message, int http = 400)
{
    return RecordingProxy::Reply{http,
                                 Json::write(ValueMap{{"error", ValueMap{{"status", status}, {"message", message}}}})};
}
