#pragma once

#include "localbackend/api_request.h"

#include <QString>

#include <functional>
#include <memory>

class AccountStore;
class Database;
class DocumentStore;
class ObjectStore;
class SandboxPages;

// Everything the server holds for one data folder, and the routing of a
// request to its API family. Free of the HTTP server, so it can be driven directly.
class Backend
{
public:
    static constexpr qint64 maxBodyBytes = 10 * 1024 * 1024;
    // A JSON body is measured before it is converted: Firestore itself takes at
    // most 20,000 fields in a document.
    static constexpr qsizetype maxObjectKeys = 20000;
    static constexpr qsizetype maxBodyValues = 500000;
    // The slow jobs one address may have queued before it signs in.
    static constexpr int addressShare = 64;

    Backend(const QString& dataDir, const QString& projectId);
    ~Backend();

    void loadSeed(const QString& file);
    // The bytes one account may keep in storage, in all buckets together.
    void setStorageQuota(qint64 bytesPerAccount);
    // Never throws: every failure becomes a reply.
    ApiReply handle(const ApiRequest& request);
    // Document reads and queries, which write nothing: any thread may answer
    // them with handleRead(), beside each other and beside the writing thread.
    static bool isRead(const ApiRequest& request);
    // handle() on a reading connection of the calling thread, one snapshot throughout.
    ApiReply handleRead(const ApiRequest& request);

    // What answers a slow request once its slow part is done, on the thread that calls handle().
    using Finish = std::function<ApiReply()>;
    // Starts a request whose slow part (text recognition, reading a document,
    // hashing a password, the inbox sync) runs on a worker thread, and calls
    // `done` once, from any thread, with what answers it. False for any other
    // request, which handle() answers.
    bool startSlow(const ApiRequest& request, std::function<void(Finish)> done);
    // Drops the slow jobs not started yet and waits for the others.
    void stopSlowWork();

    QString projectId() const;
    Database& database();
    DocumentStore& documents();
    AccountStore& accounts();
    ObjectStore& objects();
    // The pages of the sandbox listener, which main() starts beside the API one.
    SandboxPages& sandbox();

private:
    ApiReply route(const ApiRequest& request);
    ApiReply logged(const ApiRequest& request, qint64 startedMs, const std::function<ApiReply()>& answer);
    void checkJsonSize(const ApiRequest& request) const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
