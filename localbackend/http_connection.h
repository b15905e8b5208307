#pragma once

#include "localbackend/http_request_reader.h"

#include <QObject>
#include <QTimer>

#include <functional>

class Backend;
class QTcpSocket;
class QThreadPool;

// The requests a pool of threads may answer, and how; the others are answered
// on the connection's thread. The connection reads its next request only once
// the answer to the last one is out, so its answers keep their order.
struct HttpOffload
{
    std::function<bool(const ApiRequest&)> accepts;
    std::function<ApiReply(const ApiRequest&)> handler;
    QThreadPool* pool = nullptr;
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
                   Offload offload = {});

    // The answer to a connection over the limit, written before closing it.
    static void refuseBusy(QTcpSocket* socket, int open);

private:
    void onReadyRead();
    void answer(const ApiReply& reply, bool head, bool keep);
    void refuse();
    void onDisconnected();

    QTcpSocket* m_socket;
    Handler m_handler;
    HttpRequestReader m_reader;
    QTimer m_drain;
    bool m_draining = false;
    bool m_continueSent = false;
    Offload m_offload;
    // An answer is being made on the pool; the connection outlives it.
    bool m_waiting = false;
    bool m_closeAfterWait = false;
};
