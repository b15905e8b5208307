#pragma once

#include "backend/rest_http.h"

#include <QHash>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <exception>

class QNetworkAccessManager;
class QTimer;
class QNetworkReply;

// One exchange on its way to the network thread and back. The caller's
// coroutine owns it; between hand-off and hand-back only the network thread touches it.
struct RestExchange
{
    enum class Outcome { Answered, TimedOut, Unreachable, Uncertain };

    RestRequest request;
    RestResponse response;
    Outcome outcome = Outcome::Unreachable;
    QString errorString;
    std::exception_ptr answerFailure; // what request.onBody or onAnswer threw
    std::coroutine_handle<> caller;
    QObject* callerContext = nullptr; // lives on the caller's thread
};

// The REST client's network thread: its own network manager, used by nothing
// else, so no request waits for the UI thread to finish painting. It stops
// and joins with the application.
class RestHttpThread : public QThread
{
public:
    static RestHttpThread& instance();
    ~RestHttpThread() override;

    // From any thread: sends the exchange, then resumes its caller on the
    // thread of its callerContext.
    void post(RestExchange* exchange);
    static int inFlight() { return s_inFlight.load(); }

protected:
    void run() override;

private:
    RestHttpThread();
    void begin(RestExchange* exchange);
    void finish(QNetworkReply* reply);

    QObject* m_inbox; // lives on the network thread
    QNetworkAccessManager* m_manager = nullptr;
    QTimer* m_riposo = nullptr; // lives on the network thread
    QHash<QNetworkReply*, RestExchange*> m_running;
    static std::atomic<int> s_inFlight;
};
