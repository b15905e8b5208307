#include "backend/rest_http.h"

#include "backend/rest_exceptions.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QCoroNetworkReply>

namespace RestHttp {
namespace {

bool isConnectionError(QNetworkReply::NetworkError e)
{
    // 1..99: connection level, 101..199: proxy; higher codes come with an HTTP status.
    return (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError)
           || (e >= QNetworkReply::ProxyConnectionRefusedError && e < QNetworkReply::ContentAccessDenied);
}

// Qt's messages may quote the whole address; the query never leaves this file.
QString sanitised(QString message, const QUrl& url)
{
    message.replace(url.toString(), loggable(url));
    message.replace(url.toString(QUrl::FullyEncoded), loggable(url));
    const QString query = url.query(QUrl::FullyDecoded);
    if (!query.isEmpty())
        message.replace(query, QStringLiteral("…"));
    return message;
}

} // namespace

QNetworkAccessManager& network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setAutoDeleteReplies(false);
    }
    return *manager;
}

QString loggable(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

QCoro::Task<RestResponse> send(RestRequest request)
{
    QNetworkRequest req(request.url);
    req.setTransferTimeout(int(request.timeout.count()));
    if (!request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);
    if (request.bearer)
        req.setRawHeader("Authorization", "Bearer " + request.bearer->toUtf8());

    QNetworkReply* reply = request.body.isEmpty() && request.method == "GET"
                               ? network().get(req)
                               : network().sendCustomRequest(req, request.method, request.body);
    co_await reply;

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    RestResponse response;
    response.status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    if (reply->isOpen())
        response.body = reply->readAll();
    const QString errorString = reply->errorString();
    reply->deleteLater();

    const QString where = QString::fromLatin1(request.method) + u' ' + loggable(request.url);
    if (error == QNetworkReply::OperationCanceledError) {
        const qint64 seconds = request.timeout.count() / 1000;
        qWarning().noquote() << "[rest]" << where << "time-out after" << seconds << "s";
        throw RestTimeoutException(QStringLiteral("nessuna risposta dal server entro %1 secondi").arg(seconds));
    }
    if (isConnectionError(error) || !statusAttr.isValid()) {
        const QString message = sanitised(errorString, request.url);
        qWarning().noquote() << "[rest]" << where << "network error:" << message;
        throw RestNetworkException(message);
    }
    co_return response;
}

} // namespace RestHttp
