#include "localbackend/request_origin.h"

#include "localbackend/api_error.h"

#include <QMutex>
#include <QSet>

namespace RequestOrigin {
namespace {

QMutex& portsMutex()
{
    static QMutex m;
    return m;
}

QSet<quint16>& ownPorts()
{
    static QSet<quint16> ports;
    return ports;
}

// "127.0.0.1", "localhost" or "[::1]", with the port given or none.
bool isLoopbackAuthority(QByteArrayView authority, const std::optional<quint16>& port)
{
    const QByteArray lower = authority.toByteArray().toLower();
    for (const char* name : {"127.0.0.1", "localhost", "[::1]"}) {
        QByteArray withPort(name);
        if (port)
            withPort.append(':').append(QByteArray::number(*port));
        if (lower == withPort)
            return true;
    }
    return false;
}

// A host with no port names the default one, which a loopback listener of ours may be on too.
bool isOwnHost(const QByteArray& host, quint16 localPort)
{
    return isLoopbackAuthority(host, localPort) || isLoopbackAuthority(host, std::nullopt);
}

bool isOwnOrigin(const QByteArray& origin, quint16 localPort)
{
    static const QByteArrayView scheme("http://");
    if (!origin.startsWith(scheme))
        return false;
    const QByteArray authority = origin.mid(scheme.size());
    if (isLoopbackAuthority(authority, localPort))
        return true;
    QMutexLocker lock(&portsMutex());
    for (const quint16 port : std::as_const(ownPorts())) {
        if (isLoopbackAuthority(authority, port))
            return true;
    }
    return false;
}

ApiReply refuse(const QString& message)
{
    return ApiReply::json(googleErrorBody(ApiError(403, QStringLiteral("PERMISSION_DENIED"), message)), 403);
}

} // namespace

void addOwnPort(quint16 port)
{
    QMutexLocker lock(&portsMutex());
    ownPorts().insert(port);
}

std::optional<ApiReply> refusal(const ApiRequest& request, quint16 localPort)
{
    // No Host at all is an HTTP/1.0 client, never a browser.
    if (!request.host.isEmpty() && !isOwnHost(request.host, localPort))
        return refuse(QStringLiteral("The request names a host other than this loopback server."));
    // Clients that are not browsers send no Origin; "null" is a sandboxed frame or a file.
    if (!request.origin.isEmpty() && !isOwnOrigin(request.origin, localPort))
        return refuse(QStringLiteral("Requests from other sites are not accepted."));
    return std::nullopt;
}

} // namespace RequestOrigin
