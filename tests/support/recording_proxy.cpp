/*
 * Listens on a loopback port, records the requests it receives and answers them from a script or
 * from the upstream server, or leaves them without an answer. onConnection() gathers bytes until
 * takeRequest() finds a whole request; serve() then takes the first script that fits, or passes
 * the request on through relay() or forward(). m_inFlight goes up once for a recorded request and
 * must come down once on whichever path ends it, because waitIdle() waits for it to reach zero.
 * All of this runs on signals and timers, so an event loop has to turn.
 */
#include "support/recording_proxy.h"

#include "backend/rest_http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDeadlineTimer>

#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The reason phrase is a fixed X, since clients go by the number. The close header tells the
// client that the connection will not take another request.
QByteArray replyHead(int status, const QByteArray& contentType, qint64 length)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    return head;
}

void writeReply(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body)
{
    socket->write(replyHead(status, contentType, body.size()) + body);
    // disconnectFromHost() sends the bytes still waiting before it closes; abort() would discard
    // them.
    socket->disconnectFromHost();
}

// A request's or an answer's head: its first line's words and its headers (lower-case
// names), `size` bytes with the blank line; none until the head is whole.
struct Head
{
    QList<QByteArray> first;
    QHash<QByteArray, QByteArray> headers;
    qsizetype size = 0;
};

std::optional<Head> readHead(const QByteArray& buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Head head{lines.first().trimmed().split(' '), {}, end + 4};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // The first colon splits, so a value such as localhost:8080 stays whole. A repeated name
        // keeps its last value.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            head.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return head;
}

// One complete request at the start of `buffer`, taken out of it.
bool takeRequest(QByteArray& buffer, RecordingProxy::Request& out)
{
    const std::optional<Head> head = readHead(buffer);
    if (!head || head->first.size() < 2)
        return false;
    const qsizetype length = head->headers.value("content-length", "0").toLongLong();
    // The buffer is left as it is, to be tried again when more bytes arrive: a head of 80 bytes
    // with a Content-Length of 20 needs 100.
    if (buffer.size() < head->size + length)
        return false;
    out = RecordingProxy::Request{head->first[0], head->first[1], head->headers, buffer.mid(head->size, length)};
    buffer.remove(0, head->size + length);
    return true;
}

} // namespace

RecordingProxy::RecordingProxy(QUrl upstream) : m_upstream(std::move(upstream))
{
    // Port 0 lets the system choose a free port, which baseUrl() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingProxy::onConnection);
}

QUrl RecordingProxy::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

void RecordingProxy::script(const QByteArray& method, const QByteArray& part, Reply reply, int times)
{
    // Put at the front, so a later script wins over an earlier one that fits the same request. A
    // negative count does not run out, as serve() lowers positive ones only.
    m_scripts.prepend(Script{method, part, std::move(reply), times});
}

int RecordingProxy::count(const QByteArray& part) const
{
    int n = 0;
    for (const Request& r : requests)
        n += r.target.contains(part) ? 1 : 0;
    return n;
}

RecordingProxy::Request RecordingProxy::last(const QByteArray& part) const
{
    // Goes from the newest back; a Request with empty fields means that none matched.
    for (qsizetype i = requests.size() - 1; i >= 0; --i) {
        if (requests[i].target.contains(part))
            return requests[i];
    }
    return {};
}

void RecordingProxy::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Both handlers share the buffer across calls, so it lives on the heap and is freed when
        // the connection ends.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            Request r;
            if (takeRequest(*buffer, r)) {
                requests.append(r);
                ++m_inFlight;
                serve(socket, r);
            }
        });
    }
}

void RecordingProxy::serve(QTcpSocket* socket, const Request& request)
{
    bool silent = false;
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        // A script that is used up stays in the list but no longer fits, so an older one behind it
        // can answer.
        if (it->method != request.method || !request.target.contains(it->part) || it->times == 0)
            continue;
        // Copied, because a delayed answer is sent after this call has returned, when the script
        // itself may have changed.
        const Reply reply = it->reply;
        if (it->times > 0)
            --it->times;
        if (reply.dropUnanswered) {
            QPointer<QTcpSocket> target(socket);
            // The upstream carries out the request, then the client's connection closes without a
            // byte: the case where a client cannot tell whether its call took effect.
            if (reply.forwardSilently) {
                forward(request, [target](int, const QByteArray&, const QByteArray&) {
                    if (target)
                        target->disconnectFromHost();
                });
                return;
            }
            // Here the upstream does not see the request, and the connection is cut after the
            // delay.
            QTimer::singleShot(reply.delayMs, this, [this, target] {
                --m_inFlight;
                if (target)
                    target->abort();
            });
            return;
        }
        if (reply.hang || reply.forwardSilently) {
            // The client waits on it until its time-out, or until dropSilences() closes the connection.
            ++m_silenced;
            m_silences.append(socket);
            // waitIdle() sets this count against the client's own calls in flight, so it has to
            // fall when the connection ends, whichever side closes it.
            connect(socket, &QTcpSocket::disconnected, this, [this] { --m_silenced; });
        }
        if (reply.hang) {
            // The proxy will do no more for this request; still counted, it would keep waitIdle()
            // from coming to rest.
            --m_inFlight;
            return;
        }
        if (reply.forwardSilently) {
            // Leaves the loop to reach forward() below. The flag keeps the answer from the client
            // and also rules out relay(), which writes to the client as it goes.
            silent = true;
            break;
        }
        QPointer<QTcpSocket> target(socket);
        QTimer::singleShot(reply.delayMs, this, [this, target, reply] {
            --m_inFlight;
            if (target)
                writeReply(target, reply.status, "application/json", reply.body);
        });
        return;
    }
    if (!m_upstream.isValid()) {
        --m_inFlight;
        writeReply(socket, 502, "text/plain", "no upstream");
        return;
    }
    if (m_relay && !silent) {
        relay(socket, request);
        return;
    }
    QPointer<QTcpSocket> target(socket);
    forward(request, [target, silent](int status, const QByteArray& type, const QByteArray& body) {
        // A status of 0 means that no HTTP answer came from the upstream, and the client gets 502
        // instead.
        if (target && !silent)
            writeReply(target, status ? status : 502, type, body);
    });
}

void RecordingProxy::relay(QTcpSocket* socket, const Request& request)
{
    // Straight over a socket of its own: through the access manager every answer would be
    // parsed, handed across its thread and copied once more on its way.
    auto* up = new QTcpSocket(this);
    QPointer<QTcpSocket> target(socket);
    // Progress of one relayed answer. The handlers below hold it through a shared pointer, so it
    // lives as long as they do.
    struct Passed
    {
        QByteArray head; // until it is whole
        bool started = false;
        int status = 0;
        qint64 length = -1;
        qint64 bytes = 0;
        char last = 0; // held back until `answered` has gone out
        bool holding = false;
        bool done = false;
    };
    auto passed = std::make_shared<Passed>();
    // Sends all but the newest byte: after "abc" and then "de", "abcd" has gone out and "e" is
    // held. A client that counts the body's bytes thus cannot have them all before finish() has
    // run.
    const auto pass = [target, passed](const char* data, qint64 size) {
        if (size <= 0 || !target)
            return;
        if (passed->holding)
            target->write(&passed->last, 1);
        target->write(data, size - 1);
        passed->last = data[size - 1];
        passed->holding = true;
    };
    // The last byte, a disconnect and a socket error can each lead here for the same answer;
    // `done` lets the first one through, so m_inFlight falls once.
    const auto finish = [this, up, request, target, passed] {
        if (passed->done)
            return;
        passed->done = true;
        --m_inFlight;
        up->deleteLater();
        if (!passed->started) {
            // No whole head with a length came: the answer as it stands, or a failed hop.
            Q_EMIT answered(request.method, request.target, passed->status, 0);
            if (target)
                writeReply(target, passed->status ? passed->status : 502, "text/plain", {});
            return;
        }
        // Emitted before the held byte goes out, so slots connected directly have run by the time
        // the client has the whole body.
        Q_EMIT answered(request.method, request.target, passed->status, passed->bytes);
        if (target) {
            if (passed->holding)
                target->write(&passed->last, 1);
            target->disconnectFromHost();
        }
    };
    connect(up, &QTcpSocket::readyRead, this, [up, target, passed, pass, finish] {
        QByteArray more = up->readAll();
        if (!passed->started) {
            passed->head += more;
            const std::optional<Head> head = readHead(passed->head);
            if (!head)
                return;
            passed->status = head->first.size() >= 2 ? head->first[1].toInt() : 0;
            passed->length = head->headers.value("content-length", "-1").toLongLong();
            // Without a length the end of the body cannot be told, so the client gets the status
            // with an empty body. abort() may already set off finish() through its signals; the
            // call after it then does nothing.
            if (passed->length < 0) {
                up->abort();
                finish();
                return;
            }
            if (target)
                target->write(replyHead(passed->status, head->headers.value("content-type"), passed->length));
            passed->started = true;
            // What came after the blank line is the start of the body and goes through the same
            // steps as later data.
            more = passed->head.mid(head->size);
            passed->head.clear();
        }
        // Bytes beyond the declared length are left out: with a length of 10, 8 passed and 5 new
        // ones, 2 are taken. A length of 0 finishes at once.
        const qint64 take = std::min<qint64>(more.size(), passed->length - passed->bytes);
        passed->bytes += take;
        pass(more.constData(), take);
        if (passed->bytes == passed->length)
            finish();
    });
    connect(up, &QTcpSocket::disconnected, this, finish);
    connect(up, &QTcpSocket::errorOccurred, this, [finish](QAbstractSocket::SocketError) { finish(); });
    connect(up, &QTcpSocket::connected, this, [this, up, request] {
        QByteArray out = request.method + ' ' + request.target + " HTTP/1.1\r\nHost: " + m_upstream.host().toUtf8() +
                         ':' + QByteArray::number(m_upstream.port()) + "\r\n";
        // Of the client's headers just these two go on, as in forward(); the length is written
        // anew from the recorded body.
        for (const QByteArray& name : {QByteArray("content-type"), QByteArray("authorization")}) {
            if (request.headers.contains(name))
                out += name + ": " + request.headers.value(name) + "\r\n";
        }
        out += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\nConnection: close\r\n\r\n";
        up->write(out + request.body);
    });
    up->connectToHost(m_upstream.host(), quint16(m_upstream.port()));
}

void RecordingProxy::forward(const Request& request,
                             std::function<void(int, const QByteArray&, const QByteArray&)> done)
{
    // Joined in encoded form, so an escape such as %2F in the target is not turned into a slash on
    // the way.
    QNetworkRequest forward(QUrl::fromEncoded(m_upstream.toEncoded() + request.target));
    for (const QByteArray& name : {QByteArray("content-type"), QByteArray("authorization")}) {
        if (request.headers.contains(name))
            forward.setRawHeader(name, request.headers.value(name));
    }
    QNetworkReply* reply = m_forwarder.sendCustomRequest(forward, request.method, request.body);
    connect(reply, &QNetworkReply::finished, this, [this, reply, request, done = std::move(done)] {
        --m_inFlight;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        // Comes before done(), so slots connected directly run before the client is answered, as
        // in relay().
        Q_EMIT answered(request.method, request.target, status, body.size());
        done(status, type, body);
    });
}

void RecordingProxy::dropSilences()
{
    // The list is swapped out first, so handlers that abort() sets off cannot change it during the
    // loop. Sockets already deleted read as null and are passed over.
    const QList<QPointer<QTcpSocket>> held = std::exchange(m_silences, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket)
            socket->abort();
    }
}

void RecordingProxy::answerSilences(int status, const QByteArray& body)
{
    // Swapped out as in dropSilences(), but a connection that is still there gets a late answer
    // before it closes.
    const QList<QPointer<QTcpSocket>> held = std::exchange(m_silences, {});
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket)
            writeReply(socket, status, "application/json", body);
    }
}

bool RecordingProxy::waitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Quiet means: nothing in flight, and several polls of the event loop after the
    // last answer (the client reads it, and may ask again) bring no new request.
    int quietTurns = 0;
    qsizetype seen = requests.size();
    while (!deadline.hasExpired()) {
        QEventLoop poll;
        QTimer::singleShot(5, &poll, &QEventLoop::quit);
        poll.exec();
        // A nested loop does not delete objects whose deleteLater() was called outside it, so
        // their deletion is forced here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The client's own count also covers an answer read but not yet handed to its caller.
        if (m_inFlight > 0 || RestHttp::inFlight() > m_silenced || requests.size() != seen) {
            seen = requests.size();
            quietTurns = 0;
            continue;
        }
        // Five quiet polls of 5 ms are needed in a row, so even an idle proxy takes about 25 ms to
        // give true, and a time-out of 10 ms gives false.
        if (++quietTurns >= 5)
            return true;
    }
    return false;
}
