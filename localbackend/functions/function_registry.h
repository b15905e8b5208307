#pragma once

#include "core/errors.h"
#include "core/value.h"

#include <QHash>
#include <QString>

#include <functional>

class AccountStore;
class DocumentStore;
class ObjectStore;
class Outbox;
class SandboxPages;
class ServerClock;

// What a callable function answers with instead of a result: a canonical
// status ("NOT_FOUND", "INVALID_ARGUMENT", ...) and a message for the caller.
class FunctionError : public BrivanaError
{
public:
    FunctionError(QString status, QString message) : BrivanaError(std::move(message)), m_status(std::move(status)) {}
    const QString& status() const { return m_status; }
    QString typeName() const override { return QStringLiteral("FunctionError"); }

private:
    QString m_status;
};

// The backend's stores the functions use.
struct FunctionStores
{
    DocumentStore& documents;
    AccountStore& accounts;
    ObjectStore& objects;
    ServerClock& clock;
    // The pages on the sandbox listener (links to hand out) and the outbox/ of the data folder.
    SandboxPages* sandbox = nullptr;
    Outbox* outbox = nullptr;
};

// What a function may use: the backend's stores and the signed-in caller. The
// call runs in one database transaction, so a function that throws leaves nothing half done.
struct FunctionContext : FunctionStores
{
    QString uid;
    QString email;
    QString projectId;
    // When the caller's id token was issued (seconds since the epoch); 0 when not known.
    qint64 tokenIssuedAt = 0;
};

// The callable functions by name. Each function lives in a file of its own
// under functions/ and is added by registerBuiltinFunctions.
class FunctionRegistry
{
public:
    using Handler = std::function<Value(FunctionContext& context, const Value& data)>;
    // What finishes a slow call on the writing thread, in one short transaction.
    using Finish = std::function<Value(FunctionContext& context)>;
    // The slow part of a call, on a worker thread beside the requests of others,
    // outside any transaction: it reads the store only inside a
    // Database::ReadScope of its own and writes nothing there.
    using SlowHandler = std::function<Finish(FunctionContext& context, const Value& data)>;

    void add(const QString& name, Handler handler);
    void addSlow(const QString& name, SlowHandler handler);
    // A slow function that reads nothing but its arguments and writes nothing.
    void addPure(const QString& name, std::function<Value(const Value& data)> handler);
    const Handler* find(const QString& name) const;
    const SlowHandler* findSlow(const QString& name) const;

private:
    QHash<QString, Handler> m_handlers;
    QHash<QString, SlowHandler> m_slow;
};

void registerBuiltinFunctions(FunctionRegistry& registry);
