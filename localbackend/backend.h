#pragma once

#include "localbackend/api_request.h"

#include <QString>

#include <memory>

class AccountStore;
class Database;
class DocumentStore;
class ObjectStore;

// Everything the server holds for one data folder, and the routing of a
// request to its API family. Free of the HTTP server, so it can be driven directly.
class Backend
{
public:
    static constexpr qint64 maxBodyBytes = 10 * 1024 * 1024;

    Backend(const QString& dataDir, const QString& projectId);
    ~Backend();

    void loadSeed(const QString& file);
    // Never throws: every failure becomes a reply.
    ApiReply handle(const ApiRequest& request);

    QString projectId() const;
    Database& database();
    DocumentStore& documents();
    AccountStore& accounts();
    ObjectStore& objects();

private:
    ApiReply route(const ApiRequest& request);

    struct Parts;
    std::unique_ptr<Parts> m;
};
