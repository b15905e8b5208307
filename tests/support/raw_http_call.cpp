/*
 * Writes HTTP/1.1 requests by hand on one loopback socket and gathers the answer in a buffer from
 * the readyRead signal, so an event loop has to run while done() is polled. sendAgain() empties
 * that buffer, so the earlier answer must be complete and read by then.
 */
#include "support/raw_http_call.h"

RawHttpCall::RawHttpCall(quint16 port, const QByteArray& method, const QString& path, const QByteArray& body,
                         const QString& idToken, const QHostAddress& from, bool close)
{
    QObject::connect(m_socket.get(), &QTcpSocket::readyRead, m_socket.get(), [this] { m_got += m_socket->readAll(); });
    if (from != QHostAddress::LocalHost)
        m_socket->bind(from);
    // The request is written before the connection stands; QTcpSocket buffers it until then.
    m_socket->connectToHost(QHostAddress::LocalHost, port);
    sendAgain(method, path, body, idToken, close);
}

void RawHttpCall::sendAgain(const QByteArray& method, const QString& path, const QByteArray& body,
                            const QString& idToken, bool close)
{
    m_got.clear();
    QByteArray out = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (close)
        out += "Connection: close\r\n";
    if (!idToken.isEmpty())
        out += "Authorization: Bearer " + idToken.toUtf8() + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_socket->write(out);
}

bool RawHttpCall::done() const
{
    const qsizetype end = m_got.indexOf("\r\n\r\n");
    if (end < 0)
        return m_socket->state() != QAbstractSocket::ConnectedState && !m_got.isEmpty();
    // Without a Content-Length the answer counts as done with its head.
    qsizetype length = 0;
    for (const QByteArray& line : m_got.left(end).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    return m_got.size() >= end + 4 + length;
}

int RawHttpCall::status() const
{
    // The code follows nine characters: "HTTP/1.1 404" gives 404.
    return m_got.startsWith("HTTP/1.1 ") ? m_got.mid(9, 3).toInt() : -1;
}

QByteArray RawHttpCall::body() const
{
    return m_got.mid(m_got.indexOf("\r\n\r\n") + 4);
}
