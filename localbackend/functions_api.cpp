/*
 * Routes a callable request to its registered handler and wraps the outcome in the protocol's
 * JSON. A request takes one of two paths: handle() does everything in one go, inside a
 * transaction, while slowCall() splits the work into a part without a transaction and a finishing
 * part that opens one. Both share the same routing, caller lookup and exception mapping, so errors
 * look alike on either path. slowCall() returns nothing for requests it does not take, leaving
 * handle() to produce their answer or error.
 */
#include "localbackend/functions_api.h"

#include "core/json.h"
#include "localbackend/account_store.h"
#include "localbackend/api_error.h"
#include "localbackend/database.h"
#include "localbackend/document_store.h"
#include "localbackend/functions/function_registry.h"
#include "localbackend/request_auth.h"

#include <QDebug>

namespace {

// The status name serves twice: it goes into the body and also selects the HTTP code.
ApiReply errorReply(const QString& status, const QString& message)
{
    return ApiReply::json(Json::write(ValueMap{{"error", ValueMap{{"message", message}, {"status", status}}}}),
                          FunctionsApi::httpStatusOf(status));
}

} // namespace

// The registry and auth are kept as references, so both must outlive this object and any work
// started by slowCall().
FunctionsApi::FunctionsApi(const FunctionRegistry& registry, const RequestAuth& auth, Stores stores, QString projectId)
    : m_registry(registry), m_auth(auth), m_stores(stores), m_projectId(std::move(projectId))
{}

int FunctionsApi::httpStatusOf(const QString& status)
{
    static const QHash<QString, int> table{
        {QStringLiteral("OK"), 200},
        {QStringLiteral("CANCELLED"), 499},
        {QStringLiteral("UNKNOWN"), 500},
        {QStringLiteral("INVALID_ARGUMENT"), 400},
        {QStringLiteral("DEADLINE_EXCEEDED"), 504},
        {QStringLiteral("NOT_FOUND"), 404},
        {QStringLiteral("ALREADY_EXISTS"), 409},
        {QStringLiteral("PERMISSION_DENIED"), 403},
        {QStringLiteral("UNAUTHENTICATED"), 401},
        {QStringLiteral("RESOURCE_EXHAUSTED"), 429},
        {QStringLiteral("FAILED_PRECONDITION"), 400},
        {QStringLiteral("ABORTED"), 409},
        {QStringLiteral("OUT_OF_RANGE"), 400},
        {QStringLiteral("UNIMPLEMENTED"), 501},
        {QStringLiteral("INTERNAL"), 500},
        {QStringLiteral("UNAVAILABLE"), 503},
        {QStringLiteral("DATA_LOSS"), 500},
    };
    // A name outside the table is answered as a server error.
    return table.value(status, 500);
}

// Splits before decoding, so an encoded slash stays inside its segment. "/p/europe-west1/f" gives
// four parts, the first empty; a trailing slash makes five and matches nothing. The name is filled
// in even when no handler is found, for the error message, and is empty for a path of another
// shape.
const FunctionRegistry::Handler* FunctionsApi::handlerOf(const ApiRequest& request, QString* name) const
{
    // /{project}/europe-west1/{name}
    const QStringList raw = request.encodedPath.split(u'/');
    *name = raw.size() == 4 ? QUrl::fromPercentEncoding(raw[3].toUtf8()) : QString();
    if (raw.size() == 4 && QUrl::fromPercentEncoding(raw[1].toUtf8()) == m_projectId &&
        raw[2] == QLatin1StringView(region))
        return m_registry.find(*name);
    return nullptr;
}

// Credentials refused with an ApiError become an absent caller, so callers test one condition
// instead of catching.
Caller FunctionsApi::callerOf(const ApiRequest& request, qint64* issuedAt) const
{
    try {
        return m_auth.caller(request.authorization, false, issuedAt);
    } catch (const ApiError&) {
        return std::nullopt;
    }
}

FunctionContext FunctionsApi::contextFor(const QString& uid, const QString& email) const
{
    return FunctionContext{m_stores, uid, email, m_projectId};
}

// Runs the call and turns what it throws into a reply. FunctionError and ApiError pass their
// status and message to the client; other standard exceptions are logged with the function's name
// and reach the client only as INTERNAL. Writing the JSON is inside the try as well.
ApiReply FunctionsApi::answer(const QString& name, const std::function<Value()>& call)
{
    try {
        return ApiReply::json(Json::write(ValueMap{{"result", call()}}));
    } catch (const FunctionError& e) {
        return errorReply(e.status(), e.message());
    } catch (const ApiError& e) {
        return errorReply(e.status(), e.message());
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[functions] %1 failed: %2").arg(name, errorText(e));
        return errorReply(QStringLiteral("INTERNAL"), QStringLiteral("INTERNAL"));
    }
}

// The order of checks decides which error wins: unknown function, wrong method, missing caller,
// then malformed body. An unauthenticated call with broken JSON therefore gets 401, not 400.
ApiReply FunctionsApi::handle(const ApiRequest& request)
{
    QString name;
    const FunctionRegistry::Handler* handler = handlerOf(request, &name);
    if (!handler)
        return errorReply(QStringLiteral("NOT_FOUND"), QStringLiteral("Function %1 does not exist.").arg(name));
    if (request.method != "POST")
        return errorReply(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request"));

    qint64 issuedAt = 0;
    const Caller caller = callerOf(request, &issuedAt);
    if (!caller)
        return errorReply(QStringLiteral("UNAUTHENTICATED"),
                          QStringLiteral("The function must be called while authenticated."));

    ValueMap body;
    try {
        body = Json::parseObject(request.body);
    } catch (const JsonError&) {
        return errorReply(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request"));
    }
    if (!body.contains(u"data"))
        return errorReply(QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Bad Request"));

    // A caller without a stored account still goes through, with an empty email.
    const std::optional<Account> account = m_stores.accounts.byUid(*caller);
    FunctionContext context = contextFor(*caller, account ? account->email : QString());
    context.tokenIssuedAt = issuedAt;
    // The transaction lives inside the lambda, so a throwing handler skips commit() and tx is
    // destroyed before answer() builds the error. The result is turned into JSON only after the
    // commit.
    return answer(name, [&] {
        Transaction tx(m_stores.documents.database());
        const Value result = (*handler)(context, body.value(u"data"));
        tx.commit();
        return result;
    });
}

std::optional<FunctionsApi::SlowCall> FunctionsApi::slowCall(const ApiRequest& request)
{
    QString name;
    if (!handlerOf(request, &name) || request.method != "POST")
        return std::nullopt;
    // The name must be known to find() as well as findSlow(), since handlerOf() has already
    // checked the former.
    const FunctionRegistry::SlowHandler* slow = m_registry.findSlow(name);
    if (!slow)
        return std::nullopt;
    const Caller caller = callerOf(request);
    if (!caller)
        return std::nullopt;
    // The account is read before the work is handed over; the work captures copies of the uid,
    // email, name and body, so it does not depend on the request staying alive.
    const std::optional<Account> account = m_stores.accounts.byUid(*caller);
    const QString uid = *caller;
    const QString email = account ? account->email : QString();
    // A photo's body is megabytes of base64: it is read on the worker too.
    return SlowCall{uid, [this, slow, uid, email, name, body = request.body]() -> std::function<ApiReply()> {
                        ValueMap call;
                        try {
                            call = Json::parseObject(body);
                        } catch (const JsonError&) {}
                        // A body that failed to parse leaves the map empty, so it lands here
                        // together with one lacking data.
                        if (!call.contains(u"data")) {
                            const ApiReply bad = errorReply(QStringLiteral("INVALID_ARGUMENT"),
                                                            QStringLiteral("Bad Request"));
                            return [bad] { return bad; };
                        }
                        const Value data = call.value(u"data");
                        FunctionRegistry::Finish finish;
                        // The slow handler delivers through finish, not through the return value.
                        // If it throws, finish stays empty and failed holds the error reply.
                        const ApiReply failed = answer(name, [&] {
                            FunctionContext context = contextFor(uid, email);
                            finish = (*slow)(context, data);
                            return Value();
                        });
                        if (!finish)
                            return [failed] { return failed; };
                        // The second half builds a fresh context, because the first one ended with
                        // the slow handler's lambda. Its writes get their own transaction, opened
                        // only when this function is run, so none is held during the slow part.
                        return [this, finish, uid, email, name] {
                            return answer(name, [&] {
                                FunctionContext context = contextFor(uid, email);
                                Transaction tx(m_stores.documents.database());
                                const Value result = finish(context);
                                tx.commit();
                                return result;
                            });
                        };
                    }};
}
