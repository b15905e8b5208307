#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QTcpSocket>

#include <memory>

// One request to the local backend on a raw connection of its own (from a
// given loopback address when asked), its answer gathered as it comes while
// the event loop runs: many of them stand open at once, as a flood of clients
// would, where QNetworkAccessManager keeps six a host.
class RawHttpCall
{
public:
    // Connects to `port` and sends the request; `close` asks the server to close after the answer.
    RawHttpCall(quint16 port, const QByteArray& method, const QString& path, const QByteArray& body,
                const QString& idToken, const QHostAddress& from = QHostAddress::LocalHost, bool close = true);

    // The next request on the same connection.
    void sendAgain(const QByteArray& method, const QString& path, const QByteArray& body, const QString& idToken,
                   bool close);

    // The whole answer is in (or the connection closed after some of it).
    bool done() const;
    int status() const; // -1 before the head is in
    QByteArray body() const;
    const QByteArray& received() const { return m_got; }

private:
    std::unique_ptr<QTcpSocket> m_socket = std::make_unique<QTcpSocket>();
    QByteArray m_got;
};
