#pragma once

#include "localbackend/api_request.h"

#include <QByteArray>
#include <QString>

// Reads HTTP/1.1 requests from a connection's bytes with fixed bounds: a header
// block of at most maxHeaderBytes and a body of at most the given limit, refused
// from its Content-Length before any of it is read. Free of sockets, so it can
// be fed from anywhere (the front end, a fuzzer).
class HttpRequestReader
{
public:
    static constexpr qsizetype maxHeaderBytes = 64 * 1024;

    enum class State { NeedMore, Ready, Refused };

    explicit HttpRequestReader(qint64 maxBodyBytes);

    // Takes the next bytes of the connection; bytes past a ready request wait for next().
    State feed(const QByteArray& bytes);
    // How many bytes the reader takes now before it must answer: the caller reads no more.
    qsizetype room() const;
    State state() const { return m_state; }
    // Between requests or inside a request's head (not its body).
    bool readingHead() const { return m_state == State::NeedMore && m_phase == Phase::Head; }
    // Bytes taken and not yet part of an answered request.
    bool holdsBytes() const { return !m_buffer.isEmpty(); }
    // Drops the ready request and goes on with the bytes after it.
    State next();

    // Valid once Ready.
    const ApiRequest& request() const { return m_request; }
    bool keepAlive() const { return m_keepAlive; }
    // The client waits for "100 Continue" before it sends the body.
    bool awaitsContinue() const { return m_phase == Phase::Body && m_expectContinue; }

    // Valid once Refused.
    int refusalStatus() const { return m_refusalStatus; }
    const QString& refusalMessage() const { return m_refusalMessage; }

private:
    enum class Phase { Head, Body, Done };

    State parse();
    State parseHead(qsizetype headEnd);
    State refuse(int status, const QString& message);

    qint64 m_maxBodyBytes;
    QByteArray m_buffer;
    qsizetype m_scanFrom = 0;
    qsizetype m_bodyStart = 0;
    qint64 m_contentLength = 0;
    Phase m_phase = Phase::Head;
    State m_state = State::NeedMore;
    bool m_keepAlive = true;
    bool m_expectContinue = false;
    ApiRequest m_request;
    int m_refusalStatus = 0;
    QString m_refusalMessage;
};
