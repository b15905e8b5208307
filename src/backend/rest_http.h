#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

struct RestResponse;

// One HTTP exchange with the backend.
struct RestRequest
{
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::optional<QString> bearer;
    std::chrono::milliseconds timeout{25000};
    // Further raw headers (name, value), such as a User-Agent.
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Whether the HTTP layer may send it again after a dropped connection. GET,
    // HEAD and DELETE always may; anything else (a create, a commit, a function
    // call) reaches the server at most once unless it is marked as a read.
    bool repeatable = false;
    // Runs on the network thread once the whole answer is in, before the caller
    // resumes, so a large answer is read into plain values off the UI thread. It
    // may take the body; it must touch nothing but what it captures. What it
    // throws reaches the caller.
    std::function<void(RestResponse&)> onAnswer;
    // Takes the body of an answer below 400 part by part as it arrives, on the
    // network thread, instead of leaving it in the response: a large answer is
    // never held whole. What it throws reaches the caller, and the rest of the
    // body is dropped.
    std::function<void(const char* data, qsizetype size)> onBody;
};

struct RestResponse
{
    int status = 0;
    QByteArray body;
};

namespace RestHttp {

// Sends on the client's network thread and waits for the whole answer; the
// coroutine resumes on the caller's thread. Any HTTP status is returned; no
// answer within the time-out throws RestTimeoutException, a connection
// failure RestNetworkException, and a connection lost after a request that
// may not be repeated went out RestUncertainException (it may have been carried out).
QCoro::Task<RestResponse> send(RestRequest request);

// Exchanges sent whose caller has not resumed yet, and answers still being read.
int inFlight();

// While it lives, an answer whose exchange has ended but which is still being
// read counts as one in flight.
class StillReading
{
public:
    StillReading();
    ~StillReading();
    StillReading(const StillReading&) = delete;
    StillReading& operator=(const StillReading&) = delete;
};

// The address for logs: scheme, host, port and path, never the query (it carries the API key).
QString loggable(const QUrl& url);

} // namespace RestHttp
