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
class WriteTurns;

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
    // Takes the requests answered on this thread in turns; without it each is answered at once.
    WriteTurns* turns = nullptr;
};

// How long a connection may take over a request's head, from its first byte
// however slowly the lines come, over its body once the head is in, and how
// long it may stay idle between requests; and how long it may hold its place
// without being answered before it gives way to a newcomer when all are taken.
struct HttpTimeouts
{
    int headMs = 10000;
    int bodyMs = 10000;
    int idleMs = 30000;
    int slotMs = 250;
    // The defaults, or BRIVANA_HTTP_HEAD_MS, _BODY_MS, _IDLE_MS and _SLOT_MS when set.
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
    // connection gives way to a new one first when the connections are all taken.
    bool yieldsToNewcomers() const;
    // Nothing of it is being answered and it has held its place for `slotMs`
    // (idle, over a request, or with answers its client does not read): it
    // gives way to a newcomer when the connections are all taken.
    bool givesWay(qint64 nowMs, int slotMs) const;
    // Since when it has been waiting: for a request, for the rest of one, or for its client to read.
    qint64 waitingSinceMs() const { return m_waitingSince; }
    void evict();

    // Unsent answers past this stop the connection reading its next request.
    static constexpr qint64 outputBoundBytes = 1024 * 1024;

private:
    void rearm();
    void onRequestTimeout();
    void onIdleTimeout();
    // Its client has not read enough of the answers so far to be given more.
    bool outputHeld() const;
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
    bool m_bodyTimed = false;
    bool m_answeredOnce = false;
    bool m_paused = false;
    qint64 m_waitingSince = 0;
};
