#include "localbackend/http_connection.h"

#include "localbackend/api_error.h"
#include "localbackend/backend.h"

#include <QDebug>
#include <QTcpSocket>
#include <QThreadPool>

#include <sys/socket.h>

namespace {

// What the reader refused for keeps reading off the socket this long at most.
constexpr int refusalDrainMs = 3000;
// Kept small: the socket's own buffer must not become the unbounded one.
constexpr qint64 connectionBufferBytes = 256 * 1024;

QByteArray httpReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Status";
    }
}

QByteArray httpHead(int status, const QByteArray& contentType, qsizetype bodySize, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    out += "Cache-Control: no-store\r\nContent-Length: " + QByteArray::number(bodySize) + "\r\n";
    if (close)
        out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

QByteArray httpResponse(int status, const QByteArray& contentType, const QByteArray& body, bool close)
{
    return httpHead(status, contentType, body.size(), close) + body;
}

QByteArray httpErrorResponse(int status, const QString& statusName, const QString& message)
{
    return httpResponse(status, "application/json; charset=UTF-8",
                    googleErrorBody(ApiError(status, statusName, message)), true);
}

} // namespace

HttpConnection::HttpConnection(QTcpSocket* socket, Backend& backend, QObject* parent)
    : HttpConnection(socket, [&backend](const ApiRequest& request) { return backend.handle(request); },
                     Backend::maxBodyBytes, parent)
{
}

HttpConnection::HttpConnection(QTcpSocket* socket, Handler handler, qint64 maxBodyBytes, QObject* parent,
                               Offload offload)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_reader(maxBodyBytes)
    , m_offload(std::move(offload))
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(connectionBufferBytes);
    // Every answer is written whole at once: nothing is gained by holding its last segment back.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_drain.setSingleShot(true);
    connect(&m_drain, &QTimer::timeout, m_socket, &QTcpSocket::abort);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        // Once the refusal is out, tell the client we are done writing; keep reading to drain.
        if (m_draining && m_socket->bytesToWrite() == 0)
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
    });
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

void HttpConnection::refuseBusy(QTcpSocket* socket, int open)
{
    qWarning().noquote() << QStringLiteral("[localbackend] refused a connection: %1 already open").arg(open);
    socket->write(httpErrorResponse(503, QStringLiteral("UNAVAILABLE"), QStringLiteral("Too many open connections.")));
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

void HttpConnection::onDisconnected()
{
    if (m_waiting)
        m_closeAfterWait = true;
    else
        deleteLater();
}

void HttpConnection::onReadyRead()
{
    // What comes meanwhile stays in the socket's bounded buffer.
    if (m_waiting)
        return;
    if (m_draining) {
        while (m_socket->bytesAvailable() > 0)
            m_socket->skip(m_socket->bytesAvailable());
        return;
    }
    while (m_socket->state() == QAbstractSocket::ConnectedState) {
        if (m_reader.state() == HttpRequestReader::State::NeedMore) {
            const QByteArray chunk = m_socket->read(qMin<qsizetype>(m_reader.room(), connectionBufferBytes));
            if (chunk.isEmpty())
                return;
            m_reader.feed(chunk);
        }
        switch (m_reader.state()) {
        case HttpRequestReader::State::NeedMore:
            if (m_reader.awaitsContinue() && !m_continueSent) {
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                m_continueSent = true;
            }
            break;
        case HttpRequestReader::State::Ready: {
            const ApiRequest& request = m_reader.request();
            const bool head = request.method == "HEAD";
            const bool keep = m_reader.keepAlive();
            if (m_offload.pool && m_offload.accepts(request)) {
                m_waiting = true;
                m_offload.pool->start([this, request = ApiRequest(request), handler = m_offload.handler, head, keep] {
                    ApiReply reply = handler(request);
                    QMetaObject::invokeMethod(
                        this,
                        [this, reply = std::move(reply), head, keep] {
                            m_waiting = false;
                            if (m_closeAfterWait) {
                                deleteLater();
                                return;
                            }
                            answer(reply, head, keep);
                            if (keep)
                                onReadyRead();
                        },
                        Qt::QueuedConnection);
                });
                return;
            }
            answer(m_handler(request), head, keep);
            if (!keep)
                return;
            break;
        }
        case HttpRequestReader::State::Refused:
            refuse();
            return;
        }
    }
}

void HttpConnection::answer(const ApiReply& reply, bool head, bool keep)
{
    // Head and body go out as two writes into the socket's buffer: a large body is not copied once more.
    m_socket->write(httpHead(reply.status, reply.contentType, reply.body.size(), !keep));
    if (!head)
        m_socket->write(reply.body);
    if (!keep) {
        m_socket->disconnectFromHost();
        return;
    }
    m_continueSent = false;
    m_reader.next();
}

void HttpConnection::refuse()
{
    const int status = m_reader.refusalStatus();
    qWarning().noquote() << QStringLiteral("[localbackend] refused a request: %1 %2")
                                .arg(status)
                                .arg(m_reader.refusalMessage());
    m_draining = true;
    m_socket->write(httpErrorResponse(status, status == 503 ? QStringLiteral("UNAVAILABLE") : QStringLiteral("INVALID_ARGUMENT"),
                                  m_reader.refusalMessage()));
    m_drain.start(refusalDrainMs);
    onReadyRead();
}
