#include "localbackend/http_front_end.h"

#include "localbackend/http_connection.h"

#include <QTcpSocket>

HttpFrontEnd::HttpFrontEnd(Backend& backend, QObject* parent) : QObject(parent), m_backend(backend)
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
        auto* connection = new HttpConnection(socket, m_backend, this);
        connect(connection, &QObject::destroyed, this, [this] { --m_open; });
    }
}
