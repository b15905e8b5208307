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

// What a function may use: the signed-in caller and the backend's stores. The
// call runs in one database transaction, so a function that throws leaves nothing half done.
struct FunctionContext
{
    QString uid;
    QString email;
    QString projectId;
    DocumentStore& documents;
    AccountStore& accounts;
    ObjectStore& objects;
    ServerClock& clock;
    // The pages on the sandbox listener (links to hand out) and the outbox/ of the data folder.
    SandboxPages* sandbox = nullptr;
    Outbox* outbox = nullptr;
};

// The callable functions by name. Each function lives in a file of its own
// under functions/ and is added by registerBuiltinFunctions.
class FunctionRegistry
{
public:
    using Handler = std::function<Value(FunctionContext& context, const Value& data)>;

    void add(const QString& name, Handler handler);
    const Handler* find(const QString& name) const;

private:
    QHash<QString, Handler> m_handlers;
};

void registerBuiltinFunctions(FunctionRegistry& registry);
