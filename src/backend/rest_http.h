#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QCoroTask>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// One HTTP exchange with the backend.
struct RestRequest
{
    QByteArray method;
    QUrl url;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::optional<QString> bearer;
    std::chrono::milliseconds timeout{25000};
};

struct RestResponse
{
    int status = 0;
    QByteArray body;
};

namespace RestHttp {

// The one network manager of the process.
QNetworkAccessManager& network();

// Sends and waits for the whole answer. Any HTTP status is returned; no
// answer within the time-out throws RestTimeoutException, a connection
// failure RestNetworkException.
QCoro::Task<RestResponse> send(RestRequest request);

// The address for logs: scheme, host, port and path, never the query (it carries the API key).
QString loggable(const QUrl& url);

} // namespace RestHttp
