#include "backend/rest_http_thread.h"

#include <QCoreApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

std::atomic<int> RestHttpThread::s_inFlight{0};

namespace {

bool isConnectionError(QNetworkReply::NetworkError e)
{
    // 1..99: connection level, 101..199: proxy; higher codes come with an HTTP status.
    return (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError)
           || (e >= QNetworkReply::ProxyConnectionRefusedError && e < QNetworkReply::ContentAccessDenied);
}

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
    QMetaObject::invokeMethod(m_inbox, [this, exchange] { begin(exchange); }, Qt::QueuedConnection);
}

void RestHttpThread::run()
{
    {
        QNetworkAccessManager manager;
        manager.setAutoDeleteReplies(false);
        m_manager = &manager;
        exec();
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
    const QNetworkRequest req = networkRequest(r);
    QNetworkReply* reply = r.body.isEmpty() && r.method == "GET" ? m_manager->get(req)
                                                                 : m_manager->sendCustomRequest(req, r.method, r.body);
    m_running.insert(reply, exchange);
    QObject::connect(reply, &QNetworkReply::finished, m_inbox, [this, reply] { finish(reply); });
}

void RestHttpThread::finish(QNetworkReply* reply)
{
    RestExchange* exchange = m_running.take(reply);
    reply->deleteLater();
    if (!exchange)
        return;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError)
        exchange->outcome = RestExchange::Outcome::TimedOut;
    else if (isConnectionError(error) || !status.isValid())
        exchange->outcome = RestExchange::Outcome::Unreachable;
    else
        exchange->outcome = RestExchange::Outcome::Answered;
    exchange->response.status = status.isValid() ? status.toInt() : 0;
    if (reply->isOpen())
        exchange->response.body = reply->readAll();
    exchange->errorString = reply->errorString();
    if (exchange->outcome == RestExchange::Outcome::Answered && exchange->request.onAnswer) {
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
