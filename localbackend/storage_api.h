#pragma once

#include "localbackend/access_rules.h"
#include "localbackend/api_request.h"

class ObjectStore;
class RequestAuth;
class ServerClock;
struct StoredObject;

// Firebase Storage REST under /v0/b/{bucket}/o: upload (uploadType=media&name=),
// metadata or content (alt=media) and delete, each object owned by the user
// whose users/{uid}/ it lies under. Any bucket name is served; what an account
// keeps, in all buckets together, is bounded by a quota.
class StorageApi
{
public:
    // What one account may keep in storage unless told otherwise: far more than
    // years of an account's PDFs, far less than the disk.
    static constexpr qint64 defaultQuotaBytes = qint64(1024) * 1024 * 1024;
    // The longest Content-Type kept.
    static constexpr qsizetype maxContentTypeBytes = 256;

    StorageApi(ObjectStore& objects, const RequestAuth& auth, ServerClock& clock);

    void setQuota(qint64 bytesPerAccount) { m_quota = bytesPerAccount; }

    ApiReply handle(const ApiRequest& request);

private:
    ApiReply dispatch(const ApiRequest& request);
    ApiReply upload(const Caller& caller, const QString& bucket, const ApiRequest& request);
    ApiReply download(const Caller& caller, const QString& bucket, const QString& name, const ApiRequest& request);
    ApiReply remove(const Caller& caller, const QString& bucket, const QString& name);

    ObjectStore& m_objects;
    const RequestAuth& m_auth;
    ServerClock& m_clock;
    qint64 m_quota = defaultQuotaBytes;
};
