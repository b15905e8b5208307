#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

// A loopback HTTP front of the local backend for tests: it records every
// request the client sends and forwards it, unless a scripted reply matches
// (a server error, a reply shape the backend never gives, or no reply at all).
class RecordingProxy : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;                     // path and query, as sent
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body{};
    };
    struct Reply
    {
        int status = 200;
        QByteArray body{};
        bool hang = false; // never answer
        int delayMs = 0;
        bool forwardSilently = false; // pass the request on, then never answer: it lands unheard
        // Close the connection without an answer, delayMs after the request came
        // in, or (with forwardSilently) once the backend has answered it.
        bool dropUnanswered = false;
    };

    explicit RecordingProxy(QUrl upstream = {});
    QUrl baseUrl() const;
    // Unscripted answers are passed on as their bytes come instead of once whole, so
    // the hop adds no wait of its own to a large answer (a bench's timings). `answered`
    // still comes before the client can have the whole answer: its last byte waits for it.
    void setRelayAsItComes(bool on) { m_relay = on; }

    // Requests whose method matches and whose target contains `part` get `reply`
    // (`times` of them, or all when negative). The latest script wins.
    void script(const QByteArray& method, const QByteArray& part, Reply reply, int times = -1);
    void clearScripts() { m_scripts.clear(); }
    // Closes the connections of requests scripted never to be answered, so a
    // client is not left holding them into the next test.
    void dropSilences();
    // Answers the requests scripted never to be answered, late, with `status` and `body`.
    void answerSilences(int status, const QByteArray& body);

    QList<Request> requests;
    // How many recorded requests have a target containing `part`.
    int count(const QByteArray& part) const;
    // The last request whose target contains `part`.
    Request last(const QByteArray& part) const;

    // Requests taken but not yet answered (scripted silences excepted: they never will be).
    int inFlight() const { return m_inFlight; }
    // Runs the event loop until every request is answered and the client, having
    // read the answers, sends nothing more; false when that takes over `timeoutMs`.
    bool waitIdle(int timeoutMs = 15000);

Q_SIGNALS:
    // The backend answered a forwarded request with `bytes` of body, about to be passed on.
    void answered(const QByteArray& method, const QByteArray& target, int status, qint64 bytes);

private:
    struct Script
    {
        QByteArray method;
        QByteArray part;
        Reply reply;
        int times;
    };
    void onConnection();
    void serve(class QTcpSocket* socket, const Request& request);
    // Passes the request to the backend; `done` gets its status, content type and body.
    void forward(const Request& request, std::function<void(int, const QByteArray&, const QByteArray&)> done);
    void relay(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QUrl m_upstream;
    QNetworkAccessManager m_forwarder;
    QList<Script> m_scripts;
    int m_inFlight = 0;
    bool m_relay = false;
    int m_silenced = 0; // scripted silences the client still waits on
    QList<QPointer<QTcpSocket>> m_silences;
};
