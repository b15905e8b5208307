#pragma once

#include "localbackend/api_request.h"

class AccountStore;
class DocumentStore;
class FunctionRegistry;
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
    struct Stores
    {
        DocumentStore& documents;
        AccountStore& accounts;
        ObjectStore& objects;
        ServerClock& clock;
        SandboxPages* sandbox = nullptr;
        Outbox* outbox = nullptr;
    };

    FunctionsApi(const FunctionRegistry& registry, const RequestAuth& auth, Stores stores, QString projectId);

    static constexpr const char* region = "europe-west1";
    ApiReply handle(const ApiRequest& request);

    // The HTTP status that goes with a canonical status name.
    static int httpStatusOf(const QString& status);

private:
    const FunctionRegistry& m_registry;
    const RequestAuth& m_auth;
    Stores m_stores;
    QString m_projectId;
};
