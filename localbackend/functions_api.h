#pragma once

#include "localbackend/access_rules.h"
#include "localbackend/api_request.h"
#include "localbackend/functions/function_registry.h"

#include <functional>
#include <optional>

class AccountStore;
class DocumentStore;
class ObjectStore;
class Outbox;
class RequestAuth;
class SandboxPages;
class ServerClock;

// Callable functions at /{project}/europe-west1/{name}, in the protocol of the
// Firebase SDKs: {"data":…} in, {"result":…} out, or {"error":{"status","message"}}
// with the HTTP status of that canonical status.
class FunctionsApi
{
public:
    using Stores = FunctionStores;

    FunctionsApi(const FunctionRegistry& registry, const RequestAuth& auth, Stores stores, QString projectId);

    static constexpr const char* region = "europe-west1";
    ApiReply handle(const ApiRequest& request);

    // The HTTP status that goes with a canonical status name.
    static int httpStatusOf(const QString& status);

    // A call of a slow function by a signed-in caller: `work` runs on a worker
    // thread and gives what answers on the writing thread. None for any other
    // request, which handle() answers.
    struct SlowCall
    {
        QString user;
        std::function<std::function<ApiReply()>()> work;
    };
    std::optional<SlowCall> slowCall(const ApiRequest& request);

private:
    const FunctionRegistry::Handler* handlerOf(const ApiRequest& request, QString* name) const;
    Caller callerOf(const ApiRequest& request, qint64* issuedAt = nullptr) const;
    FunctionContext contextFor(const QString& uid, const QString& email) const;
    static ApiReply answer(const QString& name, const std::function<Value()>& call);

    const FunctionRegistry& m_registry;
    const RequestAuth& m_auth;
    Stores m_stores;
    QString m_projectId;
};
