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
}

HttpFrontEnd::~HttpFrontEnd()
{
    // Answers still being made finish before the connections they return to go.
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
        if (m_open >= maxConnections) {
            HttpConnection::refuseBusy(socket, m_open);
            continue;
        }
        ++m_open;
        auto* connection = new HttpConnection(socket, m_handler, m_maxBodyBytes, this, m_offload);
        connect(connection, &QObject::destroyed, this, [this] { --m_open; });
    }
}
