#include "localbackend/http_connection.h"

#include "localbackend/answer_body.h"
#include "localbackend/answer_budget.h"
#include "localbackend/api_error.h"
#include "localbackend/backend.h"
#include "localbackend/reply_sender.h"
#include "localbackend/request_origin.h"
#include "localbackend/write_turns.h"

#include <QDateTime>
#include <QDebug>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/socket.h>

namespace {

// What the reader refused for keeps reading off the socket this long at most.
constexpr int refusalDrainMs = 3000;
// Kept small: the socket's own buffer must not become the unbounded one.
constexpr qint64 connectionBufferBytes = 256 * 1024;
// Smaller answers go out in one call on this thread, cheaper than a hand-over.
constexpr qsizetype sendOffBytes = 256 * 1024;

QByteArray httpReason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 417:
        return "Expectation Failed";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

QByteArray httpHead(int status, const QByteArray& contentType, qsizetype bodySize, bool close,
                    const QList<QPair<QByteArray, QByteArray>>& headers = {})
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + httpReason(status) + "\r\n";
    if (!contentType.isEmpty())
        out += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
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

int environmentMs(const char* name, int fallback)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(name, &ok);
    return ok && ms > 0 ? ms : fallback;
}

} // namespace

HttpTimeouts HttpTimeouts::fromEnvironment()
{
    HttpTimeouts t;
    t.headMs = environmentMs("BRIVANA_HTTP_HEAD_MS", t.headMs);
    t.bodyMs = environmentMs("BRIVANA_HTTP_BODY_MS", t.bodyMs);
    t.idleMs = environmentMs("BRIVANA_HTTP_IDLE_MS", t.idleMs);
    t.slotMs = environmentMs("BRIVANA_HTTP_SLOT_MS", t.slotMs);
    return t;
}

HttpConnection::HttpConnection(QTcpSocket* socket, Backend& backend, QObject* parent)
    : HttpConnection(
          socket, [&backend](const ApiRequest& request) { return backend.handle(request); }, Backend::maxBodyBytes,
          parent)
{}

HttpConnection::HttpConnection(QTcpSocket* socket, Handler handler, qint64 maxBodyBytes, QObject* parent,
                               Offload offload, HttpTimeouts timeouts)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_reader(maxBodyBytes)
    , m_offload(std::move(offload))
    , m_timeouts(timeouts)
{
    m_head.setSingleShot(true);
    m_idle.setSingleShot(true);
    connect(&m_head, &QTimer::timeout, this, &HttpConnection::onRequestTimeout);
    connect(&m_idle, &QTimer::timeout, this, &HttpConnection::onIdleTimeout);
    m_waitingSince = QDateTime::currentMSecsSinceEpoch();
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
        if (m_draining) {
            if (m_socket->bytesToWrite() == 0)
                ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
            return;
        }
        if (!m_paused)
            return;
        // The client reads: it has its idle time again to read the rest.
        m_idle.start(m_timeouts.idleMs);
        if (!outputHeld()) {
            m_paused = false;
            onReadyRead();
        }
    });
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    rearm();
}

bool HttpConnection::yieldsToNewcomers() const
{
    return !m_answeredOnce && !m_waiting && !m_draining && m_reader.readingHead();
}

bool HttpConnection::givesWay(qint64 nowMs, int slotMs) const
{
    // One being answered is left alone: its answer comes back to it from another thread.
    if (m_waiting || m_draining)
        return false;
    return yieldsToNewcomers() || nowMs - m_waitingSince >= slotMs;
}

bool HttpConnection::outputHeld() const
{
    return m_socket->bytesToWrite() > outputBoundBytes;
}

void HttpConnection::evict()
{
    m_head.stop();
    m_idle.stop();
    m_socket->abort();
    deleteLater();
}

void HttpConnection::rearm()
{
    const bool open = m_socket->state() == QAbstractSocket::ConnectedState;
    if (!open || m_waiting || m_draining) {
        m_head.stop();
        m_idle.stop();
        m_bodyTimed = false;
        return;
    }
    if (m_paused || m_reader.state() != HttpRequestReader::State::NeedMore) {
        // Waiting for the client to read what it was answered: it has the idle time for that.
        m_head.stop();
        m_bodyTimed = false;
        if (!m_idle.isActive())
            m_idle.start(m_timeouts.idleMs);
        return;
    }
    if (!m_reader.readingHead()) {
        // The body has its own time from the end of the head, however slowly it comes.
        m_idle.stop();
        if (!m_bodyTimed) {
            m_bodyTimed = true;
            m_head.start(m_timeouts.bodyMs);
        }
        return;
    }
    if (m_headBegun || m_reader.holdsBytes()) {
        if (!m_headBegun) {
            m_headBegun = true;
            m_waitingSince = QDateTime::currentMSecsSinceEpoch();
        }
        m_idle.stop();
        if (!m_head.isActive() || m_bodyTimed) {
            m_bodyTimed = false;
            m_head.start(m_timeouts.headMs);
        }
        return;
    }
    m_head.stop();
    m_bodyTimed = false;
    if (!m_idle.isActive())
        m_idle.start(m_timeouts.idleMs);
}

void HttpConnection::onRequestTimeout()
{
    if (m_draining || m_waiting || m_reader.state() != HttpRequestReader::State::NeedMore)
        return;
    const bool head = m_reader.readingHead();
    qWarning().noquote() << QStringLiteral("[localbackend] closed a connection: request %1 not complete in %2 ms")
                                .arg(head ? QStringLiteral("head") : QStringLiteral("body"))
                                .arg(head ? m_timeouts.headMs : m_timeouts.bodyMs);
    m_draining = true;
    m_socket->write(httpErrorResponse(408, QStringLiteral("DEADLINE_EXCEEDED"),
                                      head ? QStringLiteral("The request head did not arrive in time.")
                                           : QStringLiteral("The request body did not arrive in time.")));
    m_drain.start(refusalDrainMs);
    onReadyRead();
}

void HttpConnection::onIdleTimeout()
{
    // Nothing is owed to a client that asks nothing: the connection just closes.
    // One that reads none of its answers is cut: they would wait for it forever.
    if (m_socket->bytesToWrite() > 0) {
        qWarning().noquote() << QStringLiteral("[localbackend] closed a connection: the client read nothing for %1 ms")
                                    .arg(m_timeouts.idleMs);
        m_socket->abort();
        return;
    }
    m_socket->disconnectFromHost();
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
    const auto timers = qScopeGuard([this] { rearm(); });
    while (m_socket->state() == QAbstractSocket::ConnectedState) {
        // A client that does not read its answers is asked nothing more: what it
        // sends meanwhile waits in the bounded buffers, then in its own.
        if (outputHeld()) {
            m_paused = true;
            return;
        }
        if (m_reader.state() == HttpRequestReader::State::NeedMore) {
            const bool inHead = m_reader.readingHead();
            const QByteArray chunk = m_socket->read(qMin<qsizetype>(m_reader.room(), connectionBufferBytes));
            if (chunk.isEmpty())
                return;
            // Blank lines between requests count too: the head's clock runs from its first byte.
            if (inHead && !m_headBegun) {
                m_headBegun = true;
                m_waitingSince = QDateTime::currentMSecsSinceEpoch();
            }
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
            ApiRequest request = m_reader.request();
            request.clientAddress = m_socket->peerAddress().toString();
            const bool head = request.method == "HEAD";
            const bool keep = m_reader.keepAlive();
            m_headBegun = false;
            m_answeredOnce = true;
            if (const std::optional<ApiReply> refused = RequestOrigin::refusal(request, m_socket->localPort())) {
                if (!answer(*refused, head, keep) || !keep)
                    return;
                break;
            }
            // Whoever asks, by the credentials they send: a forged one only buys a quick refusal.
            const QByteArray turnKey = request.authorization.isEmpty() ? request.clientAddress.toUtf8()
                                                                       : request.authorization;
            if (m_offload.slow) {
                m_waiting = true;
                // The connection outlives the wait: only the front end's end takes it, after the workers.
                // What is left of the answer is made here in its turn, as a write would be.
                const bool started = m_offload.slow(request, [this, head, keep,
                                                              turnKey](std::function<ApiReply()> finish) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, finish = std::move(finish), head, keep, turnKey] {
                            if (!m_offload.turns) {
                                resume(finish, head, keep);
                                return;
                            }
                            m_offload.turns->add(turnKey, [this, finish, head, keep] { resume(finish, head, keep); });
                        },
                        Qt::QueuedConnection);
                });
                if (started)
                    return;
                m_waiting = false;
            }
            if (m_offload.pool && m_offload.accepts(request)) {
                m_waiting = true;
                m_offload.pool->start([this, request = ApiRequest(request), handler = m_offload.handler, head, keep] {
                    ApiReply reply = handler(request);
                    QMetaObject::invokeMethod(
                        this,
                        [this, reply = std::move(reply), head, keep] {
                            // No one will take it: the cache does not keep it for the next one either.
                            if (m_closeAfterWait && reply.room)
                                reply.room->abandon();
                            resume([&reply] { return reply; }, head, keep);
                        },
                        Qt::QueuedConnection);
                });
                return;
            }
            if (m_offload.turns) {
                m_waiting = true;
                m_offload.turns->add(turnKey, [this, request, head, keep] {
                    // Made even when the client has gone meanwhile: a write it sent whole is done.
                    const ApiReply reply = m_handler(request);
                    resume([&reply] { return reply; }, head, keep);
                });
                return;
            }
            if (!answer(m_handler(request), head, keep) || !keep)
                return;
            break;
        }
        case HttpRequestReader::State::Refused:
            refuse();
            return;
        }
    }
}

void HttpConnection::resume(const std::function<ApiReply()>& reply, bool head, bool keep)
{
    m_waiting = false;
    if (m_closeAfterWait) {
        deleteLater();
        return;
    }
    if (!answer(reply(), head, keep))
        return;
    if (keep)
        onReadyRead();
    else
        rearm();
}

bool HttpConnection::answer(const ApiReply& reply, bool head, bool keep)
{
    const qsizetype size = reply.bodySize();
    QByteArray top = httpHead(reply.status, reply.contentType, size, !keep, reply.headers);
    // Another descriptor may write only once the socket's own buffer (a 100 Continue) is out: the bytes keep their
    // order.
    if (m_offload.sender && !head && size >= sendOffBytes && m_socket->bytesToWrite() == 0 &&
        m_socket->state() == QAbstractSocket::ConnectedState) {
        // A descriptor of the sender's own: the socket may be closed meanwhile, the writes stay valid.
        const int fd = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) {
            m_waiting = true;
            m_offload.sender->send(
                fd, std::move(top), reply.sharedBody ? reply.sharedBody : AnswerBody::of(reply.body),
                [this, keep](bool ok) {
                    QMetaObject::invokeMethod(
                        this, [this, ok, keep] { sent(ok, keep); }, Qt::QueuedConnection);
                },
                reply.room);
            return false;
        }
    }
    // Head and body go out as separate writes into the socket's buffer: a large body is not copied once more.
    m_socket->write(top);
    if (!head && reply.sharedBody) {
        for (const AnswerBody::Span& span : reply.sharedBody->spans)
            m_socket->write(span.data, span.size);
    } else if (!head) {
        m_socket->write(reply.body);
    }
    answered(keep);
    return true;
}

void HttpConnection::answered(bool keep)
{
    if (!keep) {
        m_socket->disconnectFromHost();
        return;
    }
    m_continueSent = false;
    m_waitingSince = QDateTime::currentMSecsSinceEpoch();
    m_reader.next();
}

void HttpConnection::sent(bool ok, bool keep)
{
    m_waiting = false;
    if (m_closeAfterWait) {
        deleteLater();
        return;
    }
    if (!ok) {
        // Cut short mid-answer: the client cannot tell where the next one would begin.
        m_socket->abort();
        deleteLater();
        return;
    }
    answered(keep);
    if (keep)
        onReadyRead();
    else
        rearm();
}

void HttpConnection::refuse()
{
    const int status = m_reader.refusalStatus();
    qWarning().noquote()
        << QStringLiteral("[localbackend] refused a request: %1 %2").arg(status).arg(m_reader.refusalMessage());
    m_draining = true;
    m_socket->write(
        httpErrorResponse(status, status == 503 ? QStringLiteral("UNAVAILABLE") : QStringLiteral("INVALID_ARGUMENT"),
                          m_reader.refusalMessage()));
    m_drain.start(refusalDrainMs);
    onReadyRead();
}
