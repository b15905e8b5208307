#include "localbackend/http_front_end.h"

#include "localbackend/api_request.h"
#include "localbackend/backend.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace {

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

} // namespace

HttpFrontEnd::HttpFrontEnd(Backend& backend, QObject* parent) : QAbstractHttpServer(parent), m_backend(backend)
{
}

bool HttpFrontEnd::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    ApiRequest r;
    r.method = methodName(request.method());
    r.encodedPath = request.url().path(QUrl::FullyEncoded);
    r.query = request.query();
    r.contentType = request.value("content-type");
    r.authorization = request.value("authorization");
    r.body = request.body();

    const ApiReply reply = m_backend.handle(r);
    QHttpServerResponder responder = makeResponder(request, socket);
    const auto status = static_cast<QHttpServerResponder::StatusCode>(reply.status);
    if (reply.contentType.isEmpty())
        responder.write(reply.body, {{"Cache-Control", "no-store"}}, status);
    else
        responder.write(reply.body, {{"Content-Type", reply.contentType}, {"Cache-Control", "no-store"}}, status);
    return true;
}

void HttpFrontEnd::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
