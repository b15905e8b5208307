#pragma once

#include "localbackend/http_request_reader.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class Backend;
class QTcpSocket;
class QThreadPool;
class ReplySender;

// The requests a pool of threads may answer, and how; the others are answered
// on the connection's thread. The connection reads its next request only once
// the answer to the last one is out, so its answers keep their order.
struct HttpOffload
{
    std::function<bool(const ApiRequest&)> accepts;
    std::function<ApiReply(const ApiRequest&)> handler;
    QThreadPool* pool = nullptr;
    // Starts a request whose slow part runs elsewhere and calls the function
    // given, from any thread, with what answers it; false for the other requests.
    std::function<bool(const ApiRequest&, std::function<void(std::function<ApiReply()>)>)> slow;
    // Writes the large answers off this thread; without it they go through the socket.
    ReplySender* sender = nullptr;
};

// How long a connection may take over a request's head, from its first byte
// however slowly the lines come, and how long it may stay idle between requests.
struct HttpTimeouts
{
    int headMs = 10000;
    int idleMs = 30000;
    // The defaults, or BRIVANA_HTTP_HEAD_MS and BRIVANA_HTTP_IDLE_MS when set.
    static HttpTimeouts fromEnvironment();
};

// One client connection of the front end: reads requests through the bounded
// reader, answers each in turn (keep-alive and pipelining included) and, after a
// refusal, answers once and throws away what the client still sends for a short
// while, so the client can read the answer before the connection closes.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    // Answers one request; never throws.
    using Handler = std::function<ApiReply(const ApiRequest&)>;

    using Offload = HttpOffload;

    HttpConnection(QTcpSocket* socket, Backend& backend, QObject* parent = nullptr);
    HttpConnection(QTcpSocket* socket, Handler handler, qint64 maxBodyBytes, QObject* parent = nullptr,
                   Offload offload = {}, HttpTimeouts timeouts = {});

    // The answer to a connection over the limit, written before closing it.
    static void refuseBusy(QTcpSocket* socket, int open);

    // Not one request made whole yet, and nothing being answered: such a
    // connection gives way to a new one when the connections are all taken.
    bool yieldsToNewcomers() const;
    // Since when it has been waiting for a request, or for the rest of its head.
    qint64 waitingSinceMs() const { return m_waitingSince; }
    void evict();

private:
    void rearm();
    void onHeadTimeout();
    void onReadyRead();
    // False when the answer is still going out on the sender: the connection waits for it.
    bool answer(const ApiReply& reply, bool head, bool keep);
    void answered(bool keep);
    void sent(bool ok, bool keep);
    // Back from a wait on another thread: the answer, unless the client has gone.
    void resume(const std::function<ApiReply()>& reply, bool head, bool keep);
    void refuse();
    void onDisconnected();

    QTcpSocket* m_socket;
    Handler m_handler;
    HttpRequestReader m_reader;
    QTimer m_drain;
    bool m_draining = false;
    bool m_continueSent = false;
    Offload m_offload;
    // An answer is being made on the pool, or sent; the connection outlives it.
    bool m_waiting = false;
    bool m_closeAfterWait = false;
    HttpTimeouts m_timeouts;
    QTimer m_head;
    QTimer m_idle;
    bool m_headBegun = false;
    bool m_answeredOnce = false;
    qint64 m_waitingSince = 0;
};
