#include "localbackend/http_front_end.h"

#include "localbackend/backend.h"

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
    m_sender = std::make_unique<ReplySender>(qBound(2, QThread::idealThreadCount() / 2, 4), m_timeouts.idleMs);
    m_offload.sender = m_sender.get();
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
}

quint16 HttpFrontEnd::listen(const QHostAddress& address, quint16 port)
{
    if (!m_server.listen(address, port))
        return 0;
    return m_server.serverPort();
}

void HttpFrontEnd::acceptPending()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        const QString address = socket->peerAddress().toString();
        if (m_perAddress.value(address) >= maxPerAddress)
            evictIdle(address);
        else if (m_open >= maxConnections)
            evictIdle(QString());
        if (m_open >= maxConnections || m_perAddress.value(address) >= maxPerAddress) {
            HttpConnection::refuseBusy(socket, m_open);
            continue;
        }
        ++m_open;
        ++m_perAddress[address];
        auto* connection = new HttpConnection(socket, m_handler, m_maxBodyBytes, this, m_offload, m_timeouts);
        m_addressOf.insert(connection, address);
        connect(connection, &QObject::destroyed, this, &HttpFrontEnd::forget);
    }
}

bool HttpFrontEnd::evictIdle(const QString& address)
{
    HttpConnection* oldest = nullptr;
    for (auto it = m_addressOf.cbegin(); it != m_addressOf.cend(); ++it) {
        auto* c = static_cast<HttpConnection*>(it.key());
        if ((!address.isEmpty() && it.value() != address) || !c->yieldsToNewcomers())
            continue;
        if (!oldest || c->waitingSinceMs() < oldest->waitingSinceMs())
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
