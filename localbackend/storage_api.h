#pragma once

#include "localbackend/access_rules.h"
#include "localbackend/api_request.h"

class ObjectStore;
class RequestAuth;
class ServerClock;
struct StoredObject;

// Firebase Storage REST under /v0/b/{bucket}/o: upload (uploadType=media&name=),
// metadata or content (alt=media) and delete, each object owned by the user
// whose users/{uid}/ it lies under. Any bucket name is served.
class StorageApi
{
public:
    StorageApi(ObjectStore& objects, const RequestAuth& auth, ServerClock& clock);

    ApiReply handle(const ApiRequest& request);

private:
    ApiReply dispatch(const ApiRequest& request);
    ApiReply upload(const Caller& caller, const QString& bucket, const ApiRequest& request);
    ApiReply download(const Caller& caller, const QString& bucket, const QString& name, const ApiRequest& request);
    ApiReply remove(const Caller& caller, const QString& bucket, const QString& name);

    ObjectStore& m_objects;
    const RequestAuth& m_auth;
    ServerClock& m_clock;
};
