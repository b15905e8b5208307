/*
 * Posts a JSON call to a named cloud function and turns the answer into a value or an exception. A
 * call goes from callFn through the process-wide backend to RestFunctions::call, then to callImpl,
 * which gets the token, sends and drops the shared reads before result decodes the reply.
 */
#include "backend/rest_functions.h"

#include "backend/backend_settings.h"
#include "backend/firestore_path.h"
#include "backend/rest_auth.h"
#include "backend/rest_backend.h"
#include "backend/rest_exceptions.h"
#include "backend/rest_http.h"
#include "backend/rest_loads.h"
#include "core/json.h"

#include <QUrl>

namespace {

QString asText(const Value& v)
{
    return v.isString() ? v.toString() : v.textForm();
}

// A free coroutine with by-value parameters: its frame holds all it needs except the RestAuth,
// which must outlive the call, so the RestFunctions object may go while it runs.
QCoro::Task<Value> callImpl(RestAuth* auth, QString name, std::optional<ValueMap> args,
                            std::chrono::milliseconds timeout)
{
    FirestorePath::checkSegment(name, name);
    RestRequest request;
    request.method = "POST";
    request.url = QUrl::fromEncoded(BackendSettings::current().functionsBase.toUtf8() + '/' +
                                    QUrl::toPercentEncoding(name));
    // Absent arguments are sent as an empty map, so "data" is present in every request.
    request.body = "{\"data\":" + Json::write(Value(args.value_or(ValueMap()))) + '}';
    request.timeout = timeout;
    request.bearer = co_await auth->getIdToken();
    // A function may have written anything (even when it failed, or when its
    // answer was lost): no read begun before it shares its answer with one
    // begun after. Its writes reach the live lists only where the caller announces them.
    RestResponse response;
    try {
        response = co_await RestHttp::send(std::move(request));
    } catch (const RestConnectionException&) {
        RestLoads::forget({});
        throw;
    }
    // Comes before the decoding because result throws on a failed status, and the reads must be
    // forgotten then too.
    RestLoads::forget({});
    co_return RestFunctions::result(name, response.status, response.body);
}

} // namespace

QCoro::Task<Value> RestFunctions::call(QString name, std::optional<ValueMap> args,
                                       std::chrono::milliseconds timeout) const
{
    return callImpl(m_auth, std::move(name), std::move(args), timeout);
}

Value RestFunctions::result(const QString& name, int status, const QByteArray& body)
{
    // An empty body is read as an empty object, so a success without content returns an empty map.
    const QByteArray text = body.isEmpty() ? QByteArray("{}") : body;
    const Value decoded = Json::parse(text);
    if (status < 400) {
        // Tests for the key, not its value: {"result":null} returns null, while {"a":1} comes back
        // whole.
        if (const Value* r = decoded.isMap() ? decoded.toMap().find(u"result") : nullptr)
            return *r;
        return decoded;
    }
    QString message = QString::fromUtf8(text);
    std::optional<QString> code;
    if (decoded.isMap()) {
        const ValueMap& reply = decoded.toMap();
        const Value* error = reply.find(u"error");
        if (error && !error->isNull()) {
            // The error may be an object or a bare value. For function f,
            // {"error":{"message":"x","status":"NOT_FOUND"}} throws "f: x" with code "not-found";
            // {"error":"x"} throws the same text with no code.
            const Value* inner = error->isMap() ? error->toMap().find(u"message") : nullptr;
            message = asText(inner && !inner->isNull() ? *inner : *error);
            if (const Value* st = error->isMap() ? error->toMap().find(u"status") : nullptr)
                code = asText(*st).toLower().replace(u'_', u'-');
        }
    }
    qWarning().noquote() << "[rest] function" << name << "failed:" << status << code.value_or(QString());
    throw RestFunctionsException(name + QStringLiteral(": ") + message, code);
}

QCoro::Task<Value> callFn(QString name, std::optional<ValueMap> args, std::chrono::milliseconds timeout)
{
    return RestBackend::instance().fns().call(std::move(name), std::move(args), timeout);
}
