#pragma once

#include "core/value.h"

#include <QString>
#include <QCoroTask>

#include <chrono>
#include <optional>

class RestAuth;

// Calls the backend's named cloud functions with the session's id token.
class RestFunctions
{
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{120000};

    explicit RestFunctions(RestAuth* auth) : m_auth(auth) {}

    // The answer's `result` when it is an object holding one, else the whole
    // answer. An answer of status 400 or more throws RestFunctionsException.
    QCoro::Task<Value> call(QString name, std::optional<ValueMap> args = std::nullopt,
                            std::chrono::milliseconds timeout = kDefaultTimeout) const;

    // How an answer becomes a result or an error (no network involved).
    static Value result(const QString& name, int status, const QByteArray& body);

private:
    RestAuth* m_auth;
};

// `call` on the process-wide backend's session: the one way services call functions.
QCoro::Task<Value> callFn(QString name, std::optional<ValueMap> args = std::nullopt,
                          std::chrono::milliseconds timeout = RestFunctions::kDefaultTimeout);
