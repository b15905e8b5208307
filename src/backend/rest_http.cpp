/*
 * Lets a coroutine await an HTTP exchange that runs on the network thread. send keeps the exchange
 * in its own frame, HandOff suspends it and posts the exchange, and once resumed send turns the
 * recorded outcome into a response or an exception. Log lines and network error texts have the
 * query removed first.
 */
#include "backend/rest_http.h"

#include "backend/rest_exceptions.h"
#include "backend/rest_http_thread.h"

#include <QDebug>

#include <atomic>
#include <memory>

namespace RestHttp {
namespace {

// Qt's messages may quote the whole address; the query never leaves this file.
QString sanitised(QString message, const QUrl& url)
{
    // Whole addresses go first, in both spellings, while they still match; a query quoted alone is
    // replaced after that. The empty check matters because replacing an empty string would insert
    // the mark between all characters.
    message.replace(url.toString(), loggable(url));
    message.replace(url.toString(QUrl::FullyEncoded), loggable(url));
    const QString query = url.query(QUrl::FullyDecoded);
    if (!query.isEmpty())
        message.replace(query, QStringLiteral("…"));
    return message;
}

// Suspends the caller until the network thread hands the exchange back.
class HandOff
{
public:
    explicit HandOff(RestExchange* exchange) : m_exchange(exchange) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller)
    {
        // Stored before posting: from post on, the exchange belongs to the network thread until
        // the caller is resumed.
        m_exchange->caller = caller;
        RestHttpThread::instance().post(m_exchange);
    }
    void await_resume() const noexcept {}

private:
    RestExchange* m_exchange;
};

} // namespace

QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

namespace {
// Atomic because answers may be read on several threads at once.
std::atomic<int> s_stillReading{0};
} // namespace

StillReading::StillReading()
{
    s_stillReading.fetch_add(1);
}

StillReading::~StillReading()
{
    s_stillReading.fetch_sub(1);
}

int inFlight()
{
    // The two counters are read one after the other, so the sum is not a single snapshot while
    // exchanges are moving.
    return RestHttpThread::inFlight() + s_stillReading.load();
}

QCoro::Task<RestResponse> send(RestRequest request)
{
    auto exchange = std::make_unique<RestExchange>();
    exchange->request = std::move(request);
    // Created here so that it lives on the calling thread. The resumption is queued to it, so that
    // thread must run an event loop or the coroutine stays suspended.
    exchange->callerContext = new QObject;
    co_await HandOff(exchange.get());
    // Resumed from an event of this very object: it may go only afterwards.
    exchange->callerContext->deleteLater();

    const RestRequest& sent = exchange->request;
    const QString where = QString::fromLatin1(sent.method) + u' ' + loggable(sent.url);
    switch (exchange->outcome) {
    case RestExchange::Outcome::TimedOut: {
        // Whole seconds, rounded down: 25000 ms reads as 25, 1500 ms as 1.
        const qint64 seconds = sent.timeout.count() / 1000;
        qWarning().noquote() << "[rest]" << where << "time-out after" << seconds << "s";
        throw RestTimeoutException(QStringLiteral("nessuna risposta dal server entro %1 secondi").arg(seconds));
    }
    case RestExchange::Outcome::Unreachable: {
        const QString message = sanitised(exchange->errorString, sent.url);
        qWarning().noquote() << "[rest]" << where << "network error:" << message;
        throw RestNetworkException(message);
    }
    case RestExchange::Outcome::Uncertain: {
        // Only the log gets the network layer's text; the exception carries a fixed message saying
        // the request may have arrived.
        const QString message = sanitised(exchange->errorString, sent.url);
        qWarning().noquote() << "[rest]" << where << "connection lost before the answer:" << message;
        throw RestUncertainException(
            QStringLiteral("la connessione si è interrotta prima della risposta: non è certo che il server "
                           "abbia ricevuto la richiesta"));
    }
    case RestExchange::Outcome::Answered:
        break;
    }
    // Reached only for an answered exchange: if the connection also failed, that error is thrown
    // and the reader's exception is dropped.
    if (exchange->answerFailure)
        std::rethrow_exception(exchange->answerFailure);
    RestResponse response = std::move(exchange->response);
    co_return response;
}

} // namespace RestHttp
