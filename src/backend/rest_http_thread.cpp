#include "backend/rest_http_thread.h"

#include "core/json.h"
#include "core/memoria_heap.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

std::atomic<int> RestHttpThread::s_inFlight{0};

namespace {

constexpr auto kRiposoPrimaDiRestituire = std::chrono::seconds(20);

bool isConnectionError(QNetworkReply::NetworkError e)
{
    // 1..99: connection level, 101..199: proxy; higher codes come with an HTTP status.
    return (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError) ||
           (e >= QNetworkReply::ProxyConnectionRefusedError && e < QNetworkReply::ContentAccessDenied);
}

// Errors after which a request certainly never reached the server.
bool neverSent(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

bool mayRepeat(const RestRequest& r)
{
    return r.repeatable || r.method == "GET" || r.method == "HEAD" || r.method == "DELETE";
}

// A body the HTTP layer can read once and never rewind. Qt's HTTP/1.1 layer
// sends a request again on a fresh connection when the first closed before an
// answer; with this body it must give up (ContentReSendError) instead.
class OneShotBody : public QIODevice
{
public:
    OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_data.size() && QIODevice::bytesAvailable() == 0; }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = std::min(max, qint64(m_data.size()) - m_read);
        if (n <= 0)
            return -1;
        memcpy(out, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

QNetworkRequest networkRequest(const RestRequest& r)
{
    QNetworkRequest req(r.url);
    req.setTransferTimeout(int(r.timeout.count()));
    if (!r.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, r.contentType);
    if (r.bearer)
        req.setRawHeader("Authorization", "Bearer " + r.bearer->toUtf8());
    for (const auto& [name, value] : r.headers)
        req.setRawHeader(name, value);
    return req;
}

// Moves what the reply has read so far into `body`. A large answer is taken as
// it comes, into one block sized from its length with the parser's room after
// it: it is neither held twice (Qt's buffer and a copy) nor copied again to be read.
void drain(QNetworkReply* reply, QByteArray& body)
{
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (body.isEmpty()) {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > available)
            body.reserve(qsizetype(length) + Json::roomToReadInPlace());
    }
    const qsizetype at = body.size();
    body.resize(at + qsizetype(available));
    const qint64 read = reply->read(body.data() + at, available);
    body.resize(at + qsizetype(std::max<qint64>(read, 0)));
}

// Hands what the reply has read so far to the request's reader of the body,
// part by part; once the reader has failed, the rest is dropped.
void stream(QNetworkReply* reply, RestExchange* exchange)
{
    char part[64 * 1024];
    for (;;) {
        const qint64 read = reply->read(part, sizeof part);
        if (read <= 0 || exchange->answerFailure)
            return;
        try {
            exchange->request.onBody(part, qsizetype(read));
        } catch (...) {
            exchange->answerFailure = std::current_exception();
        }
    }
}

bool streamed(QNetworkReply* reply, const RestExchange* exchange)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return exchange->request.onBody && status.isValid() && status.toInt() < 400;
}

void take(QNetworkReply* reply, RestExchange* exchange)
{
    if (streamed(reply, exchange))
        stream(reply, exchange);
    else
        drain(reply, exchange->response.body);
}

} // namespace

RestHttpThread& RestHttpThread::instance()
{
    static QMutex lock;
    static QPointer<RestHttpThread> current;
    QMutexLocker locked(&lock);
    if (!current) {
        auto* thread = new RestHttpThread;
        // Owned by the application, so it stops before the application goes.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            thread->moveToThread(app->thread());
            thread->setParent(app);
        }
        thread->setObjectName(QStringLiteral("rest-http"));
        thread->start();
        current = thread;
    }
    return *current;
}

RestHttpThread::RestHttpThread() : m_inbox(new QObject)
{
    m_inbox->moveToThread(this);
}

RestHttpThread::~RestHttpThread()
{
    quit();
    wait();
    // What was still on its way is dropped with the application: those callers never resume.
    s_inFlight = 0;
}

void RestHttpThread::post(RestExchange* exchange)
{
    s_inFlight.fetch_add(1);
    QMetaObject::invokeMethod(
        m_inbox, [this, exchange] { begin(exchange); }, Qt::QueuedConnection);
}

void RestHttpThread::run()
{
    {
        QNetworkAccessManager manager;
        manager.setAutoDeleteReplies(false);
        m_manager = &manager;
        // The heap keeps what a load freed for the next one; once nothing has
        // been asked for a while, it goes back to the system.
        QTimer riposo;
        riposo.setSingleShot(true);
        riposo.setInterval(kRiposoPrimaDiRestituire);
        QObject::connect(&riposo, &QTimer::timeout, [] { MemoriaHeap::restituisci(); });
        m_riposo = &riposo;
        exec();
        m_riposo = nullptr;
        for (auto it = m_running.cbegin(); it != m_running.cend(); ++it) {
            QObject::disconnect(it.key(), nullptr, m_inbox, nullptr);
            delete it.key();
        }
        m_running.clear();
        m_manager = nullptr;
    }
    delete m_inbox;
    m_inbox = nullptr;
}

void RestHttpThread::begin(RestExchange* exchange)
{
    const RestRequest& r = exchange->request;
    QNetworkRequest req = networkRequest(r);
    QNetworkReply* reply = nullptr;
    if (r.body.isEmpty() && r.method == "GET") {
        reply = m_manager->get(req);
    } else if (mayRepeat(r)) {
        reply = m_manager->sendCustomRequest(req, r.method, r.body);
    } else {
        // Unbuffered with a known length, so Qt streams from the device itself and cannot rewind it.
        req.setHeader(QNetworkRequest::ContentLengthHeader, r.body.size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OneShotBody(r.body, nullptr);
        reply = m_manager->sendCustomRequest(req, r.method, body);
        body->setParent(reply);
    }
    m_running.insert(reply, exchange);
    m_riposo->stop();
    QObject::connect(reply, &QNetworkReply::readyRead, m_inbox, [exchange, reply] { take(reply, exchange); });
    QObject::connect(reply, &QNetworkReply::finished, m_inbox, [this, reply] { finish(reply); });
}

void RestHttpThread::finish(QNetworkReply* reply)
{
    RestExchange* exchange = m_running.take(reply);
    reply->deleteLater();
    if (m_running.isEmpty())
        m_riposo->start();
    if (!exchange)
        return;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError)
        exchange->outcome = RestExchange::Outcome::TimedOut;
    else if ((isConnectionError(error) || !status.isValid()) && !mayRepeat(exchange->request) && !neverSent(error))
        exchange->outcome = RestExchange::Outcome::Uncertain;
    else if (isConnectionError(error) || !status.isValid())
        exchange->outcome = RestExchange::Outcome::Unreachable;
    else
        exchange->outcome = RestExchange::Outcome::Answered;
    exchange->response.status = status.isValid() ? status.toInt() : 0;
    if (reply->isOpen())
        take(reply, exchange);
    exchange->errorString = reply->errorString();
    if (exchange->outcome == RestExchange::Outcome::Answered && exchange->request.onAnswer &&
        !exchange->answerFailure) {
        try {
            exchange->request.onAnswer(exchange->response);
        } catch (...) {
            exchange->answerFailure = std::current_exception();
        }
    }
    QMetaObject::invokeMethod(
        exchange->callerContext,
        [exchange] {
            s_inFlight.fetch_sub(1);
            exchange->caller.resume();
        },
        Qt::QueuedConnection);
}
