#pragma once

#include "localbackend/http_connection.h"
#include "localbackend/reply_sender.h"
#include "localbackend/write_turns.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class Backend;

// The HTTP side, a small HTTP/1.1 server of ours in place of QtHttpServer, which
// reads whole requests with no bound: headers and bodies are bounded here before
// they are buffered, and so is the number of open connections. Each request
// becomes an ApiRequest for the Backend. Writes are answered on this thread
// one at a time; document reads and queries on a pool of threads, each on its
// own reading connection; large answers are written by the sender's threads.
class HttpFrontEnd : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxConnections = 256;
    // No one address takes all: on loopback every client is the same one, so
    // past this its own connections that have asked nothing yet give way.
    static constexpr int maxPerAddress = 128;
    // Newcomers wait this long at most, this many at once, for a place to free.
    static constexpr int maxWaitingMs = 2000;
    static constexpr int maxWaiting = 64;

    explicit HttpFrontEnd(Backend& backend, QObject* parent = nullptr);
    // Another listener of the same kind with its own handler (the sandbox pages).
    HttpFrontEnd(HttpConnection::Handler handler, qint64 maxBodyBytes, QObject* parent = nullptr);
    ~HttpFrontEnd() override;

    // Gives the port bound, 0 on failure.
    quint16 listen(const QHostAddress& address, quint16 port);
    int openConnections() const { return m_open; }

private:
    void acceptPending();
    // Gives the waiting newcomers the places there are, or that holders give up.
    void admitWaiting();
    bool admit(QTcpSocket* socket);
    // Closes the connection from `address` (any, when empty) that gives way and
    // has waited longest, those that never asked anything first; false when there is none.
    bool evictIdle(const QString& address);
    void forget(QObject* connection);

    Backend* m_backend = nullptr;
    HttpConnection::Handler m_handler;
    qint64 m_maxBodyBytes;
    QThreadPool m_readers;
    HttpConnection::Offload m_offload;
    // Before the connections, which are children, go: nothing calls back into them after.
    std::unique_ptr<ReplySender> m_sender;
    std::unique_ptr<WriteTurns> m_turns;
    QTcpServer m_server;
    HttpTimeouts m_timeouts = HttpTimeouts::fromEnvironment();
    int m_open = 0;
    struct Waiting
    {
        QTcpSocket* socket;
        qint64 sinceMs;
    };
    QList<Waiting> m_waiting;
    QTimer m_retry;
    QHash<QObject*, QString> m_addressOf;
    QHash<QString, int> m_perAddress;
};
