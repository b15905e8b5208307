#include "localbackend/http_front_end.h"

#include "localbackend/backend.h"

#include <QDateTime>
#include <QTcpSocket>
#include <QThread>

HttpFrontEnd::HttpFrontEnd(Backend& backend, QObject* parent)
    : HttpFrontEnd([&backend](const ApiRequest& request) { return backend.handle(request); }, Backend::maxBodyBytes,
                   parent)
{
    // As many readers as cores, each with a connection of its own.
    m_readers.setMaxThreadCount(qBound(2, QThread::idealThreadCount(), 16));
    m_offload.accepts = &Backend::isRead;
    m_offload.handler = [&backend](const ApiRequest& request) { return backend.handleRead(request); };
    m_offload.pool = &m_readers;
    // As many senders as cores: each copies into the kernel about as fast as its
    // core does, and after a write tens of clients take a year's answer at once,
    // while the readers that made it are idle. Half as many left the large
    // answers' clients waiting a third longer.
    m_sender = std::make_unique<ReplySender>(qBound(2, QThread::idealThreadCount(), 8), m_timeouts.idleMs);
    m_offload.sender = m_sender.get();
    m_turns = std::make_unique<WriteTurns>();
    m_offload.turns = m_turns.get();
    m_offload.slow = [&backend](const ApiRequest& request, std::function<void(Backend::Finish)> done) {
        return backend.startSlow(request, std::move(done));
    };
    m_backend = &backend;
}

HttpFrontEnd::~HttpFrontEnd()
{
    // Answers still being made finish before the connections they return to go.
    if (m_backend)
        m_backend->stopSlowWork();
    m_readers.waitForDone();
}

HttpFrontEnd::HttpFrontEnd(HttpConnection::Handler handler, qint64 maxBodyBytes, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_maxBodyBytes(maxBodyBytes)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpFrontEnd::acceptPending);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &HttpFrontEnd::admitWaiting);
}

quint16 HttpFrontEnd::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port))
        return 0;
    return m_server.serverPort();
}

void HttpFrontEnd::acceptPending()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        if (m_waiting.size() >= maxWaiting) {
            HttpConnection::refuseBusy(socket, m_open);
            continue;
        }
        // What it sends while it waits stays in the socket's bounded buffer.
        socket->setReadBufferSize(HttpConnection::outputBoundBytes / 4);
        m_waiting.append(Waiting{socket, now});
    }
    admitWaiting();
}

void HttpFrontEnd::admitWaiting()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = m_waiting.begin(); it != m_waiting.end();) {
        QTcpSocket* socket = it->socket;
        if (socket->state() != QAbstractSocket::ConnectedState) {
            socket->deleteLater();
            it = m_waiting.erase(it);
        } else if (admit(socket)) {
            it = m_waiting.erase(it);
        } else if (now - it->sinceMs >= maxWaitingMs) {
            HttpConnection::refuseBusy(socket, m_open);
            it = m_waiting.erase(it);
        } else {
            ++it;
        }
    }
    // Those holding a place give way once they have held it long enough: look again soon.
    if (!m_waiting.isEmpty())
        m_retry.start(qBound(10, m_timeouts.slotMs / 5, 100));
}

bool HttpFrontEnd::admit(QTcpSocket* socket)
{
    const QString address = socket->peerAddress().toString();
    if (m_perAddress.value(address) >= maxPerAddress)
        evictIdle(address);
    else if (m_open >= maxConnections)
        evictIdle(QString());
    if (m_open >= maxConnections || m_perAddress.value(address) >= maxPerAddress)
        return false;
    ++m_open;
    ++m_perAddress[address];
    auto* connection = new HttpConnection(socket, m_handler, m_maxBodyBytes, this, m_offload, m_timeouts);
    m_addressOf.insert(connection, address);
    connect(connection, &QObject::destroyed, this, &HttpFrontEnd::forget);
    return true;
}

bool HttpFrontEnd::evictIdle(const QString& address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    HttpConnection* oldest = nullptr;
    for (auto it = m_addressOf.cbegin(); it != m_addressOf.cend(); ++it) {
        auto* c = static_cast<HttpConnection*>(it.key());
        if ((!address.isEmpty() && it.value() != address) || !c->givesWay(now, m_timeouts.slotMs))
            continue;
        if (!oldest || (c->yieldsToNewcomers() && !oldest->yieldsToNewcomers()) ||
            (c->yieldsToNewcomers() == oldest->yieldsToNewcomers() && c->waitingSinceMs() < oldest->waitingSinceMs()))
            oldest = c;
    }
    if (!oldest)
        return false;
    // Counted out now: the object itself goes on the next turn of the loop.
    forget(oldest);
    disconnect(oldest, &QObject::destroyed, this, &HttpFrontEnd::forget);
    oldest->evict();
    return true;
}

void HttpFrontEnd::forget(QObject* connection)
{
    const auto it = m_addressOf.find(connection);
    if (it == m_addressOf.end())
        return;
    if (--m_perAddress[it.value()] <= 0)
        m_perAddress.remove(it.value());
    m_addressOf.erase(it);
    --m_open;
}
